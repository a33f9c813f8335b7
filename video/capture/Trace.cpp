/*
 * Formats into 512 bytes, cutting longer text, and sends it to the debugger.
 */
#include "video/capture/Trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

void CamrillTrace(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  OutputDebugStringA(text);
}
