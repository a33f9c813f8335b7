/*
 * Runs a camera through a DirectShow graph. Start makes a hidden popup and calls InitGraph, which
 * adds the capture filter, an RGB24 sample grabber and, for video-port devices, a null renderer,
 * then renders through the grabber and runs the graph. Frames reach the source through one
 * process-wide grabber callback, which forwards each buffer under its own lock to whichever source
 * is set. Stop and the destructor tear the graph down in DestroyGraph, which detaches the callback
 * before stopping the graph. Each set-up failure goes through Fail, which traces only when the
 * manager's traces are on.
 */
#include "video/capture/VideoDeviceCapDx.h"

#include <olectl.h>

#include "video/capture/CaptureDevices.h"
#include "video/capture/Trace.h"
#include "video/capture/VideoDeviceMgr.h"
#include "video/capture/VideoEngine.h"

using Ombra::Client::Utility::CComPointer;

// Declared by no mingw header; defined in libstrmiids.
EXTERN_C const CLSID CLSID_SampleGrabber;
EXTERN_C const CLSID CLSID_NullRenderer;

namespace {

// Milliseconds DestroyGraph waits between pausing and stopping the graph.
constexpr DWORD kPauseSettleMs = 200;

// For a media type whose struct lives elsewhere, e.g. on the stack: frees the format block and
// releases pUnk; the fields are cleared, so a second call does nothing.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.cbFormat != 0) CoTaskMemFree(type.pbFormat);
  type.cbFormat = 0;
  type.pbFormat = nullptr;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}

// For a media type allocated whole by a filter, e.g. by GetStreamCaps: frees the contents, then
// the struct itself.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

// Never reference-counted: it lives as long as the process.
class CGrabberCallback : public ISampleGrabberCB {
 public:
  CGrabberCallback() { InitializeCriticalSection(&m_lock); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_ISampleGrabberCB || iid == IID_IUnknown) {
      *out = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts, since the object is never deleted.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Unused: AttachCallback registers with mode 1, which makes the grabber call BufferCB.
  STDMETHODIMP SampleCB(double, IMediaSample*) override { return 0; }
  STDMETHODIMP BufferCB(double, BYTE* buffer, LONG length) override {
    if (buffer == nullptr) return E_POINTER;
    // The lock spans the store, so SetSource(nullptr) returns only after a BufferCB in progress
    // has finished with the old source.
    EnterCriticalSection(&m_lock);
    // StoreFrame cuts a buffer longer than the source's frame buffer.
    if (m_source != nullptr && length > 0)
      m_source->StoreFrame(buffer, static_cast<uint32_t>(length));
    LeaveCriticalSection(&m_lock);
    return 0;
  }

  void SetSource(CVideoDeviceBase* source) {
    EnterCriticalSection(&m_lock);
    m_source = source;
    LeaveCriticalSection(&m_lock);
  }
  bool IsSource(CVideoDeviceBase* source) {
    EnterCriticalSection(&m_lock);
    bool same = m_source == source;
    LeaveCriticalSection(&m_lock);
    return same;
  }

 private:
  CRITICAL_SECTION m_lock;
  CVideoDeviceBase* m_source = nullptr;  // protected by m_lock
};

CGrabberCallback& Callback() {
  // Created once, on first use (a function-local static), and never freed, so the grabber may
  // still call it while sources come and go.
  static CGrabberCallback* callback = new CGrabberCallback();
  return *callback;
}

// Rewrites the header for a 24-bit frame of the given size with a positive height; biSizeImage is
// e.g. 640x480x3 = 921600.
void SetVideoHeader(VIDEOINFOHEADER* info, int width, int height) {
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 3;
}

}  // namespace

ISampleGrabberCB* CameraGrabberCallback() { return &Callback(); }

void SetCameraCallbackSource(CVideoDeviceBase* source) { Callback().SetSource(source); }

CVideoDeviceCapDx::CVideoDeviceCapDx(CVideoDeviceMgr* manager, int width, int height)
    : CVideoDeviceBase(manager, kCamera, width, height) {}

CVideoDeviceCapDx::~CVideoDeviceCapDx() {
  Stop();
  m_builder.Reset();
  m_control.Reset();
  // Only when this object's CoInitializeEx succeeded, keeping the calls paired.
  if (m_comStarted) CoUninitialize();
}

int CVideoDeviceCapDx::Start() {
  // A 10x10 popup that is never shown; HideVideoWindow makes it the owner of the graph's video
  // window.
  m_window = CreateWindowExW(0, L"STATIC", L"Video Capture Window", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
  if (FAILED(InitGraph())) {
    // The manager is told, and Stop releases whatever part of the graph and the window was made.
    if (m_manager) m_manager->Notify(CVideoEngine::kCameraFailedMessage);
    Stop();
    return 0;
  }
  m_running = true;
  return 1;
}

int CVideoDeviceCapDx::Stop() {
  m_running = false;
  DestroyGraph();
  if (m_window) DestroyWindow(m_window);
  m_window = nullptr;
  return 1;
}

HRESULT CVideoDeviceCapDx::Fail(const char* position, HRESULT result) {
  if (m_manager && m_manager->TracesOn())
    CamrillTrace("\n\n\nCVideoDeviceCapDx::InitGraph( ) error position:%s \n\n", position);
  return result;
}

HRESULT CVideoDeviceCapDx::InitGraph() {
  // Refused when there is no manager, a graph is still present, or no capture device is counted.
  if (m_manager == nullptr) return Fail("if(m_pMgr==NULL)", E_FAIL);
  if (m_graph) return Fail("if(m_pGraph)", E_FAIL);
  if (m_manager->DeviceCount() <= 0) return Fail("if(pCapInfo->nCapNum<=0)", E_FAIL);
  // Each step traces its own failure; the first failure ends the set-up with its result.
  CComPointer<IBaseFilter> capture;
  CComPointer<IBaseFilter> grabber;
  CComPointer<IBaseFilter> renderer;
  HRESULT result = CreateGraph();
  if (SUCCEEDED(result)) result = AddCaptureFilter(&capture);
  if (SUCCEEDED(result)) result = AddGrabber(&grabber);
  if (SUCCEEDED(result)) result = SetCaptureFormat(capture.Get());
  if (SUCCEEDED(result)) result = AddRendererForVideoPort(capture.Get(), &renderer);
  if (SUCCEEDED(result))
    result = RenderThroughGrabber(capture.Get(), grabber.Get(), renderer.Get());
  if (SUCCEEDED(result)) result = AttachCallback();
  if (SUCCEEDED(result)) result = HideVideoWindow();
  if (SUCCEEDED(result)) result = RunGraph();
  return result;
}

HRESULT CVideoDeviceCapDx::CreateGraph() {
  // COM is started once per object; m_comStarted tells the destructor to undo it.
  if (!m_comStarted) m_comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (FAILED(m_graph.Create(CLSID_FilterGraph))) return Fail("if(!m_pGraph )", E_FAIL);
  return S_OK;
}

HRESULT CVideoDeviceCapDx::AddCaptureFilter(FilterPointer* capture) {
  // The device of the "VideoDev" setting, else the first one.
  int device = m_manager->VideoDevSetting();
  // When the setting's index yields no filter, e.g. 3 with two cameras, device 0 is tried;
  // whichever was used is recorded.
  GetCaptureFilter(static_cast<unsigned>(device), capture->Receive());
  if (!*capture) {
    device = 0;
    GetCaptureFilter(0, capture->Receive());
  }
  if (!*capture) return Fail("if(!pCap)", E_FAIL);
  // ShowPropertyPages opens this device again later.
  m_deviceIndex = device;
  if (FAILED(m_graph->AddFilter(capture->Get(), L"Cap")))
    return Fail("hr = m_pGraph->AddFilter(pCap,", E_FAIL);
  return S_OK;
}

HRESULT CVideoDeviceCapDx::AddGrabber(FilterPointer* grabberFilter) {
  HRESULT result = m_grabber.Create(CLSID_SampleGrabber);
  if (FAILED(result))
    return Fail("hr = m_pGrabber.CoCreateInstance( CLSID_SampleGrabber );", result);
  AM_MEDIA_TYPE videoType = {};
  videoType.majortype = MEDIATYPE_Video;
  // Only major type and subtype are set, so the grabber accepts RGB24 video of any size.
  videoType.subtype = MEDIASUBTYPE_RGB24;
  if (FAILED(m_grabber->SetMediaType(&videoType)))
    return Fail("hr = m_pGrabber->SetMediaType( &VideoType );", E_FAIL);
  // The grabber's IBaseFilter interface, which AddFilter and RenderStream need.
  grabberFilter->QueryFrom(m_grabber.Get());
  result = m_graph->AddFilter(grabberFilter->Get(), L"Grabber");
  if (FAILED(result)) return Fail("hr = m_pGraph->AddFilter( pGrabBase,", result);
  return S_OK;
}

HRESULT CVideoDeviceCapDx::SetCaptureFormat(IBaseFilter* capture) {
  if (FAILED(m_builder.Create(CLSID_CaptureGraphBuilder2, CLSCTX_INPROC)))
    return Fail("hr = m_pCGB2.CoCreateInstance (CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC);",
                E_FAIL);
  if (FAILED(m_builder->SetFiltergraph(m_graph.Get())))
    return Fail("hr = m_pCGB2->SetFiltergraph( m_pGraph );", E_FAIL);
  // The stream config is looked for on an interleaved capture pin first, then on a video one.
  HRESULT result =
      m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, capture,
                               IID_IAMStreamConfig, reinterpret_cast<void**>(m_config.Receive()));
  if (FAILED(result))
    result =
        m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture,
                                 IID_IAMStreamConfig, reinterpret_cast<void**>(m_config.Receive()));
  if (FAILED(result)) return Fail("hr = m_pCGB2->FindInterface", E_FAIL);

  // A capabilities entry of the engine's size, whatever its subtype: the grabber's RGB24
  // type makes the graph insert the converter.
  int count = 0;
  int capsBytes = 0;
  // capsBytes is the size of one capabilities structure; the one buffer is reused for every index.
  if (FAILED(m_config->GetNumberOfCapabilities(&count, &capsBytes)) || capsBytes <= 0)
    return Fail("hr = m_pVSC->SetFormat(pmt);", E_FAIL);
  std::vector<BYTE> caps(static_cast<size_t>(capsBytes));
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    // An entry that cannot be read is skipped, not fatal.
    if (FAILED(m_config->GetStreamCaps(i, &type, caps.data())) || type == nullptr) continue;
    bool formatSet = false;
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
      VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
      // Height is compared by magnitude, so a top-down format also matches; e.g. 320 x -240
      // matches an engine size of 320x240.
      LONG height =
          info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
      if (info->bmiHeader.biWidth == Width() && height == Height())
        formatSet = SUCCEEDED(m_config->SetFormat(type));
    }
    // Freed whether or not it matched, before any return.
    DeleteMediaType(type);
    if (formatSet) return S_OK;
  }
  // No entry had the engine's width and height, or SetFormat refused each match.
  return Fail("hr = m_pVSC->SetFormat(pmt);", E_FAIL);
}

HRESULT CVideoDeviceCapDx::AddRendererForVideoPort(IBaseFilter* capture, FilterPointer* renderer) {
  // Without a video-port pin there is no renderer.
  CComPointer<IPin> videoPort;
  // Devices with a video-port pin get a null renderer as the sink; for the rest RenderStream uses
  // a default renderer, whose window HideVideoWindow hides.
  if (FAILED(m_builder->FindPin(capture, PINDIR_OUTPUT, &PIN_CATEGORY_VIDEOPORT, nullptr, FALSE, 0,
                                videoPort.Receive())) ||
      !videoPort) {
    return S_OK;
  }
  if (FAILED(renderer->Create(CLSID_NullRenderer)))
    return Fail("hr = pRenderer.CoCreateInstance(CLSID_NullRenderer);", E_FAIL);
  HRESULT result = m_graph->AddFilter(renderer->Get(), L"NULL renderer");
  if (FAILED(result)) return Fail("hr = m_pGraph->AddFilter(pRenderer,", result);
  return S_OK;
}

HRESULT CVideoDeviceCapDx::RenderThroughGrabber(IBaseFilter* capture, IBaseFilter* grabber,
                                                IBaseFilter* renderer) {
  // Tried in turn: preview pin with interleaved, preview with video, then capture with video; only
  // if all three fail is the manager told there is no stream.
  HRESULT result = m_builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Interleaved, capture,
                                           grabber, renderer);
  if (FAILED(result))
    result = m_builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, capture, grabber,
                                     renderer);
  if (FAILED(result))
    result = m_builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture, grabber,
                                     renderer);
  if (FAILED(result)) m_manager->Notify(CVideoEngine::kCameraNoStreamMessage);
  return result;
}

HRESULT CVideoDeviceCapDx::AttachCallback() {
  // Checked after rendering, since the grabber is connected only then.
  if (!ConnectedFormatFits()) return Fail("hr = m_pGrabber->GetConnectedMediaType( &mt );", E_FAIL);
  // The source is set before SetCallback, so the first buffer already finds it; samples are not
  // buffered, as frames are taken only through BufferCB.
  Callback().SetSource(this);
  m_grabber->SetOneShot(FALSE);
  m_grabber->SetBufferSamples(FALSE);
  m_grabber->SetCallback(&Callback(), 1);
  return S_OK;
}

HRESULT CVideoDeviceCapDx::HideVideoWindow() {
  CComPointer<IVideoWindow> window;
  if (FAILED(window.QueryFrom(m_graph.Get(), IID_IVideoWindow)))
    return Fail("CComQIPtr< IVideoWindow, &IID_IVideoWindow > pWindow = m_pGraph;", E_FAIL);
  // The graph's window becomes an invisible, zero-sized child of the private popup, so a default
  // renderer shows nothing on screen.
  window->put_Owner(reinterpret_cast<OAHWND>(m_window));
  window->SetWindowPosition(0, 0, 0, 0);
  window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
  window->put_Visible(OAFALSE);
  return S_OK;
}

HRESULT CVideoDeviceCapDx::RunGraph() {
  if (FAILED(m_control.QueryFrom(m_graph.Get()))) return Fail("hr = m_pControl->Run( );", E_FAIL);
  // Run's result is passed on as is, so S_FALSE (the graph still changing state) counts as
  // success.
  HRESULT result = m_control->Run();
  if (FAILED(result)) return Fail("hr = m_pControl->Run( );", result);
  return result;
}

bool CVideoDeviceCapDx::ConnectedFormatFits() {
  AM_MEDIA_TYPE type = {};
  if (FAILED(m_grabber->GetConnectedMediaType(&type))) return false;
  bool fits = false;
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    LONG height =
        info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // The connection must match the engine's size and be 24 bits per pixel, since the source's
    // buffer size and pixel layout depend on it; e.g. a 640x480 engine rejects a 320x240
    // connection.
    fits = info->bmiHeader.biWidth == Width() && height == Height() &&
           info->bmiHeader.biBitCount == 24;
    if (fits) {
      // The header is normalised to a positive height and exact image size and given back to the
      // grabber.
      SetVideoHeader(info, Width(), Height());
      m_grabber->SetMediaType(&type);
    }
  }
  // The struct is on the stack, so only its contents are freed.
  FreeMediaType(type);
  return fits;
}

void CVideoDeviceCapDx::DestroyGraph() {
  // The callback goes first, then the graph stops synchronously: no frame after this.
  if (m_grabber) m_grabber->SetCallback(nullptr, 1);
  // Cleared only if this camera is the current source, so stopping one camera does not detach
  // another that has since taken the callback.
  if (Callback().IsSource(this)) Callback().SetSource(nullptr);
  if (!m_graph) return;
  CComPointer<IMediaControl> control;
  if (SUCCEEDED(control.QueryFrom(m_graph.Get()))) {
    control->Pause();
    Sleep(kPauseSettleMs);
    control->Stop();
  }
  CComPointer<IVideoWindow> window;
  if (SUCCEEDED(window.QueryFrom(m_graph.Get(), IID_IVideoWindow))) {
    // Detached from the popup, which Stop destroys next.
    window->put_Visible(OAFALSE);
    window->put_Owner(0);
  }
  // Interfaces go before the graph; with m_graph empty, a later InitGraph may build again.
  m_config.Reset();
  m_grabber.Reset();
  m_control.Reset();
  m_builder.Reset();
  m_graph.Reset();
}

bool CVideoDeviceCapDx::ShowPropertyPages(HWND parent) {
  // A negative m_deviceIndex returns false; otherwise the filter is fetched anew rather than taken
  // from the graph, which may be gone.
  if (m_deviceIndex < 0) return false;
  CComPointer<IBaseFilter> capture;
  GetCaptureFilter(static_cast<unsigned>(m_deviceIndex), capture.Receive());
  if (!capture) return false;
  CComPointer<ISpecifyPropertyPages> pages;
  if (FAILED(pages.QueryFrom(capture.Get()))) return false;
  CAUUID list = {};
  if (FAILED(pages->GetPages(&list))) return false;
  IUnknown* object = capture.Get();
  // Shows the device's own pages in a modal frame at 30,30 of the parent; the page list from
  // GetPages is freed afterwards.
  OleCreatePropertyFrame(parent, 30, 30, L"视频设置", 1, &object, list.cElems, list.pElems, 0, 0,
                         nullptr);
  CoTaskMemFree(list.pElems);
  return true;
}
