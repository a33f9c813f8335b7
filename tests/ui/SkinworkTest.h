// Shared pieces of the Skinwork tests: the fixture that starts GDI+ as a host does (the library
// never starts it), a plain host window made by the test itself, a child window with an element
// face, and posting input then dispatching it. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/MessagePump.h"
#include "ui/framework/Wnd.h"
#include "ui/layout/SkinGdiplus.h"
#include "ui/layout/WindowedUI.h"

namespace Ombra {
namespace Client {
namespace UI {
namespace Test {

// Screen place of the test windows: the cursor is moved onto or off them.
constexpr int kScreenX = 100;
constexpr int kScreenY = 100;

class SkinworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override {
    Drain();
    Gdiplus::GdiplusShutdown(m_token);
  }

 public:
  // Dispatches every message already queued for this thread.
  static void Drain() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  static void Post(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    PostMessageW(window, message, wParam, lParam);
    Drain();
  }
  // A mouse message at a client point, posted and dispatched.
  static void PostMouse(HWND window, UINT message, int x, int y, WPARAM keys = 0) {
    Post(window, message, keys, MAKELPARAM(x, y));
  }

 private:
  ULONG_PTR m_token = 0;
};

// The host's own top-level window: a plain framework window that records the commands its
// children send it and that no child took by reflection.
class HostWindow : public CWnd {
 public:
  bool Make(int width = 400, int height = 300) {
    return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kScreenX,
                    kScreenY, width, height, nullptr, nullptr) != FALSE;
  }
  std::vector<UINT> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(HIWORD(wParam));
    return FALSE;
  }
};

// A plain child window with an element face, to be docked.
class Panel : public CWnd, public CWindowedUI {
 public:
  bool Make(CWnd* parent, UINT id) {
    if (!CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent, id))
      return false;
    Attach(m_hWnd);
    return true;
  }
  // Rectangle in the parent's client coordinates.
  RECT Place() { return GetRectangle(); }
};

inline bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Whether window has anything left to paint; clears it.
inline bool TakeUpdate(HWND window, RECT* area = nullptr) {
  RECT r{};
  const bool pending = GetUpdateRect(window, &r, FALSE) != FALSE;
  if (area) *area = r;
  ValidateRect(window, nullptr);
  return pending;
}

}  // namespace Test
}  // namespace UI
}  // namespace Client
}  // namespace Ombra

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
