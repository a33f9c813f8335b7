// AssertLogger: the runtime's trace sink. It discards everything; the global g_Logger
// receives the send traces of the work threads.
#pragma once

#include "netruntime/WirecoreApi.h"

class WIRECORE_API AssertLogger {
 public:
  void LogAssert(const char* format, ...);
};

extern WIRECORE_API AssertLogger g_Logger;
