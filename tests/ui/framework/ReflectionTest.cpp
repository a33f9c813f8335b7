// Reflection: a parent window built here (the host) hands control notifications first to
// the child's own object, also when that object was made in another module (the child DLL,
// standing for Skinwork.dll): one handle map for the process.
#include <gtest/gtest.h>

#include "tests/ui/framework/ChildModule.h"
#include "ui/framework/Framework.h"

namespace {

// These counters show what reached the parent's own handlers. A count that stays 0 means the
// child's object took the notification first.
class CHostParent : public CWnd {
 public:
  int commands = 0;
  int notifies = 0;
  int drawItems = 0;
  int measureItems = 0;
  void OnMeasureItem(int, MEASUREITEMSTRUCT*) override { ++measureItems; }
  // TRUE reports the command as handled.
  BOOL OnCommand(WPARAM, LPARAM) override {
    ++commands;
    return TRUE;
  }
  // FALSE lets default processing go on. The counter sees every WM_NOTIFY that reaches the parent.
  BOOL OnNotify(WPARAM, LPARAM, LRESULT*) override {
    ++notifies;
    return FALSE;
  }
  void OnDrawItem(int, DRAWITEMSTRUCT*) override { ++drawItems; }
};

class CSelectionTree : public CTreeCtrl {
 public:
  int selectionChanges = 0;
  // Only a reflected TVN_SELCHANGEDW is taken. Every other code returns FALSE and goes on to the
  // parent.
  BOOL OnReflectNotify(NMHDR* header, LRESULT* result) override {
    if (header->code != TVN_SELCHANGEDW) return FALSE;
    ++selectionChanges;
    *result = 0;
    return TRUE;
  }
};

// Measures its own items; asked while its window is still being created.
class CMeasuredCombo : public CComboBox {
 public:
  static constexpr UINT kItemHeight = 30;
  int measured = 0;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_MEASUREITEM) return CComboBox::OnChildNotify(message, wParam, lParam, result);
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // itemID -1 asks for the selection field's height, which is left alone. Only list items get
    // 30.
    if (item->itemID != static_cast<UINT>(-1)) item->itemHeight = kItemHeight;
    ++measured;
    *result = TRUE;
    return TRUE;
  }
};

class CColouredLabel : public CWnd {
 public:
  // This is a stock brush, so it needs no deletion.
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    // Only WM_CTLCOLORSTATIC is answered, with the brush as the LRESULT.
    if (message != WM_CTLCOLORSTATIC) return FALSE;
    *result = reinterpret_cast<LRESULT>(brush);
    return TRUE;
  }
};

class FrameworkReflection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                  200, nullptr, nullptr));
    // The child's object is made in the other module. TearDown releases it before destroying the
    // parent.
    m_child = CreateChildButton();
  }
  void TearDown() override {
    m_child->Release();
    m_parent.DestroyWindow();
  }
  CHostParent m_parent;
  IChildButton* m_child = nullptr;
};

TEST_F(FrameworkReflection, ClickOfAnotherModulesButtonReachesItsObjectFirst) {
  ASSERT_TRUE(m_child->Button()->Create(L"ok", BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 10, 90, 40),
                                        &m_parent, 11));
  // The first click is taken by the child's object, so the parent's OnCommand does not run.
  m_child->Button()->SendMessage(BM_CLICK);
  EXPECT_EQ(m_child->Clicks(), 1);
  EXPECT_EQ(m_parent.commands, 0);

  m_child->TakeClicks(false);  // declined: the parent's handler runs as well
  m_child->Button()->SendMessage(BM_CLICK);
  EXPECT_EQ(m_child->Clicks(), 2);
  EXPECT_EQ(m_parent.commands, 1);
}

// RDW_UPDATENOW paints synchronously, so WM_DRAWITEM has been dispatched before the checks.
TEST_F(FrameworkReflection, OwnerDrawPaintGoesToTheButtonsDrawItem) {
  ASSERT_TRUE(m_child->Button()->Create(L"ok", BS_OWNERDRAW | WS_VISIBLE, CRect(10, 10, 90, 40),
                                        &m_parent, 12));
  ::RedrawWindow(m_child->Button()->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(m_child->Draws(), 1);
  EXPECT_EQ(m_parent.drawItems, 0);
}

TEST_F(FrameworkReflection, TreeSelectionNotifiesTheTreeObject) {
  CSelectionTree tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASLINES, CRect(0, 50, 200, 150), &m_parent, 13));
  HTREEITEM first = tree.InsertItem(L"first");
  HTREEITEM second = tree.InsertItem(L"second");
  ASSERT_NE(first, nullptr);
  // Selecting the second item yields exactly one TVN_SELCHANGED, handled by the tree object.
  tree.Select(second, TVGN_CARET);
  EXPECT_EQ(tree.selectionChanges, 1);
  EXPECT_EQ(tree.GetItemText(second), L"second");
  // Notifications the tree declines (TVN_SELCHANGING ...) still reach the parent.
  EXPECT_GE(m_parent.notifies, 1);
}

TEST_F(FrameworkReflection, OwnerDrawnComboMeasuresItsItemsDuringItsOwnCreation) {
  CMeasuredCombo combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(0, 0, 100, 200), &m_parent, 16));
  EXPECT_GE(combo.measured, 1);
  EXPECT_EQ(m_parent.measureItems, 0);
  // CB_GETITEMHEIGHT with index 0 reports the list item height. It equals 30 only if the reflected
  // measurement set it.
  EXPECT_EQ(combo.SendMessage(CB_GETITEMHEIGHT, 0),
            static_cast<LRESULT>(CMeasuredCombo::kItemHeight));
}

TEST_F(FrameworkReflection, ColourOfAStaticComesFromItsObject) {
  CColouredLabel label;
  ASSERT_TRUE(label.Create(L"Static", L"label", WS_VISIBLE, CRect(0, 0, 50, 20), &m_parent, 14));
  HDC dc = label.GetDC();
  // The message is sent straight to the parent with the label's handle as lParam. The parent hands
  // it to the label's object, whose brush comes back.
  LRESULT brush = m_parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(label.m_hWnd));
  label.ReleaseDC(dc);
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(label.brush));
}

TEST_F(FrameworkReflection, ForeignChildsCommandGoesToTheParent) {
  // A raw CreateWindowExW window has no framework object, so nothing takes its BN_CLICKED and the
  // parent's OnCommand counts it.
  HWND foreign = ::CreateWindowExW(0, L"Button", L"f", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20,
                                   m_parent.m_hWnd, reinterpret_cast<HMENU>(15), nullptr, nullptr);
  ASSERT_NE(foreign, nullptr);
  ::SendMessageW(foreign, BM_CLICK, 0, 0);
  EXPECT_EQ(m_parent.commands, 1);
}

}  // namespace
