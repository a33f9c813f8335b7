// CVideoDeviceCapDx: the camera frame source (type 1). Start builds and runs a DirectShow
// graph: capture filter -> sample grabber (RGB24 of the engine's size) -> renderer; the
// grabber's callback stores each frame on DirectShow's streaming thread. Made, started,
// stopped and destroyed by the device manager on the caller's thread; Stop detaches the
// callback and stops the graph synchronously, so no frame arrives after it returns.
#pragma once

#include <dshow.h>
#include <qedit.h>

#include "utility/ComPointer.h"
#include "video/capture/VideoDeviceBase.h"

class CVideoDeviceCapDx : public CVideoDeviceBase {
 public:
  CVideoDeviceCapDx(CVideoDeviceMgr* manager, int width, int height);
  ~CVideoDeviceCapDx() override;

  int Start() override;
  int Stop() override;
  // Builds and runs the graph, step by step below; a failure traces its step and ends it.
  HRESULT InitGraph();
  void DestroyGraph();
  // The property pages of the device this source opened; false without one.
  bool ShowPropertyPages(HWND parent);

 protected:
  // The sample grabber of the graph (null without one); a test puts its own in.
  Ombra::Client::Utility::CComPointer<ISampleGrabber>& Grabber() { return m_grabber; }

 private:
  typedef Ombra::Client::Utility::CComPointer<IBaseFilter> FilterPointer;
  HRESULT Fail(const char* position, HRESULT result);
  // The steps of InitGraph, in their order.
  HRESULT CreateGraph();
  HRESULT AddCaptureFilter(FilterPointer* capture);
  HRESULT AddGrabber(FilterPointer* grabberFilter);
  HRESULT SetCaptureFormat(IBaseFilter* capture);
  HRESULT AddRendererForVideoPort(IBaseFilter* capture, FilterPointer* renderer);
  HRESULT RenderThroughGrabber(IBaseFilter* capture, IBaseFilter* grabber, IBaseFilter* renderer);
  HRESULT AttachCallback();
  HRESULT HideVideoWindow();
  HRESULT RunGraph();
  bool ConnectedFormatFits();

  HWND m_window = nullptr;
  bool m_comStarted = false;
  int m_deviceIndex = -1;  // the device the graph opened
  Ombra::Client::Utility::CComPointer<IGraphBuilder> m_graph;
  Ombra::Client::Utility::CComPointer<ISampleGrabber> m_grabber;
  Ombra::Client::Utility::CComPointer<IMediaControl> m_control;
  Ombra::Client::Utility::CComPointer<ICaptureGraphBuilder2> m_builder;
  Ombra::Client::Utility::CComPointer<IAMStreamConfig> m_config;
};

// The one sample-grabber callback of the process and its current camera source; exposed so
// tests can feed it frames as DirectShow's streaming thread would.
ISampleGrabberCB* CameraGrabberCallback();
// Makes source (may be null) the callback's current source; waits for a callback in
// progress, so a source detached here receives no more frames.
void SetCameraCallbackSource(CVideoDeviceBase* source);
