// CShockwaveFlash: the Shockwave Flash ActiveX control as a window object. It creates the
// control through the framework's control container and calls the few dispatch members the
// Flash host uses; every failure is the returned HRESULT. Owned by its CFlash; UI thread.
#pragma once

#include <string>

#include "ui/framework/Wnd.h"
#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CShockwaveFlash : public CWnd {
 public:
  // {D27CDB6E-AE6D-11CF-96B8-444553540000}
  static const CLSID kClsid;
  // Dispatch ids of the control's methods and events.
  static constexpr DISPID kLoadMovie = 142;
  static constexpr DISPID kCallFunction = 198;
  static constexpr DISPID kSetReturnValue = 199;
  static constexpr DISPID kStop = 113;
  static constexpr DISPID kFlashCallEvent = 197;
  static constexpr DISPID kReadyStateChangeEvent = -609;
  static constexpr DISPID kProgressEvent = 1958;
  static constexpr DISPID kFSCommandEvent = 150;

  HRESULT LoadMovie(long layer, const wchar_t* url);
  HRESULT CallFunction(const wchar_t* request, std::wstring& reply);
  HRESULT SetReturnValue(const wchar_t* resultXml);
  HRESULT Stop();
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
