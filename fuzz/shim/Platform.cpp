// The calls declared by the shim's windows.h. Text conversions are written to behave as the
// Windows ones the decoders rely on; everything that would reach a file or handle fails.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Kept per thread, so a SetLastError on one thread never changes what GetLastError returns on
// another; it reads 0 until some call fails.
thread_local DWORD lastError = 0;

// U+FFFD, written in place of a sequence or unit that cannot be converted when the strict flag is
// not set.
const uint32_t kReplacement = 0xFFFD;

// Length of a zero-terminated text including its terminator.
template <typename TChar>
int TerminatedLength(const TChar* text) {
  // The text must be terminated, since the count runs with no bound until the first 0 unit; the
  // terminator is counted, so a length of -1 carries it into the output.
  int length = 0;
  while (text[length] != 0) ++length;
  return length + 1;
}

// One code point from UTF-8 at bytes[*at..length); false for a sequence that Windows refuses
// with MB_ERR_INVALID_CHARS (bad lead or continuation, overlong, surrogate, above U+10FFFF,
// cut short). *at moves past the sequence, or past one byte when it is invalid.
bool DecodeUtf8(const unsigned char* bytes, int length, int* at, uint32_t* codePoint) {
  const unsigned char lead = bytes[*at];
  int more = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    ++*at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 are left out of the two-byte range because they could only start overlong forms;
    // least is the smallest value each sequence length may carry.
    more = 1, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, value = lead & 0x07, least = 0x10000;
  } else {
    ++*at;
    return false;
  }
  // The sequence needs bytes *at through *at + more: with length 5 and a three-byte lead at 3, 3 +
  // 2 >= 5 rejects it.
  if (*at + more >= length) {  // cut short
    ++*at;
    return false;
  }
  for (int i = 1; i <= more; ++i) {
    const unsigned char next = bytes[*at + i];
    if ((next & 0xC0) != 0x80) {
      ++*at;
      return false;
    }
    // For C3 A9, value starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9, so U+00E9 from two
    // bytes.
    value = (value << 6) | (next & 0x3F);
  }
  // Catches overlong forms that the lead ranges let through, such as E0 80 80 giving 0 below
  // 0x800, as well as ED A0 onward (surrogates) and F4 90 onward (above U+10FFFF).
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*at;
    return false;
  }
  *at += more + 1;
  *codePoint = value;
  return true;
}

// Writes units to output (when size is not 0) and counts them; false when they do not fit.
bool Put(wchar_t unit, wchar_t* output, int size, int* count) {
  // A size of 0 is the length query: nothing is written and the count still grows, so the caller
  // learns how many units to allocate.
  if (size != 0) {
    if (*count >= size) return false;
    output[*count] = unit;
  }
  ++*count;
  return true;
}

bool PutByte(unsigned char byte, char* output, int size, int* count) {
  if (size != 0) {
    if (*count >= size) return false;
    output[*count] = static_cast<char>(byte);
  }
  ++*count;
  return true;
}

}  // namespace

extern "C" {

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int length, wchar_t* output,
                        int size) {
  // Only UTF-8 is handled; any other code page, an empty or below -1 length, or a nonzero size
  // with no buffer fails before anything is written.
  if (source == nullptr || length == 0 || length < -1 || size < 0 ||
      (size > 0 && output == nullptr) || codePage != CP_UTF8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (length == -1) length = TerminatedLength(source);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source);
  int count = 0;
  // DecodeUtf8 moves at by one byte on a bad sequence, so each rejected byte yields its own
  // replacement unit when the strict flag is off.
  for (int at = 0; at < length;) {
    uint32_t codePoint = 0;
    if (!DecodeUtf8(bytes, length, &at, &codePoint)) {
      if (flags & MB_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      codePoint = kReplacement;
    }
    bool fits = true;
    if (codePoint >= 0x10000) {
      // Above U+FFFF a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD83D
      // then 0xDE00.
      codePoint -= 0x10000;
      fits = Put(static_cast<wchar_t>(0xD800 + (codePoint >> 10)), output, size, &count) &&
             Put(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)), output, size, &count);
    } else {
      fits = Put(static_cast<wchar_t>(codePoint), output, size, &count);
    }
    // Units already written stay in the buffer, but the result is 0.
    if (!fits) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  return count;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* source, int length, char* output,
                        int size, const char* defaultChar, BOOL* usedDefault) {
  // A default character or a usedDefault pointer is refused along with the same checks as the
  // other direction.
  if (source == nullptr || length == 0 || length < -1 || size < 0 ||
      (size > 0 && output == nullptr) || codePage != CP_UTF8 || defaultChar != nullptr ||
      usedDefault != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (length == -1) length = TerminatedLength(source);
  int count = 0;
  for (int at = 0; at < length; ++at) {
    uint32_t unit = static_cast<uint32_t>(source[at]);
    uint32_t codePoint = unit;
    if (unit > 0xFFFF) {
      codePoint = kReplacement;  // no such unit on Windows
    } else if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < length &&
               static_cast<uint32_t>(source[at + 1]) >= 0xDC00 &&
               static_cast<uint32_t>(source[at + 1]) <= 0xDFFF) {
      // A high unit followed by a low unit joins into one code point: D83D DE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600, and at then skips the low unit.
      codePoint =
          0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint32_t>(source[at + 1]) - 0xDC00);
      ++at;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A lone or reversed surrogate fails here and otherwise becomes U+FFFD, three bytes EF BF
      // BD.
      if (flags & WC_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      codePoint = kReplacement;
    }
    bool fits = true;
    // The byte count follows the code point: U+00E9 gives C3 A9, from 0xC0 | (0xE9 >> 6) and 0x80
    // | (0xE9 & 0x3F).
    if (codePoint < 0x80) {
      fits = PutByte(static_cast<unsigned char>(codePoint), output, size, &count);
    } else if (codePoint < 0x800) {
      fits = PutByte(0xC0 | (codePoint >> 6), output, size, &count) &&
             PutByte(0x80 | (codePoint & 0x3F), output, size, &count);
    } else if (codePoint < 0x10000) {
      fits = PutByte(0xE0 | (codePoint >> 12), output, size, &count) &&
             PutByte(0x80 | ((codePoint >> 6) & 0x3F), output, size, &count) &&
             PutByte(0x80 | (codePoint & 0x3F), output, size, &count);
    } else {
      fits = PutByte(0xF0 | (codePoint >> 18), output, size, &count) &&
             PutByte(0x80 | ((codePoint >> 12) & 0x3F), output, size, &count) &&
             PutByte(0x80 | ((codePoint >> 6) & 0x3F), output, size, &count) &&
             PutByte(0x80 | (codePoint & 0x3F), output, size, &count);
    }
    if (!fits) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  return count;
}

void OutputDebugStringA(const char*) {}
void OutputDebugStringW(const wchar_t*) {}

// A fixed day, so that a finding replays with the same ages.
void GetLocalTime(SYSTEMTIME* time) {
  // Zeroing leaves the weekday, time of day and milliseconds at 0, so only the date fields carry a
  // value.
  std::memset(time, 0, sizeof(*time));
  time->wYear = 2024;
  time->wMonth = 6;
  time->wDay = 15;
}
// Same value as local time, so no zone offset separates the two.
void GetSystemTime(SYSTEMTIME* time) { GetLocalTime(time); }
// Always 0, so any elapsed time measured with it comes out as 0.
DWORD GetTickCount() { return 0; }

// Every open fails, so no later file call receives a real handle.
HANDLE CreateFileW(const wchar_t*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return INVALID_HANDLE_VALUE;
}
// Reports 0 bytes through read when it is given, and sets ERROR_INVALID_HANDLE.
BOOL ReadFile(HANDLE, void*, DWORD, DWORD* read, void*) {
  if (read != nullptr) *read = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL WriteFile(HANDLE, const void*, DWORD, DWORD* written, void*) {
  if (written != nullptr) *written = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
// These return FALSE without calling SetLastError, so GetLastError still gives whatever an earlier
// call set.
BOOL CloseHandle(HANDLE) { return FALSE; }
BOOL GetFileSizeEx(HANDLE, LARGE_INTEGER*) { return FALSE; }
BOOL SetFilePointerEx(HANDLE, LARGE_INTEGER, LARGE_INTEGER*, DWORD) { return FALSE; }
BOOL SetEndOfFile(HANDLE) { return FALSE; }
BOOL FlushFileBuffers(HANDLE) { return FALSE; }
DWORD GetFileAttributesW(const wchar_t*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return INVALID_FILE_ATTRIBUTES;
}
BOOL DeleteFileW(const wchar_t*) { return FALSE; }
BOOL MoveFileExW(const wchar_t*, const wchar_t*, DWORD) { return FALSE; }
BOOL CreateDirectoryW(const wchar_t*, void*) { return FALSE; }
BOOL RemoveDirectoryW(const wchar_t*) { return FALSE; }
DWORD GetModuleFileNameW(HMODULE, wchar_t*, DWORD) { return 0; }
HMODULE GetModuleHandleW(const wchar_t*) { return nullptr; }
DWORD GetEnvironmentVariableW(const wchar_t*, wchar_t*, DWORD) { return 0; }
// A linear congruential step on a process-wide state seeded with 12345, wrapping modulo 2^32; the
// state is never reset, so the value a call sees depends on how many calls came before it in the
// process.
errno_t rand_s(unsigned int* value) {
  static unsigned int state = 12345;
  state = state * 1103515245u + 12345u;
  *value = state;
  return 0;
}

FILE* _wfopen(const wchar_t*, const wchar_t*) {
  // Sets errno to ENOENT so callers see a missing file.
  errno = ENOENT;
  return nullptr;
}

}  // extern "C"
