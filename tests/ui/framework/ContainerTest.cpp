// The ActiveX container against a small in-process control (EchoControl) and Wine's own
// WebBrowser: siting, ambient properties, events found through the control's class
// information, calls whose failures are results, and teardown in order from either side.
#include <gtest/gtest.h>

#include <exdisp.h>

#include <stdexcept>

#include "tests/support/MessagePump.h"
#include "tests/ui/framework/EchoControl.h"
#include "ui/framework/Framework.h"

namespace {

constexpr UINT kControlId = 1061;

// A parent window that records each control event it receives. The flags let its handler throw, or
// delete a control while that control's own event is still being delivered.
class CContainer : public CWnd {
 public:
  int events = 0;
  UINT lastId = 0;
  DISPID lastDispid = 0;
  LONG lastArgument = 0;
  bool throwOnEvent = false;
  CWnd* deleteOnEvent = nullptr;  // a control object to delete from the handler
  EchoControlLog* log = nullptr;
  bool controlFreedInHandler = false;
  BOOL OnControlEvent(UINT id, DISPID dispid, DISPPARAMS* params) override {
    ++events;
    if (deleteOnEvent != nullptr) {
      delete deleteOnEvent;
      deleteOnEvent = nullptr;
      // Read immediately after the delete: true would mean the control object was destroyed inside
      // its own event rather than after it.
      controlFreedInHandler = log->destroyed;
    }
    lastId = id;
    lastDispid = dispid;
    // Only a single VT_I4 argument is recorded; any other argument shape leaves lastArgument at
    // its previous value.
    if (params != nullptr && params->cArgs == 1 && params->rgvarg[0].vt == VT_I4)
      lastArgument = params->rgvarg[0].lVal;
    if (throwOnEvent) throw std::runtime_error("handler fault");
    return TRUE;
  }
};

class FrameworkContainer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must precede any CreateControl; ControlsNeedTheContainerEnabled shows creation fails without
    // it.
    ASSERT_TRUE(EnableControlContainer());
    // The cookie from this registration is revoked in TearDown, after both windows are gone.
    m_cookie = RegisterEchoControl(&m_log);
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  300, 200, nullptr, nullptr));
  }
  // The control is destroyed before its parent, and the class registration is revoked only after
  // both windows are gone.
  void TearDown() override {
    m_control.DestroyWindow();
    m_parent.DestroyWindow();
    RevokeEchoControl(m_cookie);
  }
  void CreateEcho() {
    ASSERT_TRUE(m_control.CreateControl(kEchoClsid, L"Echo", WS_CHILD | WS_VISIBLE,
                                        CRect(0, 0, 120, 80), &m_parent, kControlId));
  }
  // The HRESULT comes back as the return value, which lets the tests compare failures as plain
  // results.
  HRESULT Call(DISPID id, LONG argument, VARIANT* result) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = argument;
    return m_control.InvokeHelper(id, DISPATCH_METHOD, result, 1, &value);
  }

  EchoControlLog m_log;
  DWORD m_cookie = 0;
  CContainer m_parent;
  CWnd m_control;
};

TEST_F(FrameworkContainer, ControlIsSitedActivatedAndBoundToItsWindow) {
  CreateEcho();
  ASSERT_NE(m_control.GetControlSite(), nullptr);
  ASSERT_NE(m_control.GetControlUnknown(), nullptr);
  // The log holds the window the control made itself, so equality shows the wrapper adopted that
  // window instead of creating another.
  EXPECT_EQ(m_control.m_hWnd, m_log.window);
  EXPECT_EQ(CWnd::FromHandlePermanent(m_log.window), &m_control);
  EXPECT_EQ(m_control.GetDlgCtrlID(), static_cast<int>(kControlId));
  EXPECT_EQ(::GetParent(m_control.m_hWnd), m_parent.m_hWnd);
  // The control asked its site for the user-mode ambient property and got true.
  EXPECT_TRUE(m_log.userModeAmbient);
  // A new control with no saved state, events wired before activation.
  EXPECT_LT(m_log.IndexOf("InitNew"), m_log.IndexOf("Advise"));
  EXPECT_LT(m_log.IndexOf("Advise"), m_log.IndexOf("DoVerb"));

  m_control.MoveWindow(10, 20, 50, 40);
  // MoveWindow takes x, y, width and height, while the control receives left, top, right and
  // bottom: 10 + 50 = 60 and 20 + 40 = 60.
  EXPECT_EQ(CRect(m_log.lastObjectRect), CRect(10, 20, 60, 60));
}

TEST_F(FrameworkContainer, MethodCallsReturnFailuresAsResults) {
  VARIANT result;
  // With no control created, the call fails with E_NOINTERFACE.
  EXPECT_EQ(Call(kEchoMethod, 5, &result), E_NOINTERFACE);  // no control yet
  CreateEcho();

  ASSERT_EQ(Call(kEchoMethod, 5, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 5);
  // The control's own failure, an unknown DISPID and kThrowMethod's fault each arrive as distinct
  // HRESULTs rather than ending the call another way.
  EXPECT_EQ(Call(kFailMethod, 0, &result), E_ACCESSDENIED);
  EXPECT_EQ(Call(99, 0, &result), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(kThrowMethod, 0, &result), E_UNEXPECTED);

  VARIANT value;
  value.vt = VT_I4;
  value.lVal = 77;
  EXPECT_EQ(m_control.SetProperty(kValueProperty, value), S_OK);
  VARIANT read;
  ASSERT_EQ(m_control.GetProperty(kValueProperty, &read), S_OK);
  EXPECT_EQ(read.lVal, 77);
  value.vt = VT_BSTR;
  value.bstrVal = nullptr;
  // The property accepts only VT_I4; a VT_BSTR, even a null one, is refused as a type mismatch.
  EXPECT_EQ(m_control.SetProperty(kValueProperty, value), DISP_E_TYPEMISMATCH);
}

TEST_F(FrameworkContainer, EventsReachTheContainerWindowsObject) {
  CreateEcho();
  VARIANT result;
  ASSERT_EQ(Call(kFireMethod, 31, &result), S_OK);
  EXPECT_EQ(m_parent.events, 1);
  // The id is the one given to CreateControl, which is how a parent tells its controls apart.
  EXPECT_EQ(m_parent.lastId, kControlId);
  EXPECT_EQ(m_parent.lastDispid, kEchoEvent);
  EXPECT_EQ(m_parent.lastArgument, 31);

  m_parent.throwOnEvent = true;  // stays on the container's side of the control
  EXPECT_EQ(Call(kFireMethod, 32, &result), S_OK);
  // The throwing handler still counted the event, and the fire call still returned S_OK.
  EXPECT_EQ(m_parent.events, 2);
}

TEST_F(FrameworkContainer, EventInterfaceIsFoundThroughTheTypeInformation) {
  for (EventDiscovery discovery : {EventDiscovery::kClassInfo, EventDiscovery::kDispatchTypeLib}) {
    SCOPED_TRACE(static_cast<int>(discovery));
    // A fresh log for each round, so Has("Advise") reflects only this round's control.
    m_log = EchoControlLog();
    m_log.discovery = discovery;
    m_parent.events = 0;
    CreateEcho();
    EXPECT_TRUE(m_log.Has("Advise"));
    VARIANT result;
    ASSERT_EQ(Call(kFireMethod, 8, &result), S_OK);
    EXPECT_EQ(m_parent.events, 1);
    EXPECT_EQ(m_parent.lastArgument, 8);
    // Destroyed inside the loop so the next round's CreateEcho can create m_control again.
    ASSERT_TRUE(m_control.DestroyWindow());
  }
}

TEST_F(FrameworkContainer, DestroyingTheControlTearsDownInOrder) {
  CreateEcho();
  HWND window = m_control.m_hWnd;
  ASSERT_TRUE(m_control.DestroyWindow());
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(m_control.m_hWnd, nullptr);
  EXPECT_EQ(m_control.GetControlSite(), nullptr);
  EXPECT_EQ(m_control.GetControlUnknown(), nullptr);
  const int unadvise = m_log.IndexOf("Unadvise");
  ASSERT_GE(unadvise, 0);
  // Events are unhooked first, then the control is deactivated and closed, and its site is
  // released last.
  EXPECT_LT(unadvise, m_log.IndexOf("InPlaceDeactivate"));
  EXPECT_LT(m_log.IndexOf("InPlaceDeactivate"), m_log.IndexOf("Close"));
  EXPECT_LT(m_log.IndexOf("Close"), m_log.IndexOf("SetClientSite(null)"));
  EXPECT_TRUE(m_log.destroyed);
  VARIANT result;
  // After teardown, calls fail the same way they do before any control exists.
  EXPECT_EQ(Call(kEchoMethod, 1, &result), E_NOINTERFACE);
}

TEST_F(FrameworkContainer, ContainerDestroyedBehindTheControlsBackTearsItDownFirst) {
  CreateEcho();
  HWND window = m_control.m_hWnd;
  // The parent is destroyed directly through the API, bypassing both wrappers, and the child
  // control is still fully torn down.
  ASSERT_TRUE(::DestroyWindow(m_parent.m_hWnd));
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(m_control.m_hWnd, nullptr);
  EXPECT_EQ(m_control.GetControlSite(), nullptr);
  EXPECT_TRUE(m_log.Has("Unadvise"));
  EXPECT_TRUE(m_log.Has("SetClientSite(null)"));
  EXPECT_TRUE(m_log.destroyed);
}

TEST_F(FrameworkContainer, ControlDeletedByItsOwnEventIsFreedOnlyAfterTheEvent) {
  // Allocated on the heap so the event handler can delete it.
  auto* control = new CWnd;
  ASSERT_TRUE(
      control->CreateControl(kEchoClsid, L"Echo", WS_CHILD, CRect(0, 0, 10, 10), &m_parent, 5));
  HWND window = control->m_hWnd;
  m_parent.deleteOnEvent = control;
  m_parent.log = &m_log;
  VARIANT argument;
  argument.vt = VT_I4;
  argument.lVal = 1;
  // The call's object is gone when the call returns; only locals are used after it.
  EXPECT_EQ(control->InvokeHelper(kFireMethod, DISPATCH_METHOD, nullptr, 1, &argument), S_OK);
  // The delete inside the handler did not free the control yet, but by the time InvokeHelper has
  // returned, it is destroyed.
  EXPECT_FALSE(m_parent.controlFreedInHandler);
  EXPECT_TRUE(m_log.destroyed);
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(FrameworkContainer, ControlWindowDestroyedDirectlyTearsTheSiteDown) {
  CreateEcho();
  // Destroys the control's window by its raw handle, behind the wrapper's back.
  ASSERT_TRUE(::DestroyWindow(m_log.window));
  EXPECT_EQ(m_control.m_hWnd, nullptr);
  EXPECT_EQ(m_control.GetControlSite(), nullptr);
  EXPECT_TRUE(m_log.Has("SetClientSite(null)"));
  EXPECT_TRUE(m_log.destroyed);
}

TEST_F(FrameworkContainer, DeletingTheWrapperTearsTheControlDown) {
  auto* control = new CWnd;
  ASSERT_TRUE(
      control->CreateControl(kEchoClsid, L"Echo", WS_CHILD, CRect(0, 0, 10, 10), &m_parent, 5));
  HWND window = control->m_hWnd;
  // The wrapper is deleted without calling DestroyWindow first.
  delete control;
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(m_log.Has("SetClientSite(null)"));
  EXPECT_TRUE(m_log.destroyed);
}

TEST_F(FrameworkContainer, UnknownClassFailsCleanly) {
  // A class id that this test never registers.
  const CLSID unknown = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_FALSE(m_control.CreateControl(unknown, L"x", WS_CHILD, CRect(0, 0, 10, 10), &m_parent, 3));
  EXPECT_EQ(m_control.m_hWnd, nullptr);
  EXPECT_EQ(m_control.GetControlSite(), nullptr);
  // A failed creation leaves no stray child window under the parent.
  EXPECT_EQ(::GetWindow(m_parent.m_hWnd, GW_CHILD), nullptr);
}

TEST(FrameworkContainerSetUp, ControlsNeedTheContainerEnabled) {
  EchoControlLog log;
  // This test has no fixture and never calls EnableControlContainer, so COM is initialized here
  // directly.
  CoInitialize(nullptr);
  DWORD cookie = RegisterEchoControl(&log);
  CContainer parent;
  ASSERT_TRUE(
      parent.CreateEx(0, nullptr, L"c", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  CWnd control;
  EXPECT_FALSE(
      control.CreateControl(kEchoClsid, L"Echo", WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
  // No call was logged, so the control was never created or touched.
  EXPECT_TRUE(log.calls.empty());
  RevokeEchoControl(cookie);
}

// Wine's WebBrowser: a real control whose events are found through its class information.
constexpr DISPID kNavigate = 104;  // IWebBrowser2::Navigate
constexpr DISPID kBeforeNavigate2 = 250;

// Counts BeforeNavigate2, then passes every event to the base class so its shared fields still
// update.
class CBrowserContainer : public CContainer {
 public:
  int beforeNavigate = 0;
  BOOL OnControlEvent(UINT id, DISPID dispid, DISPPARAMS* params) override {
    if (dispid == kBeforeNavigate2) ++beforeNavigate;
    return CContainer::OnControlEvent(id, dispid, params);
  }
};

TEST(FrameworkContainerWebBrowser, HostsWinesWebBrowserAndHearsItsEvents) {
  ASSERT_TRUE(EnableControlContainer());
  CBrowserContainer parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                              200, nullptr, nullptr));
  CWnd browser;
  ASSERT_TRUE(browser.CreateControl(CLSID_WebBrowser, L"", WS_CHILD | WS_VISIBLE,
                                    CRect(0, 0, 300, 200), &parent, 1));
  EXPECT_TRUE(::IsWindow(browser.m_hWnd));
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(L"about:blank");
  EXPECT_EQ(browser.InvokeHelper(kNavigate, DISPATCH_METHOD, nullptr, 1, &url), S_OK);
  VariantClear(&url);
  // The event does not arrive before Navigate returns, so messages are pumped for up to 5000 ms
  // until one has been seen.
  EXPECT_TRUE(Ombra::TestSupport::PumpUntil([&] { return parent.beforeNavigate > 0; }, 5000));
  // Matches the id 1 passed to CreateControl.
  EXPECT_EQ(parent.lastId, 1u);

  HWND window = browser.m_hWnd;
  // Destroying the parent also destroys the browser's window and clears its site.
  EXPECT_TRUE(parent.DestroyWindow());
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(browser.GetControlSite(), nullptr);
}

}  // namespace
