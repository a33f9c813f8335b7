// CFileLog: the module's ILogObject. Appends each line, with time and process/thread ids, as
// UTF-8 to "Ombra-YYYYMMDD.log" (local date) in its folder, creating the folder on first write,
// and copies the text to the debugger output. One line per call: a trailing newline is
// dropped and inner line breaks become blanks, so a text cannot forge further lines.
// Safe on any thread (one lock around the file). Owned by the module; closes its file on
// destruction.
#pragma once

#include "utility/UtilityModule.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {

// Name of the environment variable that names the log folder; it wins over the setting file.
constexpr wchar_t kLogFolderVariable[] = L"OMBRA_LOG_DIR";
// Folder below the program folder when nothing names one.
constexpr wchar_t kDefaultLogFolder[] = L"Logs";

// The log folder for a program in programFolder: the environment variable, else the attribute
// Folder of LobbyConfig/Config/Log in Config\LobbyConfig.xml, else "Logs". A relative folder
// is taken below the program folder.
std::wstring ResolveLogFolder(const std::wstring& programFolder);

class CFileLog : public Client::Utility::ILogObject {
 public:
  // folder: where the log files go; empty = debugger output only.
  explicit CFileLog(std::wstring folder);
  ~CFileLog();
  CFileLog(const CFileLog&) = delete;
  CFileLog& operator=(const CFileLog&) = delete;

  // Returns 1 when the line reached the file, 0 otherwise (null text, no folder, I/O error).
  int Log(const wchar_t* line) override;

  // The text as it is written: at most kMaxLogLineLength characters, no trailing newline,
  // inner CR/LF replaced by blanks.
  static std::wstring CleanLine(const wchar_t* line);

 private:
  bool OpenFor(const SYSTEMTIME& now);

  std::mutex m_lock;
  const std::wstring m_folder;
  std::wstring m_fileName;               // Protected by m_lock; name of the open file.
  HANDLE m_file = INVALID_HANDLE_VALUE;  // Protected by m_lock.
};

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
