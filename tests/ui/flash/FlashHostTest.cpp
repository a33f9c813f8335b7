// The Flash host and the ExternalInterface bridge end to end, with the Flash control double
// hosted in real windows under Wine's null display driver.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/flash/FlashControlDouble.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/HostileXml.h"
#include "ui/flash/Flash.h"
#include "ui/flash/FlashExternalInterfaceProxy.h"
#include "utility/XmlConfig.h"

namespace FlashHostTestCases {
using namespace Ombra::Client::UI;

namespace {

// Records the host's listener calls and answers as told.
class CRecordingListener : public IFlashEvent {
 public:
  void OnFlashCall(CFlash*, const wchar_t* request) override { requests.push_back(request); }
  void OnReadyStateChange(CFlash*, long state) override { states.push_back(state); }
  void OnProgress(CFlash*, long percent) override { progress.push_back(percent); }
  void OnFSCommand(CFlash*, const wchar_t* command, const wchar_t* args) override {
    commands.push_back(std::wstring(command) + L"|" + args);
  }
  void OnRightButtonDown(CFlash*, UINT, POINT, bool* callDefault) override {
    seenCallDefault.push_back(*callDefault);
    if (vetoRightButton) *callDefault = false;
  }
  void OnNcHitTest(CFlash*, POINT, bool* callDefault, long* result) override {
    if (hitTestAnswer != 0) {
      *callDefault = false;
      *result = hitTestAnswer;
    }
  }
  void OnEndNestCallback(CFlash* flash) override {
    ++endNests;
    if (nestOnRightButton && flash->IsInCallback()) insideCallback = true;
  }

  std::vector<std::wstring> requests, commands;
  std::vector<long> states, progress;
  std::vector<bool> seenCallDefault;
  bool vetoRightButton = false;
  long hitTestAnswer = 0;
  int endNests = 0;
  bool nestOnRightButton = false;
  bool insideCallback = false;
};

// The host's call handler: adds numbers, and answers other calls with their name.
class CCallHandler : public IFlashCallEvent {
 public:
  CFlashArgument OnExternalCall(CFlash*, const CFlashExternalInterfaceCall& call) override {
    calls.push_back(call.GetFunctionName());
    if (std::wstring(call.GetFunctionName()) == L"add") {
      return CFlashArgument(call.GetArgument(0).m_dValue + call.GetArgument(1).m_dValue);
    }
    return CFlashArgument(call.GetFunctionName());
  }
  void OnInvalidExternalCall(CFlash*, const wchar_t* request) override {
    invalid.push_back(request != nullptr ? request : L"(null)");
  }
  void OnReadyStateChange(CFlash*, long state) override { states.push_back(state); }
  void OnProgress(CFlash*, long) override {}
  void OnFSCommand(CFlash*, const wchar_t*, const wchar_t*) override {}
  void OnRightButtonDown(CFlash*, UINT, POINT, bool* proceed) override {
    if (veto) *proceed = false;
  }
  long OnNcHitTest(CFlash*, POINT, bool*) override { return -2; }
  void OnEndNestCallback(CFlash*) override {}

  std::vector<std::wstring> calls, invalid;
  std::vector<long> states;
  bool veto = false;
};

class FlashHostTest : public ::testing::Test {
 protected:
  FlashHostTest() {
    OleInitialize(nullptr);
    EnableControlContainer();
    m_cookie = RegisterFlashDouble(&script);
    parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                    nullptr, nullptr);
  }
  ~FlashHostTest() override {
    flash.DestroyWindow();
    parent.DestroyWindow();
    RevokeFlashDouble(m_cookie);
  }

  bool CreateFlash() {
    const RECT rect = {0, 0, 200, 150};
    return flash.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, rect, &parent, 7) &&
           flash.GetControlWindow() != nullptr;
  }
  LRESULT ToControl(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(flash.GetControlWindow(), message, wParam, lParam);
  }

  FlashDoubleScript script;
  CWnd parent;
  CFlash flash;

  DWORD m_cookie = 0;
};

}  // namespace

TEST_F(FlashHostTest, ControlLivesFromCreateToDestroy) {
  ASSERT_TRUE(CreateFlash());
  CRecordingListener listener;
  flash.AddEventHandler(&listener);
  HWND control = flash.GetControlWindow();
  EXPECT_EQ(CFlash::FindObject(control), &flash);
  RECT client = {};
  GetClientRect(control, &client);
  EXPECT_EQ(client.right, 200);
  flash.MoveWindow(0, 0, 120, 90);
  GetClientRect(control, &client);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 90);

  flash.LoadMovie(0, L"lobby.swf");
  EXPECT_TRUE(script.Has(L"LoadMovie lobby.swf"));
  EXPECT_EQ(listener.states, (std::vector<long>{0, 4}));
  EXPECT_EQ(listener.progress, std::vector<long>{100});
  FireFSCommand(L"quit", L"now");
  EXPECT_EQ(listener.commands, std::vector<std::wstring>{L"quit|now"});

  flash.DestroyWindow();
  EXPECT_TRUE(script.Has(L"Stop"));
  EXPECT_FALSE(IsWindow(control));
  EXPECT_EQ(CFlash::FindObject(control), nullptr);
  EXPECT_TRUE(CFlash::ms_mapWindow2FlashObject.empty());
}

TEST_F(FlashHostTest, WithoutAControlNothingCallsThroughIt) {
  RevokeFlashDouble(m_cookie);  // nobody serves the control's class now
  CFlash bare;
  const RECT rect = {0, 0, 50, 50};
  ASSERT_TRUE(bare.CreateEx(0, nullptr, L"", WS_CHILD, rect, &parent, 8));
  ASSERT_EQ(bare.GetControlWindow(), nullptr);
  EXPECT_EQ(bare.CallFunction(L"<invoke name=\"f\"/>"), L"<null/>");
  bare.LoadMovie(0, L"x.swf");
  bare.SetReturnValue(L"<null/>");
  bare.MoveWindow(0, 0, 20, 20);
  bare.DestroyWindow();
  EXPECT_EQ(bare.GetLastControlError(), S_OK);
}

TEST_F(FlashHostTest, MapDropsAControlDestroyedBehindTheHostsBack) {
  ASSERT_TRUE(CreateFlash());
  HWND control = flash.GetControlWindow();
  DestroyWindow(control);
  EXPECT_EQ(CFlash::FindObject(control), nullptr);
  EXPECT_TRUE(CFlash::ms_mapWindow2FlashObject.empty());
  // The host goes on without its control.
  EXPECT_EQ(flash.CallFunction(L"<invoke name=\"f\"/>"), L"<null/>");
}

TEST_F(FlashHostTest, ListenersDecideHitTestsAndTheRightButton) {
  ASSERT_TRUE(CreateFlash());
  CRecordingListener first, second;
  flash.AddEventHandler(&first);
  flash.AddEventHandler(&second);
  EXPECT_EQ(ToControl(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);
  second.hitTestAnswer = HTCAPTION;
  EXPECT_EQ(ToControl(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCAPTION);
  second.hitTestAnswer = HTCLIENT;  // 1 lets the control answer itself
  EXPECT_EQ(ToControl(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);

  // The second listener sees the flag as the first left it; a veto keeps the press from the
  // control, not the release.
  first.vetoRightButton = true;
  ToControl(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  ToControl(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(second.seenCallDefault, std::vector<bool>{false});
  EXPECT_FALSE(script.Has(L"rbuttondown"));
  EXPECT_TRUE(script.Has(L"rbuttonup"));
  first.vetoRightButton = false;
  ToControl(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(script.Has(L"rbuttondown"));
}

TEST_F(FlashHostTest, EndOfNestingIsReportedOnceForTheOutermostMessage) {
  ASSERT_TRUE(CreateFlash());
  CRecordingListener listener;
  flash.AddEventHandler(&listener);
  ToControl(WM_USER);  // the control sends itself another message while handling this one
  EXPECT_EQ(listener.endNests, 1);
  EXPECT_FALSE(flash.IsInCallback());
}

TEST_F(FlashHostTest, BridgeAnswersTheMovieAndCallsIt) {
  ASSERT_TRUE(CreateFlash());
  CFlashExternalInterfaceProxy proxy;
  CCallHandler handler;
  proxy.BindFlash(&flash);

  // Without a handler the movie's calls are ignored.
  FireFlashCall(
      L"<invoke name=\"add\" "
      L"returntype=\"xml\"><arguments><number>2</number><number>3</number></arguments></invoke>");
  EXPECT_FALSE(script.Has(L"SetReturnValue <number>5</number>\n"));
  proxy.SetEventHanlder(&handler);
  FireFlashCall(
      L"<invoke name=\"add\" "
      L"returntype=\"xml\"><arguments><number>2</number><number>3</number></arguments></invoke>");
  EXPECT_EQ(script.lastReturnValue, L"<number>5</number>\n");
  FireFlashCall(L"<invoke name=\"\"/>");
  FireFlashCall(L"not xml");
  FireFlashCall(nullptr);
  EXPECT_EQ(handler.invalid.size(), 3u);

  // Arguments end at the first invalid one.
  script.replies[L"score"] = L"<number>42</number>";
  const CFlashArgument result =
      proxy.Call(L"score", CFlashArgument(1L), CFlashArgument(), CFlashArgument(L"lost"));
  EXPECT_EQ(result.GetType(), FlashArgument_Number);
  EXPECT_EQ(result.m_dValue, 42.0);
  EXPECT_TRUE(
      script.Has(L"CallFunction <invoke name=\"score\" returntype=\"xml\"><arguments>"
                 L"<number>1</number></arguments></invoke>"));

  // Fifteen valid arguments all go.
  CFlashArgument n[15];
  for (long i = 0; i < 15; ++i) n[i] = CFlashArgument(i);
  proxy.Call(L"many", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11],
             n[12], n[13], n[14]);
  const std::wstring& many = script.calls.back();
  EXPECT_NE(many.find(L"<number>0</number><number>1</number>"), std::wstring::npos);
  EXPECT_NE(many.find(L"<number>14</number></arguments>"), std::wstring::npos);

  // The movie calls the host back while the host's call waits; both get their own answers.
  script.replies[L"outer"] = L"<string>outer done</string>";
  script.callBackDuringCall = L"<invoke name=\"inner\" returntype=\"xml\"/>";
  const CFlashArgument outer = proxy.Call(L"outer");
  EXPECT_EQ(outer.m_strValue, L"outer done");
  EXPECT_EQ(handler.calls.back(), L"inner");
  EXPECT_EQ(script.lastReturnValue, L"<string>inner</string>\n");

  // A control that fails the call gives an invalid result, not an exception.
  script.failCalls = true;
  EXPECT_FALSE(proxy.Call(L"outer").IsValid());
  script.failCalls = false;
  flash.RemoveEventHandler(&proxy);
}

// A movie's call nested 100,000 levels deep, in each way a scanner reads as shallow, or with
// 20,000 attributes on its invoke element, is an invalid call, not the end of the host's UI
// thread; one with as many attributes as the loader's cap reaches the handler.
TEST_F(FlashHostTest, CallsBeyondTheLoadersLimitsFromTheMovieAreRefused) {
  ASSERT_TRUE(CreateFlash());
  CFlashExternalInterfaceProxy proxy;
  CCallHandler handler;
  proxy.BindFlash(&flash);
  proxy.SetEventHanlder(&handler);
  const auto wide = [](int attributes) {
    // "name" and "returntype", then a0="" a1="" ... up to the count.
    return "<invoke name=\"f\" returntype=\"xml\"" +
           Ombra::TestSupport::ManyAttributes(attributes - 2) + "/>";
  };
  std::vector<std::string> requests = {wide(Ombra::TestSupport::kAttributeFlood)};
  for (const Ombra::TestSupport::DeepXmlShape& shape : Ombra::TestSupport::kDeepXmlShapes) {
    const std::string deep = "<invoke name=\"f\" returntype=\"xml\"><arguments>" +
                             shape.Build(100000) + "</arguments></invoke>";
    // The request is UTF-16: a shape that needs a lone UTF-8 lead byte cannot be written in it.
    if (std::none_of(deep.begin(), deep.end(), [](char c) { return (c & 0x80) != 0; })) {
      requests.push_back(deep);
    }
  }
  size_t refused = 0;
  for (const std::string& request : requests) {
    FireFlashCall(std::wstring(request.begin(), request.end()).c_str());
    EXPECT_EQ(handler.invalid.size(), ++refused) << request.substr(0, 60);
  }
  EXPECT_TRUE(handler.calls.empty());
  const std::string atCap = wide(Ombra::Client::Utility::kMaxXmlAttributes);
  FireFlashCall(std::wstring(atCap.begin(), atCap.end()).c_str());
  EXPECT_EQ(handler.calls, std::vector<std::wstring>{L"f"});
  EXPECT_EQ(handler.invalid.size(), refused);
  flash.RemoveEventHandler(&proxy);
}

// Notes refused calls by their address only, reading none of them.
class CRefusalRecorder : public CCallHandler {
 public:
  void OnInvalidExternalCall(CFlash*, const wchar_t* request) override {
    refused.push_back(request);
  }
  std::vector<const wchar_t*> refused;
};

// A movie's call of more characters than the decoder takes bytes is refused by its length,
// before a character past the cap is read: here the call has no end before the cap and the
// page after its last character may not be touched, so converting or scanning it whole faults.
// One at the cap reaches the handler.
TEST(FlashBridge, ACallOverTheCapIsRefusedByItsLengthUnreadPastIt) {
  using Ombra::Client::Utility::kMaxXmlBytes;
  const std::wstring head = L"<invoke name=\"f\" returntype=\"xml\"><arguments><string>";
  const std::wstring tail = L"</string></arguments></invoke>";
  CFlashExternalInterfaceProxy proxy;
  CRefusalRecorder handler;
  proxy.SetEventHanlder(&handler);

  Ombra::TestSupport::CGuardedMemory over((kMaxXmlBytes + 1) * sizeof(wchar_t));
  ASSERT_TRUE(over.IsReady());
  wchar_t* call = reinterpret_cast<wchar_t*>(over.Data());
  std::fill(std::copy(head.begin(), head.end(), call), call + kMaxXmlBytes + 1, L'x');
  proxy.OnFlashCall(nullptr, call);
  EXPECT_EQ(handler.refused, std::vector<const wchar_t*>{call});

  std::wstring atCap = head;
  atCap.append(kMaxXmlBytes - head.size() - tail.size(), L'x');
  atCap += tail;
  proxy.OnFlashCall(nullptr, atCap.c_str());
  EXPECT_EQ(handler.refused.size(), 1u);
  EXPECT_EQ(handler.calls, std::vector<std::wstring>{L"f"});
}

TEST_F(FlashHostTest, RightButtonGoesToTheMovieThatAskedForItOnly) {
  ASSERT_TRUE(CreateFlash());
  CFlashExternalInterfaceProxy proxy;
  CCallHandler handler;
  proxy.BindFlash(&flash);
  proxy.SetEventHanlder(&handler);
  flash.LoadMovie(0, L"first.swf");
  FireFlashCall(L"<invoke name=\"GiveMeMyMessage\" returntype=\"xml\"/>");
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_FALSE(script.Has(L"SetReturnValue <null />\n"));
  EXPECT_TRUE(script.lastReturnValue.empty());

  ToControl(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(script.Has(L"rbuttondown"));
  EXPECT_EQ(
      script.Count(
          L"CallFunction <invoke name=\"onReflectMessage_RightButtonDown\" returntype=\"xml\" />"),
      1);

  // The next movie has not asked: the control handles the button itself.
  flash.LoadMovie(0, L"second.swf");
  ToControl(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(script.Has(L"rbuttondown"));
  EXPECT_EQ(
      script.Count(
          L"CallFunction <invoke name=\"onReflectMessage_RightButtonDown\" returntype=\"xml\" />"),
      1);

  // A handler's veto keeps the button from both.
  handler.veto = true;
  script.calls.clear();
  ToControl(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(script.calls.empty());
  flash.RemoveEventHandler(&proxy);
}

TEST_F(FlashHostTest, CaptionDragMovesTheParentAndTheMovieSeesNoHalfClick) {
  ASSERT_TRUE(CreateFlash());
  flash.EnableTrackMove(TRUE);
  flash.SetCaptionRect(CRect(0, 0, 200, 30), CRect(150, 0, 200, 30));
  RECT before = {};
  GetWindowRect(parent.m_hWnd, &before);
  POINT grab = {20, 10};
  ClientToScreen(flash.m_hWnd, &grab);
  ASSERT_TRUE(SetCursorPos(grab.x, grab.y));
  // The drag loop reads the queue: a move of (+40, +25), then the release.
  SetCursorPos(grab.x + 40, grab.y + 25);
  PostMessageW(flash.m_hWnd, WM_MOUSEMOVE, 0, 0);
  PostMessageW(flash.m_hWnd, WM_LBUTTONUP, 0, 0);
  SetCursorPos(grab.x, grab.y);
  ToControl(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  RECT after = {};
  GetWindowRect(parent.m_hWnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);  // its own size
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, 25);
  EXPECT_FALSE(script.Has(L"lbuttondown"));
  EXPECT_FALSE(script.Has(L"lbuttonup"));

  // A press in the excluded part reaches the control at once.
  POINT excluded = {160, 10};
  ClientToScreen(flash.m_hWnd, &excluded);
  SetCursorPos(excluded.x, excluded.y);
  ToControl(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 10));
  EXPECT_TRUE(script.Has(L"lbuttondown"));
}

}  // namespace FlashHostTestCases
