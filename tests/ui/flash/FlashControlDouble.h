// A test double of the Shockwave Flash control: an in-process ActiveX control registered with
// CoRegisterClassObject under the real control's class id, so CFlash hosts it unchanged. It
// logs the methods and mouse messages it gets, answers CallFunction from a script, can call
// the host back (FlashCall) from inside CallFunction, and fires the ready-state, progress and
// FlashCall events on demand. WM_USER makes its window send itself WM_USER + 1 (nesting). Test thread only; one control at a time.
#pragma once

#include <ole2.h>
#include <ocidl.h>

#include <map>
#include <string>
#include <vector>

struct FlashDoubleScript {
  // Everything the control was asked or got, in order: "LoadMovie <url>", "CallFunction
  // <request>", "SetReturnValue <xml>", "Stop", "lbuttondown", "lbuttonup", "rbuttondown",
  // "rbuttonup".
  std::vector<std::wstring> calls;
  // CallFunction's reply by the called function's name; "<undefined/>" for others.
  std::map<std::wstring, std::wstring> replies;
  // Sent to the host as a FlashCall from inside the next CallFunction, when not empty.
  std::wstring callBackDuringCall;
  // CallFunction fails (DISP_E_EXCEPTION) while set.
  bool failCalls = false;
  // The value of the last SetReturnValue.
  std::wstring lastReturnValue;
  HWND window = nullptr;
  bool released = false;  // the control's last reference went

  bool Has(const std::wstring& call) const;
  int Count(const std::wstring& call) const;
};

// Registers the double's class object; the control writes into script. Give the cookie to
// RevokeFlashDouble.
DWORD RegisterFlashDouble(FlashDoubleScript* script);
void RevokeFlashDouble(DWORD cookie);

// Events of the control made last (nothing when it is gone or has no sink).
void FireFlashCall(const wchar_t* request);
void FireReadyStateChange(long state);
void FireProgress(long percent);
void FireFSCommand(const wchar_t* command, const wchar_t* args);
