// CXSuperTooltip: a small plain-text tooltip window. The owner adds tools (a window, a text
// and optionally a client rectangle of it), relays its mouse messages, and the tip shows the
// tool's text near the cursor after the initial delay and hides on a press, a release or when
// the cursor leaves the tool. The kit's other settings (sizes, schemes, hyperlinks) are kept
// for the owner but change nothing of this plain look. Owned by its window object (the list
// view); UI thread only; the window goes with the object.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/Wnd.h"
#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

class SKINWORK_API CXSuperTooltip : public CWnd {
 public:
  // SetDelayTime's kinds, as the common tooltip control numbers them.
  static constexpr DWORD kDelayReshow = 1;
  static constexpr DWORD kDelayAutoPop = 2;
  static constexpr DWORD kDelayInitial = 3;

  CXSuperTooltip();
  ~CXSuperTooltip() override;

  // A hidden top-level popup owned by parent's top-level window.
  BOOL Create(CWnd* parent, BOOL balloon);
  void SetDefaultSizes(BOOL small);
  // Tips also over disabled tools.
  SKINWORK_INLINE void SetIgnoreEnabledState(BOOL ignore) { m_ignoreEnabled = ignore; }
  void SetCallbackHyperlink(HWND window, UINT message, LPARAM param);
  SKINWORK_INLINE void EnableHyperlink(BOOL enable) { m_hyperlinks = enable; }
  SKINWORK_INLINE void SetScreenTipScheme(int scheme) { m_scheme = scheme; }
  // ms; kinds as above (other kinds are kept and unused).
  void SetDelayTime(DWORD kind, int milliseconds);
  int GetDelayTime(DWORD kind) const;

  // A tool: text shown over window, over rect (window client coordinates) or its whole
  // client area when rect is NULL. A second tool of the same window and rectangle replaces it.
  void AddTool(HWND window, const wchar_t* text, const RECT* rect = nullptr);
  void RemoveAllTools();
  // A mouse message of a tool's window, point in screen coordinates in lParam and pt.
  void RelayEvent(const MSG* message);
  // Hides the tip now.
  void Pop();

  // The text shown now, empty while hidden (for the owner and tests).
  SKINWORK_INLINE const std::wstring& GetShownText() const { return m_shownText; }

 protected:
  void OnPaint() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  struct Tool {
    HWND window;
    RECT rect;
    bool wholeClient;
    std::wstring text;
  };
  int FindTool(HWND window, POINT screenPoint) const;
  void Show();

  std::vector<Tool> m_tools;
  int m_pending = -1;  // tool waiting for the initial delay
  int m_shown = -1;    // tool whose tip is shown
  std::wstring m_shownText;
  BOOL m_ignoreEnabled = FALSE;
  BOOL m_hyperlinks = FALSE;
  int m_scheme = 0;
  HWND m_callbackWindow = nullptr;
  UINT m_callbackMessage = 0;
  LPARAM m_callbackParam = 0;
  int m_delays[4] = {0, 5000, 500, 500};  // index = kind; ms
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
