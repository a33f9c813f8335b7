// The ActiveX control container (not built yet: every call reports failure).
#include "ui/framework/FrameworkInternal.h"

#include <ole2.h>

namespace Ombra {
namespace Framework {
void DestroyControlSite(CWnd*) {}
void DestroyControlSitesOf(HWND) {}
}  // namespace Framework
}  // namespace Ombra

BOOL CWnd::CreateControl(REFCLSID, LPCWSTR, DWORD, const RECT&, CWnd*, UINT) { return FALSE; }
IUnknown* CWnd::GetControlUnknown() const { return nullptr; }
HRESULT CWnd::InvokeHelper(DISPID, WORD, VARIANT*, UINT, VARIANT*) { return E_NOINTERFACE; }
HRESULT CWnd::GetProperty(DISPID, VARIANT*) { return E_NOINTERFACE; }
HRESULT CWnd::SetProperty(DISPID, const VARIANT&) { return E_NOINTERFACE; }

BOOL EnableControlContainer() {
  Ombra::Framework::ThreadState& state = Ombra::Framework::CurrentThreadState();
  if (state.oleInitialized) return TRUE;
  HRESULT result = OleInitialize(nullptr);
  if (FAILED(result)) return FALSE;
  state.oleInitialized = true;
  return TRUE;
}
