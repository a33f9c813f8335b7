// The camera source without a camera: a video-input device entry made in the prefix's
// registry is listed and fails to bind, which drives the failure paths; the grabber
// callback is fed directly, as DirectShow's streaming thread would.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/video/capture/CaptureTestSupport.h"
#include "video/capture/NamedMutex.h"
#include "video/capture/VideoDeviceCapDx.h"
#include "video/capture/VideoDeviceMgr.h"
#include "video/capture/VideoEngine.h"

namespace CameraTestCases {
using namespace CaptureTest;

// An entry under the video-input category's Instance key, whose FriendlyName is what the engine
// lists.
constexpr const wchar_t* kDeviceKey =
    L"Software\\Classes\\CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\OmbraTestCamera";
// A second entry without a friendly name, listed before the named one.
constexpr const wchar_t* kNamelessKey =
    L"Software\\Classes\\CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}"
    L"\\Instance\\AOmbraNamelessCamera";
// A class nobody registered: binding the device fails.
constexpr const wchar_t* kMissingClass = L"{6F6D6272-6100-4361-6D65-726130303031}";

// Each test starts with the named device entry present. TearDown deletes the nameless entry
// whether or not the test made it, and ignores the result.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    // sizeof gives the byte count with the terminator included, as REG_SZ data takes it.
    const wchar_t name[] = L"Ombra Test Camera";
    RegSetValueExW(key, L"FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   sizeof(name));
    // The string's length plus its terminator, counted in bytes.
    RegSetValueExW(key, L"CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(kMissingClass),
                   static_cast<DWORD>((wcslen(kMissingClass) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  void TearDown() override {
    // Every test takes its engine from GetVideoEngine, so each one is terminated before the next
    // begins.
    GetVideoEngine().Terminate();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDeviceKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNamelessKey);
  }
};

TEST_F(CameraTest, TheRegistryDeviceIsListedByNameAndOneWithoutANameIsNot) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNamelessKey, 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExW(key, L"CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(kMissingClass),
                 static_cast<DWORD>((wcslen(kMissingClass) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, nullptr, "");
  // One device although two entries exist: the entry without a FriendlyName is skipped. So index 0
  // is the named device, and indexes 1 and -1 are out of range and give null.
  ASSERT_EQ(1, engine.GetVideoCapCount());
  ASSERT_NE(nullptr, engine.GetVideoCapDevNames(0));
  EXPECT_STREQ("Ombra Test Camera", engine.GetVideoCapDevNames(0));
  EXPECT_EQ(nullptr, engine.GetVideoCapDevNames(1));
  EXPECT_EQ(nullptr, engine.GetVideoCapDevNames(-1));
}

// The notification window lives on its own thread, whose window procedure needs "MutexLock"
// to answer, as a host that calls back into the engine would.
class NotifiedWindow {
 public:
  // The constructor waits on a manual-reset event until the window exists and carries this
  // pointer, so Window() is usable as soon as construction returns.
  NotifiedWindow() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this, ready] {
      WNDCLASSW windowClass = {};
      windowClass.lpfnWndProc = Procedure;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"CameraTestNotified";
      RegisterClassW(&windowClass);
      // A message-only window: it takes messages sent to its handle but is never shown.
      m_window = CreateWindowExW(0, L"CameraTestNotified", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
      // Set before the event is signalled. Messages that arrive earlier find no pointer and go to
      // DefWindowProcW.
      SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      SetEvent(ready);
      // GetMessageW gives 0 for WM_QUIT and -1 on error, and either ends the loop. The window is
      // then destroyed on the thread that made it.
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      DestroyWindow(m_window);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~NotifiedWindow() {
    // WM_QUIT posted to the window reaches its thread's queue and ends the loop, after which join
    // waits for that thread.
    PostMessageW(m_window, WM_QUIT, 0, 0);
    m_thread.join();
  }
  HWND Window() const { return m_window; }
  std::vector<std::pair<UINT, WPARAM>> received;
  // Starts true and is only ever ANDed, so a single failed attempt leaves it false.
  bool lockTaken = true;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NotifiedWindow* self =
        reinterpret_cast<NotifiedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only the two camera messages are recorded. Each first tries the user-list mutex, so a sender
    // that holds that lock while waiting for the answer makes taken false once the wait given by
    // HangGuardMs runs out.
    if (self && (message == CVideoEngine::kCameraNoStreamMessage ||
                 message == CVideoEngine::kCameraFailedMessage)) {
      CNamedMutex lock(CamrillNames::kUserListMutex);
      bool taken = lock.Lock(HangGuardMs(2000));
      if (taken) lock.Unlock();
      self->lockTaken = self->lockTaken && taken;
      // wParam is kept as sent, and the tests compare it with a user id.
      self->received.push_back({message, wParam});
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  std::thread m_thread;
  HWND m_window = nullptr;
};

// Users 1 and 42 are added in that order. The failure to bind is reported to 42 only, and the lock
// must have been free while the window answered.
TEST_F(CameraTest, ADeviceThatFailsToBindIsReportedToTheLastUserWithoutHoldingTheUserLock) {
  NotifiedWindow notified;
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, notified.Window(), "");
  engine.AddUser(1);
  engine.AddUser(42);
  engine.StartVideoCapture(1);
  EXPECT_EQ(0, engine.IsVideoCapInit());
  ASSERT_EQ(1u, notified.received.size());
  EXPECT_EQ(CVideoEngine::kCameraFailedMessage, notified.received[0].first);
  EXPECT_EQ(42u, notified.received[0].second);
  EXPECT_TRUE(notified.lockTaken);
  // The failed source stays until capture is switched off; a second start changes nothing.
  engine.StartVideoCapture(1);
  EXPECT_EQ(1u, notified.received.size());
  // Switching capture off and on again retries the bind, which fails once more and sends a second
  // message.
  engine.StartVideoCapture(0);
  engine.StartVideoCapture(1);
  EXPECT_EQ(2u, notified.received.size());
}

TEST_F(CameraTest, WithoutUsersOrWindowAFailureSendsNothing) {
  NotifiedWindow notified;
  CVideoEngine& engine = GetVideoEngine();
  engine.Init(1, kWidth, kHeight, notified.Window(), "");
  // The first start has a window but no user, and the last has a user but no window: neither sends
  // anything.
  engine.StartVideoCapture(1);
  engine.StartVideoCapture(0);
  engine.SetUIWnd(nullptr);
  engine.AddUser(3);
  engine.StartVideoCapture(1);
  EXPECT_TRUE(notified.received.empty());
}

TEST(CameraCallback, FramesAreStoredCutToTheFrameBufferAndStopOnceDetached) {
  CVideoDeviceCapDx camera(nullptr, kWidth, kHeight);
  // Points the callback returned by CameraGrabberCallback at this camera. The callback is then
  // called directly.
  SetCameraCallbackSource(&camera);
  ISampleGrabberCB* callback = CameraGrabberCallback();
  // A null buffer is refused with E_POINTER.
  EXPECT_EQ(E_POINTER, callback->BufferCB(0, nullptr, 10));
  std::vector<uint8_t> frame = Picture(4);
  EXPECT_EQ(S_OK, callback->BufferCB(0, frame.data(), static_cast<LONG>(frame.size())));
  {
    // The frame is read under CFrameGuard. SetNewFrame(false) clears the flag so later checks see
    // only frames delivered after it.
    CVideoDeviceBase::CFrameGuard guard(camera);
    EXPECT_TRUE(camera.HasNewFrame());
    EXPECT_EQ(kFrameBytes, camera.FrameLength());
    EXPECT_EQ(0, std::memcmp(frame.data(), camera.FrameBuffer(), kFrameBytes));
    camera.SetNewFrame(false);
  }
  std::vector<uint8_t> longer(kFrameBytes * 2, 0x77);
  // A buffer twice the frame size is cut, so the stored length equals FrameCapacity rather than
  // the buffer's length.
  callback->BufferCB(0, longer.data(), static_cast<LONG>(longer.size()));
  {
    CVideoDeviceBase::CFrameGuard guard(camera);
    EXPECT_EQ(camera.FrameCapacity(), camera.FrameLength());
    camera.SetNewFrame(false);
  }
  // Stopping detaches the callback: later buffers do not reach the source.
  camera.Stop();
  callback->BufferCB(0, frame.data(), static_cast<LONG>(frame.size()));
  CVideoDeviceBase::CFrameGuard guard(camera);
  EXPECT_FALSE(camera.HasNewFrame());
}

// A sample grabber that keeps the callback it was given, as DirectShow's would, and calls it
// on Deliver as its streaming thread would.
class RecordingGrabber : public ISampleGrabber {
 public:
  // Any other interface sets *out to null and gives E_NOINTERFACE.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_ISampleGrabber ? this : nullptr;
    return *out != nullptr ? S_OK : E_NOINTERFACE;
  }
  // AddRef and Release only count. The grabber lives on the stack and is never deleted, so the
  // count is what the test reads at the end.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_references); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_references); }
  STDMETHODIMP SetOneShot(BOOL) override { return S_OK; }
  STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
  STDMETHODIMP GetConnectedMediaType(AM_MEDIA_TYPE*) override { return E_FAIL; }
  STDMETHODIMP SetBufferSamples(BOOL) override { return S_OK; }
  STDMETHODIMP GetCurrentBuffer(LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentSample(IMediaSample**) override { return E_NOTIMPL; }
  // Keeps the pointer without AddRef. Null detaches it, after which Deliver does nothing.
  STDMETHODIMP SetCallback(ISampleGrabberCB* callback, LONG) override {
    m_callback = callback;
    return S_OK;
  }
  void Deliver(std::vector<uint8_t>& frame) {
    if (m_callback) m_callback->BufferCB(0, frame.data(), static_cast<LONG>(frame.size()));
  }
  ISampleGrabberCB* Callback() const { return m_callback; }
  int References() const { return m_references; }

 private:
  int m_references = 1;
  ISampleGrabberCB* m_callback = nullptr;
};

// A camera whose graph has only the test's grabber, with the callback attached as a built
// graph has it.
class GrabbingCamera : public CVideoDeviceCapDx {
 public:
  // The AddRef supplies a reference for the camera to hold. The test checks that the count is back
  // to 1 once the camera is gone.
  explicit GrabbingCamera(RecordingGrabber* grabber) : CVideoDeviceCapDx(nullptr, kWidth, kHeight) {
    grabber->AddRef();
    Grabber().Attach(grabber);
    SetCameraCallbackSource(this);
    // The callback is attached as a built graph has it, so Stop must detach it from the grabber
    // itself.
    grabber->SetCallback(CameraGrabberCallback(), 1);
  }
};

TEST(CameraCallback, StoppingDetachesTheCallbackFromTheGrabber) {
  RecordingGrabber grabber;
  {
    GrabbingCamera camera(&grabber);
    std::vector<uint8_t> frame = Picture(5);
    grabber.Deliver(frame);
    EXPECT_TRUE(camera.HasNewFrame());
    camera.SetNewFrame(false);
    camera.Stop();
    // The grabber no longer calls the engine: a frame it delivers now reaches no source.
    EXPECT_EQ(nullptr, grabber.Callback());
    grabber.Deliver(frame);
    EXPECT_FALSE(camera.HasNewFrame());
  }
  // The destroyed camera gave back the reference the constructor added, leaving only the grabber's
  // initial one.
  EXPECT_EQ(1, grabber.References());
}

TEST(CameraCallback, AnswersOnlyForItsInterfaces) {
  ISampleGrabberCB* callback = CameraGrabberCallback();
  void* out = nullptr;
  EXPECT_EQ(S_OK, callback->QueryInterface(IID_ISampleGrabberCB, &out));
  EXPECT_EQ(S_OK, callback->QueryInterface(IID_IUnknown, &out));
  EXPECT_EQ(E_NOINTERFACE, callback->QueryInterface(IID_IBaseFilter, &out));
  // One AddRef reports 2 and the matching Release reports 1.
  EXPECT_EQ(2u, callback->AddRef());
  EXPECT_EQ(1u, callback->Release());
}

}  // namespace CameraTestCases
