#include "utility/Utf8.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

// Both directions are measured and converted by the same call, so Utf8Length and
// WideToUtf8 always agree on a text's size (lone surrogates become U+FFFD in both).
int WideToUtf8Count(const wchar_t* source, int length, char* destination, int size) {
  return WideCharToMultiByte(CP_UTF8, 0, source, length, destination, size, nullptr, nullptr);
}

}  // namespace

wchar_t* Utf8ToWide(wchar_t* destination, const char* source, int size) {
  // A size of 0 leaves no room even for the terminator.
  if (destination == nullptr || source == nullptr || size <= 0) return nullptr;
  const size_t length = std::strlen(source);
  if (length == 0) {
    destination[0] = L'\0';
    return destination;
  }
  if (length > static_cast<size_t>(INT_MAX)) return nullptr;
  // Measure first: with an output size of 0 the platform only measures, and an invalid
  // sequence must be told apart from a text that does not fit.
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, source,
                                         static_cast<int>(length), nullptr, 0);
  if (needed <= 0) {
    if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return nullptr;
    destination[0] = L'\0';
    return destination;
  }
  int written = 0;
  if (needed <= size - 1) {
    written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, source,
                                  static_cast<int>(length), destination, size - 1);
    if (written <= 0) written = 0;
  }
  destination[written] = L'\0';
  return destination;
}

char* WideToUtf8(char* destination, const wchar_t* source, int size) {
  if (destination == nullptr || source == nullptr || size <= 0) return nullptr;
  const size_t length = std::wcslen(source);
  if (length == 0) {
    destination[0] = '\0';
    return destination;
  }
  if (length > static_cast<size_t>(INT_MAX)) return nullptr;
  const int needed = WideToUtf8Count(source, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) {
    if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return nullptr;
    destination[0] = '\0';
    return destination;
  }
  int written = 0;
  if (needed <= size - 1) {
    written = WideToUtf8Count(source, static_cast<int>(length), destination, size - 1);
    if (written <= 0) written = 0;
  }
  destination[written] = '\0';
  return destination;
}

int Utf8Length(const wchar_t* text) {
  if (text == nullptr) return 0;
  const size_t length = std::wcslen(text);
  if (length == 0 || length > static_cast<size_t>(INT_MAX)) return 0;
  const int needed = WideToUtf8Count(text, static_cast<int>(length), nullptr, 0);
  return needed > 0 ? needed : 0;
}

bool Utf8ToWideString(const char* source, std::wstring& output) {
  output.clear();
  if (source == nullptr) return false;
  const size_t length = std::strlen(source);
  if (length == 0) return true;
  if (length > static_cast<size_t>(INT_MAX)) return false;
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, source,
                                         static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return false;
  output.resize(static_cast<size_t>(needed));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, source, static_cast<int>(length),
                          &output[0], needed) != needed) {
    output.clear();
    return false;
  }
  return true;
}

bool WideToUtf8String(const wchar_t* source, std::string& output) {
  output.clear();
  if (source == nullptr) return false;
  const size_t length = std::wcslen(source);
  if (length == 0) return true;
  if (length > static_cast<size_t>(INT_MAX)) return false;
  const int needed = WideToUtf8Count(source, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return false;
  output.resize(static_cast<size_t>(needed));
  if (WideToUtf8Count(source, static_cast<int>(length), &output[0], needed) != needed) {
    output.clear();
    return false;
  }
  return true;
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
