// CDemoOutput: where the demo host says what it does: one line at a time on the process's
// standard output (the console or pipe it was started with) and in the Utility.dll log once
// that is bound. Owned by the demo host; main thread only.
#pragma once

#include "utility/UtilityModule.h"

#include <string>

namespace Ombra {
namespace HostModules {
namespace MainModule {

class CDemoOutput {
 public:
  void SetLog(Client::Utility::ILogObject* log) { m_log = log; }
  void Say(const std::wstring& text);
  // Says every line of a UTF-8 text file with a prefix; false when it cannot be read.
  bool SayFile(const std::wstring& path, const std::wstring& prefix);

 private:
  Client::Utility::ILogObject* m_log = nullptr;
};

// A wide text from UTF-8 for the output ("" when it does not convert).
std::wstring Wide(const char* utf8);
// The text with the calling thread's last error code, "<text> (error N)": read it right after
// the call that failed.
std::wstring WithLastError(const std::wstring& text);

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
