// The web view hosting Wine's WebBrowser control in a real window (pages render nothing here,
// but creation, in-place activation and navigation events work).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/web/SkinWebBrowser.h"

namespace WebBrowserTestCases {
using namespace Ombra::Client::UI;

namespace {

class CRecordingBrowserEvents : public ISkinWebBrowserEvent {
 public:
  void OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                         BOOL* cancel) override {
    // A URL that is missing or not a BSTR is recorded as "?", so `urls` still grows by exactly one
    // per OnBeforeNavigate2 call.
    urls.push_back(url != nullptr && url->vt == VT_BSTR ? url->bstrVal : L"?");
    if (cancelNavigation) *cancel = TRUE;
  }
  void OnNavigateComplete2(IDispatch*, VARIANT*) override { ++completed; }
  void OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, BOOL*) override {}
  void OnNewWindow2(IDispatch**, BOOL*) override { ++newWindows; }
  void OnNewWindow3(IDispatch**, BOOL*, DWORD, const wchar_t*, const wchar_t* url) override {
    ++newWindows;
    lastNewUrl = url != nullptr ? url : L"";
  }
  void OnFullScreen(BOOL) override {}
  void OnWindowClosing(BOOL, BOOL*) override {}

  // Each navigation URL the browser reported, in order. The other counters record completions and
  // new-window requests; `cancelNavigation` makes every OnBeforeNavigate2 cancel.
  std::vector<std::wstring> urls;
  int completed = 0;
  int newWindows = 0;
  std::wstring lastNewUrl;
  bool cancelNavigation = false;
};

// Lets the test raise the control's events as the control would.
class CTestBrowser : public CSkinWebBrowser {
 public:
  // Feeds dispid and params to OnControlEvent under kControlId, as if the hosted control had fired
  // them; the BOOL is that handler's own result.
  BOOL Raise(DISPID dispid, DISPPARAMS* params) {
    return OnControlEvent(kControlId, dispid, params);
  }
  BOOL Valid() const { return IsWebBrowserControlValid(); }
};

class WebBrowserTest : public ::testing::Test {
 protected:
  // OLE and control containment are set up before any test calls Create, and the parent exists
  // even in the test that never creates the browser.
  WebBrowserTest() {
    OleInitialize(nullptr);
    EnableControlContainer();
    parent.CreateEx(0, nullptr, L"web", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                    nullptr);
  }
  // The browser child is destroyed before the parent that hosts it.
  ~WebBrowserTest() override {
    browser.DestroyWindow();
    parent.DestroyWindow();
  }
  // Success needs both the window and a valid WebBrowser control inside it; the child uses id 3
  // under the fixture's parent.
  bool Create() {
    const RECT rect = {0, 0, 320, 240};
    return browser.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, rect, &parent, 3) &&
           browser.Valid();
  }

  CWnd parent;
  CTestBrowser browser;
};

}  // namespace

// No Create here, so no control exists: the commands are expected to return without effect, and
// the size query reports failure.
TEST_F(WebBrowserTest, CommandsWithoutAControlDoNothing) {
  browser.Navigate(L"about:blank", nullptr, nullptr, nullptr, nullptr);
  browser.GoBack();
  browser.Refresh();
  browser.Stop();
  long width = 0, height = 0;
  EXPECT_FALSE(browser.GetControlSize(&width, &height));
}

TEST_F(WebBrowserTest, HostsTheControlAtTheWindowsSize) {
  ASSERT_TRUE(Create());
  // The control must follow the window after creation: 200 by 150, not the 320 by 240 used by
  // Create.
  browser.MoveWindow(0, 0, 200, 150);
  long width = 0, height = 0;
  ASSERT_TRUE(browser.GetControlSize(&width, &height));
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 150);
  // Destroying the window takes the control with it, so the size query fails again.
  browser.DestroyWindow();
  EXPECT_FALSE(browser.GetControlSize(&width, &height));
}

TEST_F(WebBrowserTest, NavigationIsReportedAndCanBeCancelled) {
  ASSERT_TRUE(Create());
  CRecordingBrowserEvents events;
  // Cancelling inside OnBeforeNavigate2 gives exactly one recorded URL and no completion.
  events.cancelNavigation = true;
  browser.SetEventHandler(&events);
  browser.Navigate(L"http://127.0.0.1:9/lobby.html", nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(events.urls.size(), 1u);
  EXPECT_EQ(events.urls[0], L"http://127.0.0.1:9/lobby.html");
  EXPECT_EQ(events.completed, 0);
  // `events` lives on the stack, so the handler pointer is cleared before it goes out of scope.
  browser.SetEventHandler(nullptr);
}

TEST_F(WebBrowserTest, NewWindowsAreRefusedWithoutAHandler) {
  ASSERT_TRUE(Create());
  IDispatch* newBrowser = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // The test owns this BSTR and frees it at the end; the VARIANTs only point at it.
  BSTR url = SysAllocString(L"http://example.invalid/popup");
  VARIANT args[5];
  for (VARIANT& arg : args) VariantInit(&arg);
  // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl), last argument first.
  args[4].vt = VT_DISPATCH | VT_BYREF;
  args[4].ppdispVal = &newBrowser;
  args[3].vt = VT_BOOL | VT_BYREF;
  args[3].pboolVal = &cancel;
  args[2].vt = VT_I4;
  args[1].vt = VT_BSTR;
  args[0].vt = VT_BSTR;
  args[0].bstrVal = url;
  // DISPPARAMS holds arguments in reverse, so rgvarg[0] is the last NewWindow3 argument, the URL.
  DISPPARAMS params = {args, nullptr, 5, 0};
  // With no handler set, the browser itself must set Cancel to VARIANT_TRUE.
  EXPECT_TRUE(browser.Raise(273, &params));
  EXPECT_EQ(cancel, VARIANT_TRUE);

  // Starting at args[3] reuses the Cancel and ppDisp slots, which are NewWindow2's two arguments,
  // again in reverse order.
  DISPPARAMS two = {&args[3], nullptr, 2, 0};  // NewWindow2(ppDisp, Cancel)
  cancel = VARIANT_FALSE;
  EXPECT_TRUE(browser.Raise(251, &two));
  EXPECT_EQ(cancel, VARIANT_TRUE);

  // A handler decides for itself.
  CRecordingBrowserEvents events;
  browser.SetEventHandler(&events);
  cancel = VARIANT_FALSE;
  // The recording handler never sets Cancel, so it stays VARIANT_FALSE, and the URL reaches
  // OnNewWindow3 intact.
  EXPECT_TRUE(browser.Raise(273, &params));
  EXPECT_EQ(cancel, VARIANT_FALSE);
  EXPECT_EQ(events.lastNewUrl, L"http://example.invalid/popup");
  browser.SetEventHandler(nullptr);
  SysFreeString(url);
}

}  // namespace WebBrowserTestCases
