// Linked into every test program: the first fault of any thread ends the program at once
// with the fault's code and a line on stderr. The platform swallows some faults (one in a
// window procedure that another thread's SendMessage called, one in a timer callback) and
// ends only the thread for others (a worker's stack overflow); without this a test could pass
// over a crash. Installed before main, ahead of any handler a test adds.
#include <windows.h>

namespace {

bool IsFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case 0xC0000374:  // STATUS_HEAP_CORRUPTION
    case 0xC0000409:  // STATUS_STACK_BUFFER_OVERRUN
      return true;
    default:
      return false;
  }
}

// Hexadecimal digits of value into out (2 * sizeof value characters), without the C library:
// after a stack overflow little stack is left.
template <class T>
char* Hex(char* out, T value) {
  for (int shift = static_cast<int>(sizeof(T) * 8) - 4; shift >= 0; shift -= 4)
    *out++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  return out;
}

char* Text(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

LONG CALLBACK EndOnFault(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (!IsFault(code)) return EXCEPTION_CONTINUE_SEARCH;
  char line[96];
  char* end = Text(line, "fault 0x");
  end = Hex(end, static_cast<unsigned long>(code));
  end = Text(end, " at 0x");
  end = Hex(end, reinterpret_cast<ULONG_PTR>(info->ExceptionRecord->ExceptionAddress));
  end = Text(end, " in thread ");
  end = Hex(end, static_cast<unsigned long>(GetCurrentThreadId()));
  end = Text(end, "\r\n");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(end - line), &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_CONTINUE_SEARCH;
}

const PVOID g_endOnFault = AddVectoredExceptionHandler(1, EndOnFault);

}  // namespace
