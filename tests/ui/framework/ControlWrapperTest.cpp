// The control wrappers over real controls: texts longer than the first buffer, image lists
// handed back as the caller's own objects, and typed wrappers of foreign windows.
#include <gtest/gtest.h>

#include <string>

#include "ui/framework/Framework.h"

namespace {

class FrameworkControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"controls", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr));
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    // Clears the temporary wrappers made by FromHandle so none carry over into the next test.
    CWnd::DeleteTempMap();
  }
  CWnd m_parent;
};

TEST_F(FrameworkControls, LongItemTextsComeBackWhole) {
  // Every text is compared whole, so any truncation fails the test.
  const std::wstring longText(700, L'w');
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 0, 200, 200), &m_parent, 1));
  HTREEITEM item = tree.InsertItem(longText.c_str());
  EXPECT_EQ(tree.GetItemText(item).Str(), longText);
  EXPECT_TRUE(tree.SetItemData(item, 1234));
  EXPECT_EQ(tree.GetItemData(item), 1234u);

  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), &m_parent, 2));
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<LPWSTR>(L"name");
  column.cx = 50 + 15;
  ASSERT_EQ(list.InsertColumn(0, &column), 0);
  LVITEMW row{};
  row.mask = LVIF_TEXT;
  row.pszText = const_cast<LPWSTR>(longText.c_str());
  ASSERT_EQ(list.InsertItem(&row), 0);
  EXPECT_EQ(list.GetItemText(0, 0).Str(), longText);
  EXPECT_GT(list.GetStringWidth(L"name"), 0);

  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 100, 200), &m_parent, 3));
  ASSERT_EQ(combo.AddString(longText.c_str()), 0);
  CString text;
  combo.GetLBText(0, text);
  EXPECT_EQ(text.Str(), longText);
  // Only index 0 exists, so index 5 fails, and the earlier long value in text is replaced by an
  // empty string.
  combo.GetLBText(5, text);
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(FrameworkControls, ImageListsComeBackAsTheCallersObjects) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 0, 100, 100), &m_parent, 1));
  CImageList first, second;
  ASSERT_TRUE(first.Create(16, 16, ILC_COLOR32, 1, 1));
  ASSERT_TRUE(second.Create(16, 16, ILC_COLOR32, 1, 1));
  // Each call returns the previously set list as the caller's own object: first null, then &first,
  // then &second.
  EXPECT_EQ(tree.SetImageList(&first, TVSIL_NORMAL), nullptr);
  EXPECT_EQ(tree.SetImageList(&second, TVSIL_NORMAL), &first);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &second);
  EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), &second);

  // A list the framework does not hold gets a wrapper that leaves it alone.
  HIMAGELIST foreign = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  // A list with no wrapper gets a temporary one.
  CImageList* wrapper = CImageList::FromHandle(foreign);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->m_hImageList, foreign);
  CWnd::DeleteTempMap();
  // Dropping the temporary wrapper left the list alive; its count is 0 because no image was ever
  // added.
  EXPECT_EQ(ImageList_GetImageCount(foreign), 0);  // still a live list
  EXPECT_TRUE(ImageList_Destroy(foreign));
}

TEST_F(FrameworkControls, EditWrappersAreTypedAndBoundOnesAreFoundAgain) {
  CEdit bound;
  ASSERT_TRUE(bound.Create(WS_VISIBLE, CRect(0, 0, 100, 20), &m_parent, 1));
  // A window bound to a wrapper is found as that same object.
  EXPECT_EQ(CEdit::FromHandle(bound.m_hWnd), &bound);

  HWND foreign = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 30, 100, 20, m_parent.m_hWnd,
                                   nullptr, nullptr, nullptr);
  CWnd* plain = CWnd::FromHandle(foreign);
  // An unbound edit gets a temporary typed wrapper, and asking again returns the same one.
  CEdit* edit = CEdit::FromHandle(foreign);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->m_hWnd, foreign);
  EXPECT_EQ(CEdit::FromHandle(foreign), edit);
  // Only the handles are compared, not whether the plain and typed wrappers are the same object.
  EXPECT_EQ(CWnd::FromHandle(foreign)->m_hWnd, plain->m_hWnd);
  // The new edit is empty, so replacing its empty selection makes the whole text "typed".
  edit->ReplaceSel(L"typed");
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, L"typed");
}

}  // namespace
