/*
 * Say writes each line to the Utility.dll log, once that is bound, and as UTF-8 with a newline to
 * the standard output. SayFile reads at most 64 KB of a file and says it line by line through Say.
 * Wide and WithLastError build texts for these lines.
 */
#include "hostmodules/main/DemoOutput.h"

#include <windows.h>

#include "utility/Utf8.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

// Largest file SayFile shows.
constexpr DWORD kMaxShownFileBytes = 64 * 1024;

// The standard output when the process has one: the console or pipe it was started with, or
// the parent's console for a windowed program started from one.
HANDLE StandardOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // The parent's console is attached only when there is no standard output handle; the handle is
  // then fetched again.
  if ((output == nullptr || output == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
    output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output == INVALID_HANDLE_VALUE ? nullptr : output;
}

}  // namespace

std::wstring Wide(const char* utf8) {
  std::wstring text;
  // A failed conversion gives an empty text, never a partial one.
  if (utf8 == nullptr || !Client::Utility::Utf8ToWideString(utf8, text)) text.clear();
  return text;
}

std::wstring WithLastError(const std::wstring& text) {
  // The error is read before the text is built, so nothing called while building it can replace
  // the value.
  const DWORD error = GetLastError();
  return text + L" (error " + std::to_wstring(error) + L")";
}

void CDemoOutput::Say(const std::wstring& text) {
  if (m_log != nullptr) m_log->Log(text.c_str());
  HANDLE output = StandardOutput();
  std::string line;
  // The log has already had the line even when there is no standard output or the text does not
  // convert.
  if (output == nullptr || !Client::Utility::WideToUtf8String(text.c_str(), line)) return;
  line += "\n";
  DWORD written = 0;
  WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool CDemoOutput::SayFile(const std::wstring& path, const std::wstring& prefix) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Longer files are cut at 64 KB, so their last shown line may be incomplete.
  std::string bytes(kMaxShownFileBytes, '\0');
  DWORD read = 0;
  const bool ok = ReadFile(file, &bytes[0], kMaxShownFileBytes, &read, nullptr) != FALSE;
  CloseHandle(file);
  if (!ok) return false;
  bytes.resize(read);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a newline is still said, and a trailing newline adds no empty line. For
    // example, "a\r\nb\n" gives "a" and "b".
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Say(prefix + Wide(line.c_str()));
    start = end + 1;
  }
  return true;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
