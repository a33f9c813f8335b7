// CFlash: a child window hosting the Shockwave Flash control over its client area, as a
// skinned element. It hands the control's events to IFlashEvent listeners, calls ActionScript
// functions and returns values to the movie, lets listeners veto the right button and answer
// hit tests, and drags its parent window by a caption rectangle of the movie. The host owns
// the object (destroying it destroys the window and the control) and its listeners, which
// must be removed or outlive it. UI thread only; listeners may re-enter the host from inside
// the control's window procedure and events. The control's window is subclassed while the
// host lives; ms_mapWindow2FlashObject never keeps the window of a control that is gone.
#pragma once

#include <map>
#include <memory>

#include "ui/flash/ShockwaveFlash.h"
#include "ui/framework/FrameworkString.h"
#include "ui/framework/Wnd.h"
#include "ui/layout/SkinworkExport.h"
#include "ui/layout/WindowedUI.h"
#include "utility/ListenerRegistry.h"

namespace Ombra {
namespace Client {
namespace UI {

class CFlash;

class IFlashEvent {
 public:
  virtual void OnFlashCall(CFlash* flash, const wchar_t* request) = 0;
  virtual void OnReadyStateChange(CFlash* flash, long state) = 0;
  virtual void OnProgress(CFlash* flash, long percent) = 0;
  virtual void OnFSCommand(CFlash* flash, const wchar_t* command, const wchar_t* args) = 0;
  // point in the control's client coordinates; callDefault arrives true, shared by listeners.
  virtual void OnRightButtonDown(CFlash* flash, UINT flags, POINT point, bool* callDefault) = 0;
  // point in screen coordinates; callDefault arrives true and result HTERROR (-2).
  virtual void OnNcHitTest(CFlash* flash, POINT point, bool* callDefault, long* result) = 0;
  virtual void OnEndNestCallback(CFlash* flash) = 0;
};

class SKINWORK_API CFlash : public CWnd, public CWindowedUI {
 public:
  static constexpr UINT kControlId = 1061;

  CFlash();
  ~CFlash() override;

  void AddEventHandler(IFlashEvent* handler);
  void RemoveEventHandler(IFlashEvent* handler);
  void LoadMovie(long layer, const wchar_t* url);
  // The movie's reply; "<null/>" without a control, empty when the control failed the call.
  CString CallFunction(const wchar_t* request);
  void SetReturnValue(const wchar_t* resultXml);
  void Stop();
  SKINWORK_INLINE void EnableTrackMove(BOOL enable) { m_trackMove = enable; }
  void SetCaptionRect(CRect caption, CRect excluded);
  // The caption drag; TRUE when the press started one (it then ended with the release).
  BOOL TrackMove();
  SKINWORK_INLINE bool IsInCallback() const { return m_nesting > 0; }
  SKINWORK_INLINE void Finalize() { m_finalize = true; }
  LRESULT OnRightButtonDownInFlash(UINT wParam, LONG lParam);
  LRESULT OnNcHitTestInFlash(UINT wParam, LONG lParam);
  // Counts LoadMovie calls, so listeners can tell one movie from the next.
  SKINWORK_INLINE unsigned GetMovieSerial() const { return m_movieSerial; }
  // The control's result of the last failed call, S_OK when none failed.
  SKINWORK_INLINE HRESULT GetLastControlError() const { return m_lastError; }
  SKINWORK_INLINE HWND GetControlWindow() const { return m_control.m_hWnd; }

  static CFlash* FindObject(HWND control);
  static LRESULT CALLBACK ByPassFlashConextMenuWindowProc(HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam);

  static std::map<HWND, CFlash*> ms_mapWindow2FlashObject;

  void OnShockwaveFlash_FlashCall(const wchar_t* request);
  void OnShockwaveFlash_ReadyStateChange(long state);
  void OnShockwaveFlash_Progress(long percent);
  void OnShockwaveFlash_FSCommand(const wchar_t* command, const wchar_t* args);

 protected:
  bool IsFlashControlReady() const;
  void PreSubclassWindow() override;
  int OnCreate(LPCREATESTRUCTW cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  BOOL OnControlEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

 private:
  LRESULT HandleControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RestoreControlProc();
  void Record(HRESULT result);

  CShockwaveFlash m_control;
  Utility::TListenerRegistry<IFlashEvent> m_listeners;
  CRect m_caption;
  CRect m_excluded;
  BOOL m_trackMove = FALSE;
  WNDPROC m_previousProc = nullptr;
  bool m_finalize = false;
  int m_nesting = 0;
  unsigned m_movieSerial = 0;
  HRESULT m_lastError = S_OK;
  // Cleared by the destructor: a listener may delete the host inside the control's procedure.
  std::shared_ptr<bool> m_alive;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
