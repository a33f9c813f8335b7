// Modeless dialogs from an in-memory template and from the resource module, with data
// exchange and control binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/framework/ChildModule.h"
#include "ui/framework/Framework.h"

namespace {

constexpr int kTextId = 100;
constexpr int kCheckId = 101;
constexpr int kNumberId = 102;
// Predefined window-class ordinals for button and edit in a dialog template.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;

// Builds a DLGTEMPLATE with its items, DWORD aligned, in dialog units.
class TemplateBuilder {
 public:
  explicit TemplateBuilder(DWORD style) {
    // No extended style, no items yet, position 0,0 and size 200 by 100 dialog units.
    DLGTEMPLATE header{style, 0, 0, 0, 0, 200, 100};
    Append(&header, sizeof(header));
    Word(0);  // no menu
    Word(0);  // the dialog manager's class
    Text(L"dialog");
  }
  void Item(WORD atom, int id, DWORD style, short y, const wchar_t* text) {
    // Every DLGITEMTEMPLATE must start on a DWORD boundary.
    Align();
    DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, 5, y, 100, 12, static_cast<WORD>(id)};
    Append(&item, sizeof(item));
    Word(0xFFFF);
    // 0xFFFF followed by an atom names the item's class by ordinal instead of by string.
    Word(atom);
    Text(text);
    Word(0);  // no creation data
    // The header is at index 0; it is re-read from data() each time because the vector may have
    // reallocated.
    ++reinterpret_cast<DLGTEMPLATE*>(m_words.data())->cdit;
  }
  // The pointer stays valid only until the next Item call grows the vector.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

 private:
  // Both header structs are 18 bytes, so bytes / 2 loses nothing. The dialog header takes 9 + 2 +
  // 7 words = 18, so the first item needs no pad. That item ends at 18 + 9 + 2 + 1 + 1 = 31 words,
  // so the second item gets one pad word.
  void Append(const void* data, size_t bytes) {
    const WORD* words = static_cast<const WORD*>(data);
    m_words.insert(m_words.end(), words, words + bytes / 2);
  }
  void Word(WORD value) { m_words.push_back(value); }
  void Text(const wchar_t* text) {
    // wchar_t is 16 bits here, so each character fills exactly one WORD.
    for (; *text != 0; ++text) Word(static_cast<WORD>(*text));
    Word(0);
  }
  void Align() {
    if (m_words.size() % 2 != 0) Word(0);
  }
  std::vector<WORD> m_words;  // WORD-sized, so a DWORD boundary is an even index
};

class CBoundEdit : public CEdit {
 public:
  int preSubclassCalls = 0;
  void PreSubclassWindow() override { ++preSubclassCalls; }
};

class CFormDialog : public CDialog {
 public:
  CString text = L"initial";
  int number = 42;
  int check = BST_CHECKED;
  CBoundEdit edit;
  bool sawNcCreate = false;
  int initCalls = 0;
  int missingId = 0;  // a DDX of an item that does not exist, when not 0

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCREATE) sawNcCreate = true;
    return CDialog::WindowProc(message, wParam, lParam);
  }
  BOOL OnInitDialog() override {
    ++initCalls;
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    // Binds the edit wrapper to the item before kTextId's text is exchanged through it.
    DDX_Control(dx, kTextId, edit);
    DDX_Text(dx, kTextId, text);
    DDX_Text(dx, kNumberId, number);
    DDX_Check(dx, kCheckId, check);
    if (missingId != 0) DDX_Text(dx, missingId, text);
  }
};

CString ItemText(CDialog& dialog, int id) {
  CString text;
  // GetDlgItem is used without a null check, so id must name an existing item.
  dialog.GetDlgItem(id)->GetWindowText(text);
  return text;
}

TEST(FrameworkDialog, InMemoryTemplateIsBoundFromCreationAndExchangesData) {
  TemplateBuilder builder(WS_POPUP | WS_CAPTION);
  builder.Item(kEditAtom, kTextId, ES_AUTOHSCROLL, 5, L"");
  builder.Item(kButtonAtom, kCheckId, BS_AUTOCHECKBOX, 20, L"check");
  builder.Item(kEditAtom, kNumberId, ES_AUTOHSCROLL, 35, L"");
  CFormDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(builder.Get()));
  // The dialog wrapper received WM_NCCREATE, so it was attached from the window's first message.
  EXPECT_TRUE(dialog.sawNcCreate);
  EXPECT_EQ(dialog.initCalls, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dialog.m_hWnd, kTextId)), &dialog.edit);
  // Binding subclassed the edit exactly once.
  EXPECT_EQ(dialog.edit.preSubclassCalls, 1);

  // Variables into the controls at WM_INITDIALOG.
  EXPECT_EQ(ItemText(dialog, kTextId), L"initial");
  EXPECT_EQ(ItemText(dialog, kNumberId), L"42");
  EXPECT_EQ(::IsDlgButtonChecked(dialog.m_hWnd, kCheckId), static_cast<UINT>(BST_CHECKED));

  // Controls into the variables.
  ::SetDlgItemTextW(dialog.m_hWnd, kTextId, L"typed");
  ::SetDlgItemTextW(dialog.m_hWnd, kNumberId, L" -17 ");
  ::CheckDlgButton(dialog.m_hWnd, kCheckId, BST_UNCHECKED);
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.text, L"typed");
  EXPECT_EQ(dialog.number, -17);
  EXPECT_EQ(dialog.check, BST_UNCHECKED);

  // Text that is not a whole int fails the pass and keeps the variable.
  for (const wchar_t* bad : {L"12x", L"", L"99999999999", L"--1"}) {
    SCOPED_TRACE(bad);
    ::SetDlgItemTextW(dialog.m_hWnd, kNumberId, bad);
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.number, -17);
  }
  ::SetDlgItemTextW(dialog.m_hWnd, kNumberId, L"5");
  dialog.missingId = 999;
  // An exchange with an item that does not exist fails the whole pass.
  EXPECT_FALSE(dialog.UpdateData(TRUE));

  HWND window = dialog.m_hWnd;
  EXPECT_TRUE(dialog.DestroyWindow());
  EXPECT_FALSE(::IsWindow(window));
  // Destroying the dialog also detached the bound edit wrapper.
  EXPECT_EQ(dialog.edit.m_hWnd, nullptr);
}

TEST(FrameworkDialog, TemplatesComeFromTheResourceModule) {
  CDialog fromExe;
  EXPECT_FALSE(fromExe.Create(kChildDialogId));  // the EXE has no such dialog
  EXPECT_EQ(fromExe.m_hWnd, nullptr);

  // GetModuleHandleW finds only modules that are already loaded, so the child DLL must already be
  // in this process.
  HMODULE child = ::GetModuleHandleW(L"UiFrameworkTestChild.dll");
  ASSERT_NE(child, nullptr);
  SetResourceModule(child);
  CDialog dialog(kChildDialogId);
  // The template is loaded during Create, so resetting the module right after Create does not
  // affect this dialog.
  EXPECT_TRUE(dialog.Create());
  SetResourceModule(nullptr);
  ASSERT_NE(dialog.m_hWnd, nullptr);
  EXPECT_NE(dialog.GetDlgItem(kChildEditId), nullptr);
  // Passing nullptr restores the executable as the resource module.
  EXPECT_EQ(GetResourceModule(), ::GetModuleHandleW(nullptr));
}

}  // namespace
