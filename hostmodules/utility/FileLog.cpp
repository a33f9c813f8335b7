/*
 * Writes log lines to one file per local day and works out the folder that holds them.
 * ResolveLogFolder takes the folder from an environment variable, else from the Log element's
 * Folder attribute in Config\LobbyConfig.xml, else the default, and joins a relative result onto
 * the program folder. Log cleans the line, echoes it to the debugger, prefixes time, process and
 * thread ids, and appends it as UTF-8, with OpenFor switching files under m_lock when the date
 * changes.
 */
#include "hostmodules/utility/FileLog.h"

#include "hostmodules/utility/ModuleText.h"

#include <tinyxml.h>

#include "utility/XmlConfig.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {
namespace {

constexpr std::size_t kMaxSettingFileBytes = 1024 * 1024;

std::wstring ReadVariable(const wchar_t* name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    // Zero covers both an unset and an empty variable, and both give an empty result.
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    // A too small buffer makes the call return the size needed, null included: a 300-character
    // value against 260 returns 301, the buffer grows to 302, and the next call returns 300.
    buffer.resize(length + 1);
  }
}

std::wstring ReadFolderSetting(const std::wstring& programFolder) {
  std::string bytes;
  if (!ReadSmallFile(JoinPath(programFolder, L"Config\\LobbyConfig.xml"), kMaxSettingFileBytes,
                     bytes))
    return std::wstring();
  TiXmlDocument document;
  if (!Client::Utility::ParseXmlDocument(document, bytes.data(), bytes.size(), TIXML_ENCODING_UTF8))
    return std::wstring();
  const TiXmlElement* log = TiXmlHandle(&document)
                                .FirstChildElement("LobbyConfig")
                                .FirstChildElement("Config")
                                .FirstChildElement("Log")
                                .ToElement();
  const char* folder = log ? log->Attribute("Folder") : nullptr;
  std::wstring result;
  // A missing attribute or text that fails to convert both fall through to the next source.
  if (folder == nullptr || !Utf8ToWide(folder, std::strlen(folder), result)) return std::wstring();
  return result;
}

bool CreateFolderTree(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::size_t slash = folder.find_last_of(L"\\/");
  // Parents are made first; the recursion stops above a drive root or a share prefix: for
  // C:\logs\a it recurses to C:\logs, whose slash follows ':', so C:\logs is made, then C:\logs\a.
  // Its result is ignored since CreateDirectoryW reports the failure.
  if (slash != std::wstring::npos && slash > 0 && folder[slash - 1] != L':' &&
      folder[slash - 1] != L'\\')
    CreateFolderTree(folder.substr(0, slash));
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

std::wstring ResolveLogFolder(const std::wstring& programFolder) {
  std::wstring folder = ReadVariable(kLogFolderVariable);
  if (folder.empty()) folder = ReadFolderSetting(programFolder);
  if (folder.empty()) folder = kDefaultLogFolder;
  return IsAbsolutePath(folder) ? folder : JoinPath(programFolder, folder);
}

CFileLog::CFileLog(std::wstring folder) : m_folder(std::move(folder)) {}

CFileLog::~CFileLog() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

std::wstring CFileLog::CleanLine(const wchar_t* line) {
  std::wstring text;
  // Lines are cut at kMaxLogLineLength characters, trailing breaks dropped and inner ones made
  // spaces, so each record stays on one file line.
  for (std::size_t i = 0; line[i] != L'\0' && i < Client::Utility::kMaxLogLineLength; ++i)
    text += line[i];
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  for (wchar_t& c : text)
    if (c == L'\n' || c == L'\r') c = L' ';
  return text;
}

bool CFileLog::OpenFor(const SYSTEMTIME& now) {
  wchar_t name[32];
  swprintf(name, 32, L"Ombra-%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
  // The name carries the date, so the first call of a new day closes the previous day's file and
  // opens the next.
  if (m_file != INVALID_HANDLE_VALUE && m_fileName == name) return true;
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  if (!CreateFolderTree(m_folder)) return false;
  // FILE_APPEND_DATA only: every write lands at the end, also with other processes writing.
  m_file = CreateFileW(JoinPath(m_folder, name).c_str(), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  // The name is kept even when the open failed; m_file stays invalid, so the next call tries
  // again.
  m_fileName = name;
  return m_file != INVALID_HANDLE_VALUE;
}

int CFileLog::Log(const wchar_t* line) {
  if (line == nullptr) return 0;
  const std::wstring text = CleanLine(line);
  OutputDebugStringW((text + L"\n").c_str());
  if (m_folder.empty()) return 0;

  SYSTEMTIME now;
  GetLocalTime(&now);
  char prefix[80];
  std::snprintf(prefix, sizeof prefix, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu/%lu] ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetCurrentThreadId()));
  const std::string record = prefix + WideToUtf8(text) + "\r\n";

  std::lock_guard<std::mutex> hold(m_lock);
  if (!OpenFor(now)) return 0;
  DWORD written = 0;
  // 1 only when the whole record was written; 0 when no file could be opened or the write fell
  // short.
  return WriteFile(m_file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
                 written == record.size()
             ? 1
             : 0;
}

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
