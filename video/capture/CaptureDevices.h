// The system's video-input devices through DirectShow's device enumerator: their friendly
// names, and a device's capture filter by its place among the named ones. Any thread; COM is
// initialised for the call when the thread has not done it.
#pragma once

#include <dshow.h>

// Copies the friendly name (ANSI code page) of each device that has one into the next slot
// of names, at most maxNames of them, each cut to 255 characters. Returns their number.
int EnumerateCaptureDevices(char (*names)[256], int maxNames);

// Binds the device at position index among those with a friendly name. E_FAIL when the
// enumerator cannot be made or no such device exists; else the result of binding.
HRESULT GetCaptureFilter(unsigned index, IBaseFilter** out);
