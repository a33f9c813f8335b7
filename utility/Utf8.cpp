#include "utility/Utf8.h"

#include <windows.h>

#include <climits>
#include <string>

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

// The two directions, each as one call: (source, length, output, output size) -> count,
// where an output size of 0 only measures. Invalid UTF-8 is refused with
// ERROR_NO_UNICODE_TRANSLATION; UTF-16 is never refused (lone surrogates become U+FFFD),
// and Utf8Length measures with the same call, so it always agrees with WideToUtf8.
int FromUtf8(const char* source, int length, wchar_t* output, int size) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, source, length, output, size);
}

int ToUtf8(const wchar_t* source, int length, char* output, int size) {
  return WideCharToMultiByte(CP_UTF8, 0, source, length, output, size, nullptr, nullptr);
}

// Length of a zero-terminated text, or -1 when it exceeds what the platform calls take.
template <typename TChar>
int TextLength(const TChar* text) {
  size_t length = 0;
  while (text[length] != 0) {
    if (++length > static_cast<size_t>(INT_MAX)) return -1;
  }
  return static_cast<int>(length);
}

enum class Measure { kText, kEmpty, kInvalid };

// Measures the converted size of source first, so that invalid input is told apart from a
// text that does not fit (an output size of 0 would only measure).
template <typename TIn, typename TOut>
Measure MeasureConversion(int (*convert)(const TIn*, int, TOut*, int), const TIn* source,
                          int& length, int& needed) {
  length = TextLength(source);
  if (length < 0) return Measure::kInvalid;
  if (length == 0) return Measure::kEmpty;
  needed = convert(source, length, nullptr, 0);
  if (needed > 0) return Measure::kText;
  return GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? Measure::kInvalid : Measure::kEmpty;
}

template <typename TIn, typename TOut>
TOut* ConvertInto(int (*convert)(const TIn*, int, TOut*, int), TOut* destination, const TIn* source,
                  int size) {
  // A size of 0 leaves no room even for the terminator.
  if (destination == nullptr || source == nullptr || size <= 0) return nullptr;
  int length = 0;
  int needed = 0;
  const Measure measure = MeasureConversion(convert, source, length, needed);
  if (measure == Measure::kInvalid) return nullptr;
  int written = 0;
  // A text that does not fit is stored empty, never cut.
  if (measure == Measure::kText && needed <= size - 1) {
    written = convert(source, length, destination, size - 1);
    if (written < 0) written = 0;
  }
  destination[written] = 0;
  return destination;
}

template <typename TIn, typename TOut>
bool ConvertToString(int (*convert)(const TIn*, int, TOut*, int), const TIn* source,
                     std::basic_string<TOut>& output) {
  output.clear();
  if (source == nullptr) return false;
  int length = 0;
  int needed = 0;
  const Measure measure = MeasureConversion(convert, source, length, needed);
  if (measure != Measure::kText) return measure == Measure::kEmpty && length == 0;
  output.resize(static_cast<size_t>(needed));
  if (convert(source, length, &output[0], needed) != needed) {
    output.clear();
    return false;
  }
  return true;
}

}  // namespace

wchar_t* Utf8ToWide(wchar_t* destination, const char* source, int size) {
  return ConvertInto(&FromUtf8, destination, source, size);
}

char* WideToUtf8(char* destination, const wchar_t* source, int size) {
  return ConvertInto(&ToUtf8, destination, source, size);
}

int Utf8Length(const wchar_t* text) {
  if (text == nullptr) return 0;
  int length = 0;
  int needed = 0;
  return MeasureConversion(&ToUtf8, text, length, needed) == Measure::kText ? needed : 0;
}

bool Utf8ToWideString(const char* source, std::wstring& output) {
  return ConvertToString(&FromUtf8, source, output);
}

bool WideToUtf8String(const wchar_t* source, std::string& output) {
  return ConvertToString(&ToUtf8, source, output);
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
