// The launcher's trace: LogMessage formats one line and hands it to the log object of
// Utility.dll in the program folder. The module is loaded on the first call only (a failed
// attempt is not repeated) and kept until the process ends. Main thread only; no locks.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Ombra {
namespace Client {
namespace Launcher {

// A formatted line holds at most kLogBufferLength - 1 characters plus its terminating 0.
constexpr std::size_t kLogBufferLength = 10240;

// Clears the buffer and formats into it in the manner of the wide printf family ("%ls" for
// wide texts), cutting longer output; the last character always stays 0.
void FormatLogLine(wchar_t (&buffer)[kLogBufferLength], const wchar_t* format, va_list arguments);

// One trace line through Utility.dll's log object; nothing when the module or its log is missing.
void LogMessage(const wchar_t* format, ...);

}  // namespace Launcher
}  // namespace Client
}  // namespace Ombra
