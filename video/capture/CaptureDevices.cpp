/*
 * Lists DirectShow video-input devices through one walker that yields each device with a friendly
 * name and its position among the named ones. EnumerateCaptureDevices copies those names into
 * 256-byte slots, and GetCaptureFilter stops at the matching position and binds that moniker. Each
 * call walks the list afresh, so a position from one call names the same device in the next only
 * if the set of devices is unchanged.
 */
#include "video/capture/CaptureDevices.h"

#include <cstring>

#include "utility/ComPointer.h"

using Ombra::Client::Utility::CComPointer;
using Ombra::Client::Utility::CComScope;

namespace {

constexpr int kNameBytes = 256;

// Walks the devices that have a friendly name; visit(position, moniker, name) returns false
// to stop. Returns E_FAIL when the enumerator cannot be made, S_FALSE without devices.
template <typename Visit>
HRESULT ForEachNamedDevice(Visit visit) {
  // COM stays initialised for the whole walk, and the COM pointers declared after it are released
  // before it uninitialises.
  CComScope com;
  CComPointer<ICreateDevEnum> devices;
  if (FAILED(devices.Create(CLSID_SystemDeviceEnum))) return E_FAIL;
  CComPointer<IEnumMoniker> monikers;
  HRESULT result =
      devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.Receive(), 0);
  // CreateClassEnumerator gives S_FALSE and no enumerator when the category has no devices.
  if (result != S_OK || !monikers) return S_FALSE;
  unsigned position = 0;
  for (;;) {
    CComPointer<IMoniker> moniker;
    if (monikers->Next(1, moniker.Receive(), nullptr) != S_OK) break;
    CComPointer<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(bag.Receive()))))
      continue;
    VARIANT name;
    VariantInit(&name);
    bool named = SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR;
    bool more = true;
    // Only named devices advance position, so an unnamed device does not shift the indexes that
    // GetCaptureFilter matches against.
    if (named) more = visit(position++, moniker.Get(), name.bstrVal);
    VariantClear(&name);
    if (!more) break;
  }
  return S_OK;
}

}  // namespace

int EnumerateCaptureDevices(char (*names)[256], int maxNames) {
  int count = 0;
  ForEachNamedDevice([&](unsigned, IMoniker*, const wchar_t* name) {
    if (count >= maxNames) return false;
    char* slot = names[count];
    std::memset(slot, 0, kNameBytes);
    // Cut to the slot; a character split by the cut is dropped by the conversion's failure.
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, slot, kNameBytes - 1, nullptr, nullptr) == 0)
      slot[0] = 0;
    slot[kNameBytes - 1] = 0;
    ++count;
    return true;
  });
  return count;
}

HRESULT GetCaptureFilter(unsigned index, IBaseFilter** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  HRESULT bound = E_FAIL;
  HRESULT walked = ForEachNamedDevice([&](unsigned position, IMoniker* moniker, const wchar_t*) {
    if (position != index) return true;
    bound = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(out));
    return false;
  });
  // When no named device reaches index, including an empty list that walks with S_FALSE, bound
  // keeps E_FAIL, so that case also returns E_FAIL.
  return walked == E_FAIL ? E_FAIL : bound;
}
