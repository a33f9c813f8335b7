// Conversions between UTF-16 (the program's own text) and UTF-8 (XML files and the wire).
// They write into the caller's buffer and allocate nothing; size the buffer from a length
// query first (needed length plus one). Safe on any thread; no state.
#pragma once

#include <string>

namespace Ombra {
namespace Client {
namespace Utility {

// Converts the UTF-8 text up to its NUL into destination, at most size - 1 characters plus a
// NUL. Returns destination, or null when an argument is null, size is 0 or negative, or the
// source is not valid UTF-8. A text that does not fit is stored as the empty text, never cut.
wchar_t* Utf8ToWide(wchar_t* destination, const char* source, int size);

// The same in the other direction; size in bytes.
char* WideToUtf8(char* destination, const wchar_t* source, int size);

// Number of UTF-8 bytes that the text up to its NUL converts to, without the terminator;
// 0 for a null text.
int Utf8Length(const wchar_t* text);

// Whole-string forms for code that owns its text. False (and output cleared) for a null
// source or invalid UTF-8.
bool Utf8ToWideString(const char* source, std::wstring& output);
bool WideToUtf8String(const wchar_t* source, std::string& output);

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
