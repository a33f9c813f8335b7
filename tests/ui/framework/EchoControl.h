// A small in-process ActiveX control for the container tests, registered with
// CoRegisterClassObject under kEchoClsid. It keeps a log of what the container did to it
// (in order), answers a few dispatch calls and fires events through its one connection point.
// Test thread only.
#pragma once

#include <ole2.h>
#include <ocidl.h>

#include <string>
#include <vector>

// {6B1B8E4A-2C33-4F57-9F0B-5D2A1C0E7A11}
constexpr CLSID kEchoClsid = {
    0x6b1b8e4a, 0x2c33, 0x4f57, {0x9f, 0x0b, 0x5d, 0x2a, 0x1c, 0x0e, 0x7a, 0x11}};
// Its event interface. {6B1B8E4A-2C33-4F57-9F0B-5D2A1C0E7A12}
constexpr IID kEchoEventsIid = {
    0x6b1b8e4a, 0x2c33, 0x4f57, {0x9f, 0x0b, 0x5d, 0x2a, 0x1c, 0x0e, 0x7a, 0x12}};

// Dispatch ids of the control.
constexpr DISPID kEchoMethod = 1;     // returns its one argument
constexpr DISPID kFailMethod = 2;     // fails with E_ACCESSDENIED through an exception
constexpr DISPID kFireMethod = 3;     // fires kEchoEvent with its argument, then returns
constexpr DISPID kValueProperty = 4;  // a long to get and put
constexpr DISPID kThrowMethod = 5;    // throws a C++ exception (a broken control)
constexpr DISPID kEchoEvent = 7;

// How the control tells its event interface.
enum class EventDiscovery {
  kClassInfo2Guid,   // IProvideClassInfo2::GetGUID
  kClassInfo,        // the coclass of a type library, from IProvideClassInfo::GetClassInfo
  kDispatchTypeLib,  // only IDispatch::GetTypeInfo, whose library holds the coclass
};

struct EchoControlLog {
  EventDiscovery discovery = EventDiscovery::kClassInfo2Guid;
  std::vector<std::string> calls;  // "InitNew", "SetClientSite", "Advise", "DoVerb", ...
  bool userModeAmbient = false;
  RECT lastObjectRect{};
  HWND window = nullptr;
  bool destroyed = false;  // the last reference went
  bool Has(const std::string& call) const;
  int IndexOf(const std::string& call) const;  // -1 when absent
};

// Registers the class object; the returned cookie goes to RevokeEchoControl. Every control
// made logs into log.
DWORD RegisterEchoControl(EchoControlLog* log);
void RevokeEchoControl(DWORD cookie);
