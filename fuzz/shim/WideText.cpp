// The C library's wide-text functions for the fuzz build's 16-bit wchar_t (-fshort-wchar):
// glibc's own walk 32-bit units. Defined here, they take the place of glibc's and of the
// sanitizers' interceptors for everything linked into a target.
#include <cstddef>
#include <cwchar>

extern "C" {

size_t wcslen(const wchar_t* text) noexcept {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

size_t wcsnlen(const wchar_t* text, size_t limit) noexcept {
  size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

wchar_t* wmemcpy(wchar_t* destination, const wchar_t* source, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) destination[i] = source[i];
  return destination;
}

wchar_t* wmemmove(wchar_t* destination, const wchar_t* source, size_t count) noexcept {
  if (destination < source) {
    for (size_t i = 0; i < count; ++i) destination[i] = source[i];
  } else {
    for (size_t i = count; i > 0; --i) destination[i - 1] = source[i - 1];
  }
  return destination;
}

wchar_t* wmemset(wchar_t* destination, wchar_t value, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) destination[i] = value;
  return destination;
}

int wmemcmp(const wchar_t* left, const wchar_t* right, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

// glibc's headers declare the const and non-const C++ overloads of these two; the C
// symbols behind them are the ones defined here.
wchar_t* wmemchr(const wchar_t* text, wchar_t value, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (text[i] == value) return const_cast<wchar_t*>(text + i);
  }
  return nullptr;
}

wchar_t* wcschr(const wchar_t* text, wchar_t value) noexcept {
  for (;; ++text) {
    if (*text == value) return const_cast<wchar_t*>(text);
    if (*text == 0) return nullptr;
  }
}

int wcscmp(const wchar_t* left, const wchar_t* right) noexcept {
  for (; *left != 0 && *left == *right; ++left, ++right) {
  }
  return *left == *right ? 0 : (*left < *right ? -1 : 1);
}

int wcsncmp(const wchar_t* left, const wchar_t* right, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    if (left[i] == 0) return 0;
  }
  return 0;
}

}  // extern "C"
