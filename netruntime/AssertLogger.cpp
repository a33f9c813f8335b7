/*
 * Defines the shared trace sink; LogAssert ignores its format and its arguments.
 */
#include "netruntime/AssertLogger.h"

AssertLogger g_Logger;

void AssertLogger::LogAssert(const char*, ...) {}
