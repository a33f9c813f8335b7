// Window objects on real windows: binding at creation (system classes included), teardown
// from either side, Default() and exceptions in handlers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/framework/Framework.h"

namespace {

// Records what the object saw of its window's life.
class CRecorder : public CWnd {
 public:
  std::vector<UINT> messages;
  HWND boundAtPreSubclass = nullptr;
  bool sawCreateBeforeBinding = false;
  int preSubclassCalls = 0;
  DWORD addStyle = 0;         // added in PreCreateWindow
  DWORD addStyleLater = 0;    // added in PreSubclassWindow
  bool refuseCreate = false;  // PreCreateWindow says no
  bool failOnCreate = false;  // OnCreate answers -1
  bool throwOnCreate = false;
  int destroys = 0;
  int ncDestroys = 0;

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override {
    cs.style |= addStyle;
    return refuseCreate ? FALSE : TRUE;
  }
  void PreSubclassWindow() override {
    ++preSubclassCalls;
    boundAtPreSubclass = m_hWnd;
    sawCreateBeforeBinding = !messages.empty();
    if (addStyleLater != 0) ModifyStyle(0, addStyleLater);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int OnCreate(LPCREATESTRUCTW cs) override {
    if (throwOnCreate) throw std::runtime_error("handler fault");
    if (failOnCreate) return -1;
    return CWnd::OnCreate(cs);
  }
  void OnDestroy() override {
    ++destroys;
    CWnd::OnDestroy();
  }
  void OnNcDestroy() override {
    ++ncDestroys;
    CWnd::OnNcDestroy();
  }
  bool Saw(UINT message) const {
    for (UINT seen : messages) {
      if (seen == message) return true;
    }
    return false;
  }
};

// A plain top-level window of the framework to put children in.
class FrameworkWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr));
  }
  void TearDown() override { CWnd::DeleteTempMap(); }
  CWnd m_parent;
};

struct SystemClassCase {
  const wchar_t* className;
  DWORD style;
};

TEST_F(FrameworkWindows, SystemClassesAreBoundBeforeTheirOwnCreation) {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&init);
  const SystemClassCase cases[] = {
      {L"Static", SS_NOTIFY},
      {L"Button", BS_PUSHBUTTON},
      {L"Edit", 0},
      {L"ComboBox", CBS_DROPDOWNLIST},
      {WC_LISTVIEWW, LVS_REPORT},
      {WC_TREEVIEWW, 0},
      {nullptr, 0},  // the framework's own class
  };
  for (const SystemClassCase& c : cases) {
    SCOPED_TRACE(c.className != nullptr ? c.className : L"(framework)");
    CRecorder child;
    child.addStyle = WS_CLIPSIBLINGS;
    ASSERT_TRUE(child.Create(c.className, L"text", c.style | WS_VISIBLE, CRect(0, 0, 100, 20),
                             &m_parent, 7));
    EXPECT_EQ(child.preSubclassCalls, 1);
    EXPECT_EQ(child.boundAtPreSubclass, child.m_hWnd);
    EXPECT_FALSE(child.sawCreateBeforeBinding);
    EXPECT_TRUE(child.Saw(WM_NCCREATE));
    EXPECT_TRUE(child.Saw(WM_CREATE));
    EXPECT_EQ(CWnd::FromHandlePermanent(child.m_hWnd), &child);
    EXPECT_TRUE(child.GetStyle() & WS_CLIPSIBLINGS);
    EXPECT_EQ(child.GetDlgCtrlID(), 7);
  }
}

TEST_F(FrameworkWindows, SystemControlKeepsWorkingThroughTheObject) {
  // The static's own WM_NCCREATE stored the text; the button keeps a style added while bound.
  CRecorder label;
  ASSERT_TRUE(label.Create(L"Static", L"hello", WS_VISIBLE, CRect(0, 0, 80, 20), &m_parent, 1));
  CString text;
  label.GetWindowText(text);
  EXPECT_EQ(text, L"hello");

  CRecorder button;
  button.addStyleLater = BS_OWNERDRAW;
  ASSERT_TRUE(button.Create(L"Button", L"b", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 30, 80, 50),
                            &m_parent, 2));
  EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
}

TEST_F(FrameworkWindows, RefusedCreationLeavesNothingBehind) {
  CRecorder refused;
  refused.refuseCreate = true;
  EXPECT_FALSE(refused.Create(L"Static", L"x", 0, CRect(0, 0, 10, 10), &m_parent, 1));
  EXPECT_EQ(refused.m_hWnd, nullptr);
  EXPECT_EQ(refused.preSubclassCalls, 0);

  for (bool throws : {false, true}) {
    CRecorder failing;
    failing.failOnCreate = !throws;
    failing.throwOnCreate = throws;
    EXPECT_FALSE(failing.Create(L"Static", L"x", 0, CRect(0, 0, 10, 10), &m_parent, 1));
    EXPECT_EQ(failing.m_hWnd, nullptr);
    EXPECT_EQ(failing.ncDestroys, 1);
    EXPECT_EQ(::GetWindow(m_parent.m_hWnd, GW_CHILD), nullptr);
  }

  // The hook is gone and the next creation binds as usual.
  CRecorder next;
  ASSERT_TRUE(next.Create(L"Static", L"x", 0, CRect(0, 0, 10, 10), &m_parent, 1));
  EXPECT_TRUE(next.Saw(WM_NCCREATE));
}

TEST_F(FrameworkWindows, AWindowThatCannotBeMadeLeavesTheReasonAsTheLastError) {
  // The platform's own reason for a class that does not exist.
  SetLastError(ERROR_SUCCESS);
  ASSERT_EQ(nullptr, CreateWindowExW(0, L"OmbraNoSuchClass", L"x", WS_POPUP, 0, 0, 10, 10, nullptr,
                                     nullptr, nullptr, nullptr));
  const DWORD reason = GetLastError();
  ASSERT_NE(static_cast<DWORD>(ERROR_SUCCESS), reason);

  CWnd window;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(
      window.CreateEx(0, L"OmbraNoSuchClass", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(reason, GetLastError());
}

TEST_F(FrameworkWindows, WindowDestroyedBehindTheObjectsBackUnbindsIt) {
  CRecorder child;
  ASSERT_TRUE(child.Create(L"Button", L"b", 0, CRect(0, 0, 10, 10), &m_parent, 1));
  HWND window = child.m_hWnd;
  ASSERT_TRUE(::DestroyWindow(window));
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(child.destroys, 1);
  EXPECT_EQ(child.ncDestroys, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);

  // Usable again; then the parent's destruction takes the child with it.
  ASSERT_TRUE(child.Create(L"Button", L"b", 0, CRect(0, 0, 10, 10), &m_parent, 1));
  ASSERT_TRUE(m_parent.DestroyWindow());
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(m_parent.m_hWnd, nullptr);
  EXPECT_EQ(child.ncDestroys, 2);
}

TEST_F(FrameworkWindows, DeletingABoundObjectDestroysItsWindowWithoutCallingTheDerivedHandlers) {
  auto* child = new CRecorder;
  ASSERT_TRUE(child->Create(L"Edit", L"e", 0, CRect(0, 0, 10, 10), &m_parent, 1));
  HWND window = child->m_hWnd;
  const int destroysBefore = child->destroys;
  delete child;  // ~CRecorder is done before ~CWnd destroys the window
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  EXPECT_EQ(destroysBefore, 0);
}

// Deletes itself on a click, as a host's handler may.
class CSelfDeleting : public CWnd {
 public:
  bool* deleted = nullptr;
  ~CSelfDeleting() override { *deleted = true; }
  void OnLButtonUp(UINT, CPoint) override { delete this; }
};

TEST_F(FrameworkWindows, HandlerMayDeleteItsOwnObject) {
  bool deleted = false;
  auto* child = new CSelfDeleting;
  child->deleted = &deleted;
  ASSERT_TRUE(child->Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 50, 50), &m_parent, 3));
  HWND window = child->m_hWnd;
  ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(::IsWindow(window));
}

// Throws from ordinary handlers; the framework answers 0 and carries on.
class CThrowing : public CWnd {
 public:
  int calls = 0;
  void OnLButtonDown(UINT, CPoint) override {
    ++calls;
    throw std::runtime_error("handler fault");
  }
  BOOL OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) override { throw 42; }
  void PreSubclassWindow() override { throw std::logic_error("pre-subclass fault"); }
};

TEST_F(FrameworkWindows, NoExceptionLeavesTheWindowProcedure) {
  CThrowing child;
  ASSERT_TRUE(child.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 50, 50), &m_parent, 4));
  EXPECT_EQ(CWnd::FromHandlePermanent(child.m_hWnd), &child);  // bound despite the throw
  EXPECT_EQ(::SendMessageW(child.m_hWnd, WM_LBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(::SendMessageW(child.m_hWnd, WM_LBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(child.calls, 2);
  // A throwing child's reflection ends the parent's message too, with 0.
  EXPECT_EQ(::SendMessageW(m_parent.m_hWnd, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED),
                           reinterpret_cast<LPARAM>(child.m_hWnd)),
            0);
  EXPECT_TRUE(::IsWindow(child.m_hWnd));
}

// Turns every typed character into another before the base handling, whose Default() must
// still hand the edit the original message.
class CRewritingEdit : public CEdit {
 public:
  UINT seenByHandler = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CHAR) wParam = L'y';
    return CEdit::WindowProc(message, wParam, lParam);
  }
  void OnChar(UINT character, UINT repeat, UINT flags) override {
    seenByHandler = character;
    CEdit::OnChar(character, repeat, flags);
  }
};

TEST_F(FrameworkWindows, DefaultGivesTheOriginalMessageToTheOriginalProcedure) {
  CRewritingEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 0, 100, 20), &m_parent, 5));
  ::SendMessageW(edit.m_hWnd, WM_CHAR, L'x', 1);
  EXPECT_EQ(edit.seenByHandler, static_cast<UINT>(L'y'));
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, L"x");
  // Outside any message of the window Default() does nothing.
  EXPECT_EQ(edit.Default(), 0);
  EXPECT_EQ(edit.GetCurrentMessage(), nullptr);
}

TEST_F(FrameworkWindows, ForeignWindowsGetTemporaryWrappersThatNeverDestroyThem) {
  HWND foreign = ::CreateWindowExW(0, L"Static", L"f", WS_CHILD, 0, 0, 10, 10, m_parent.m_hWnd,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
  CWnd* wrapper = CWnd::FromHandle(foreign);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->m_hWnd, foreign);
  EXPECT_EQ(CWnd::FromHandle(foreign), wrapper);
  EXPECT_EQ(wrapper->GetParent(), &m_parent);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(::IsWindow(foreign));

  // Unbinding puts the old procedure back: the window lives on without the object.
  CRecorder late;
  ASSERT_TRUE(late.SubclassWindow(foreign));
  EXPECT_EQ(late.preSubclassCalls, 1);
  EXPECT_FALSE(late.SubclassWindow(foreign));
  CRecorder second;
  EXPECT_FALSE(second.SubclassWindow(foreign));  // one object per window
  EXPECT_EQ(late.UnsubclassWindow(), foreign);
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
  ::SetWindowTextW(foreign, L"after");
  wchar_t text[16] = {};
  ::GetWindowTextW(foreign, text, 16);
  EXPECT_STREQ(text, L"after");
  ::DestroyWindow(foreign);
}

}  // namespace

namespace {

// A window object is used only on the thread that owns its window: the test tree checks it.
TEST_F(FrameworkWindows, DestroyingAWindowFromAnotherThreadEndsTheProgram) {
  EXPECT_DEATH(
      {
        std::thread other([this] { m_parent.DestroyWindow(); });
        other.join();
      },
      "called from a thread that does not own the object");
}

}  // namespace
