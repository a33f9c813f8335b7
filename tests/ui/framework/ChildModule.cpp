// The test child module's button: reflected clicks and owner-draw paints, counted.
#define UIFRAMEWORK_TEST_CHILD_BUILD
#include "tests/ui/framework/ChildModule.h"

namespace {

class CChildButton : public CButton, public IChildButton {
 public:
  CButton* Button() override { return this; }
  int Clicks() override { return m_clicks; }
  int Draws() override { return m_draws; }
  void TakeClicks(bool take) override { m_take = take; }
  void Release() override { delete this; }

  BOOL OnReflectCommand(UINT code) override {
    if (code != BN_CLICKED) return FALSE;
    ++m_clicks;
    // Counts every BN_CLICKED, but reports it handled only while m_take is set; TakeClicks(false)
    // returns FALSE so the click is left unhandled here.
    return m_take ? TRUE : FALSE;
  }
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    // Counts only paints of this button's own window; a null struct or one for another item is
    // ignored.
    if (item != nullptr && item->hwndItem == m_hWnd) ++m_draws;
  }

 private:
  int m_clicks = 0;
  int m_draws = 0;
  bool m_take = true;
};

}  // namespace

// The caller frees the object with Release, so its delete runs in the same module as this new.
IChildButton* CreateChildButton() { return new CChildButton; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
