// The ExternalInterface bridge between a host and a Flash movie: the proxy listens on a
// CFlash, decodes the movie's calls and hands them to the host's IFlashCallEvent, returns the
// host's result, and runs host calls in the movie with typed arguments. The host owns the
// proxy and its handler and removes the proxy from the CFlash (or destroys the CFlash) before
// destroying it. UI thread only; Call and OnFlashCall re-enter each other and keep their
// working data in locals.
#pragma once

#include "ui/flash/Flash.h"
#include "ui/flash/FlashArgument.h"
#include "ui/flash/FlashSerializer.h"
#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

class IFlashCallEvent {
 public:
  virtual CFlashArgument OnExternalCall(CFlash* flash, const CFlashExternalInterfaceCall& call) = 0;
  // request as the control sent it; it may be NULL.
  virtual void OnInvalidExternalCall(CFlash* flash, const wchar_t* request) = 0;
  virtual void OnReadyStateChange(CFlash* flash, long state) = 0;
  virtual void OnProgress(CFlash* flash, long percent) = 0;
  virtual void OnFSCommand(CFlash* flash, const wchar_t* command, const wchar_t* args) = 0;
  // proceed arrives true; false suppresses the movie's callback and the control's menu.
  virtual void OnRightButtonDown(CFlash* flash, UINT flags, POINT point, bool* proceed) = 0;
  virtual long OnNcHitTest(CFlash* flash, POINT point, bool* callDefault) = 0;
  virtual void OnEndNestCallback(CFlash* flash) = 0;
};

class SKINWORK_API CFlashExternalInterfaceProxy : public IFlashEvent {
 public:
  explicit CFlashExternalInterfaceProxy(enmFlashNumberDecodeMode mode = FlashNumberDecode_AsNumber);
  CFlashExternalInterfaceProxy(const CFlashExternalInterfaceProxy& other);
  CFlashExternalInterfaceProxy& operator=(const CFlashExternalInterfaceProxy& other);
  ~CFlashExternalInterfaceProxy();

  SKINWORK_INLINE void SetEventHanlder(IFlashCallEvent* handler) { m_handler = handler; }
  void BindFlash(CFlash* flash);
  // Runs functionName in the movie with the arguments up to the first invalid one; the
  // movie's result, invalid when it sent none that parses.
  CFlashArgument Call(const wchar_t* functionName,
                      const CFlashArgument& a1 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a2 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a3 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a4 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a5 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a6 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a7 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a8 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a9 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a10 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a11 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a12 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a13 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a14 = CFlashArgument::InvalidFlashArgument,
                      const CFlashArgument& a15 = CFlashArgument::InvalidFlashArgument);

  // IFlashEvent
  void OnFlashCall(CFlash* flash, const wchar_t* request) override;
  void OnReadyStateChange(CFlash* flash, long state) override;
  void OnProgress(CFlash* flash, long percent) override;
  void OnFSCommand(CFlash* flash, const wchar_t* command, const wchar_t* args) override;
  void OnRightButtonDown(CFlash* flash, UINT flags, POINT point, bool* callDefault) override;
  void OnNcHitTest(CFlash* flash, POINT point, bool* callDefault, long* result) override;
  void OnEndNestCallback(CFlash* flash) override;

  // True while the movie now playing in flash has asked for the right-button message.
  bool MovieAcceptsRightButton(CFlash* flash) const;

  static const wchar_t* const ms_strSupportMessageCallBackFunctionName;
  static const wchar_t* const kRightButtonCallback;
  static constexpr unsigned kMaxCallArguments = 15;

 private:
  bool m_movieAcceptsRightButton = false;
  CFlash* m_flash = nullptr;
  IFlashCallEvent* m_handler = nullptr;
  enmFlashNumberDecodeMode m_mode;
  // The movie that asked: a flag of one movie says nothing about the next one loaded.
  CFlash* m_acceptingFlash = nullptr;
  unsigned m_acceptingMovie = 0;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
