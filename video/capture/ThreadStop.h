// Ends a thread that runs a message loop: posts WM_QUIT (again while posting fails, its queue
// may not exist yet), waits for the thread to end, closes the handle and clears the id.
// The engine's threads always answer WM_QUIT, so the wait has no time-out: a thread that
// were terminated could die holding a lock or leave a half-written frame.
#pragma once

#include <windows.h>

#include "utility/ScopedHandle.h"

void StopMessageThread(Ombra::Client::Utility::CScopedHandle& thread, DWORD& threadId);
