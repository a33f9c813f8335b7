// Debugger traces of the engine (OutputDebugString), written when the settings switch them
// on ("VideoIsLog"), and the destruction trace, always.
#pragma once

void CamrillTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
