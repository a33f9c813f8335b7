// Benchmark of Skinwork.dll against the bare platform in the same run, blocks interleaved:
// the relayout of a skinned window with 50 docked child windows against 50 bare DeferWindowPos
// calls in one batch, and a full repaint of a skinned window with 50 windowless elements
// against the same 51 GDI+ fills on the same kind of DC. Prints medians; no pass or fail.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "ui/controls/SkinButton.h"
#include "ui/windows/SkinWindow.h"

using namespace Ombra::Client::UI;
using Ombra::Bench::NowUs;
using Ombra::Bench::Percentile;

namespace {

constexpr int kElements = 50;
constexpr int kBlocks = 20;
constexpr int kPerBlock = 25;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

class Panel : public CWnd, public CWindowedUI {
 public:
  bool Make(CWnd* parent, UINT id) {
    if (!CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent, id)) return false;
    Attach(m_hWnd);
    return true;
  }
};

// The docking pattern of element i: small strips around the edges, the last one the fill.
enmDockMode ModeOf(int i) {
  if (i == kElements - 1) return enmDockFill;
  static const enmDockMode modes[] = {enmDockLeft, enmDockTop, enmDockRight, enmDockBottom};
  return modes[i % 4];
}

void Report(const char* name, const std::vector<double>& samples, double bare) {
  const double p50 = Percentile(samples, 0.5);
  std::printf("%-44s p50 %9.1f us   p99 %9.1f us", name, p50, Percentile(samples, 0.99));
  if (bare > 0) std::printf("   x%.2f of bare", p50 / bare);
  std::printf("\n");
}

}  // namespace

int main() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  {
    // Relayout: a skinned window whose dock layout holds 50 child windows.
    CSkinWindow window;
    window.Create(nullptr, RECT{0, 0, kWidth, kHeight}, WS_POPUP | WS_VISIBLE);
    std::vector<std::unique_ptr<Panel>> panels;
    for (int i = 0; i < kElements; ++i) {
      panels.emplace_back(new Panel);
      panels.back()->Make(&window, 100 + i);
      window.GetDockLayout().Dock(static_cast<CWindowedUI*>(panels.back().get()), ModeOf(i), 6, 4, false);
    }
    // The rectangles the layout gives at both sizes, for the bare batch.
    std::vector<RECT> rects[2];
    for (int size = 0; size < 2; ++size) {
      window.GetDockLayout().Move(0, 0, kWidth - size * 40, kHeight - size * 30);
      for (auto& panel : panels) rects[size].push_back(panel->GetRectangle());
    }

    // Repaint: a second skinned window with 50 windowless elements, printed into a DIB.
    CSkinWindow painted;
    painted.Create(nullptr, RECT{0, 0, kWidth, kHeight}, WS_POPUP | WS_VISIBLE);
    std::vector<std::unique_ptr<CTransparentButton>> buttons;
    for (int i = 0; i < kElements; ++i) {
      buttons.emplace_back(new CTransparentButton);
      painted.GetDockLayout().Dock(buttons.back().get(), ModeOf(i), 6, 4, false);
    }
    painted.GetDockLayout().Move(0, 0, kWidth, kHeight);
    std::vector<RECT> fills;
    for (auto& button : buttons) fills.push_back(button->GetRectangle());
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);

    std::vector<double> relayout, bareDefer, repaint, bareFill;
    int flip = 0;
    for (int block = 0; block < kBlocks; ++block) {
      for (int i = 0; i < kPerBlock; ++i, flip ^= 1) {
        const double start = NowUs();
        window.GetDockLayout().Move(0, 0, kWidth - flip * 40, kHeight - flip * 30);
        relayout.push_back(NowUs() - start);
      }
      for (int i = 0; i < kPerBlock; ++i, flip ^= 1) {
        const double start = NowUs();
        HDWP batch = BeginDeferWindowPos(kElements);
        for (int e = 0; e < kElements && batch; ++e) {
          const RECT& r = rects[flip][e];
          batch = DeferWindowPos(batch, panels[e]->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        }
        if (batch) EndDeferWindowPos(batch);
        bareDefer.push_back(NowUs() - start);
      }
      for (int i = 0; i < kPerBlock; ++i) {
        const double start = NowUs();
        SendMessageW(painted, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
        repaint.push_back(NowUs() - start);
      }
      for (int i = 0; i < kPerBlock; ++i) {
        const double start = NowUs();
        {
          Gdiplus::Graphics graphics(dc);
          Gdiplus::SolidBrush background{Gdiplus::Color(0xFFFF0000)};
          graphics.FillRectangle(&background, 0, 0, kWidth, kHeight);
          Gdiplus::SolidBrush fill{Gdiplus::Color(0xFFFF0000)};
          for (const RECT& r : fills) graphics.FillRectangle(&fill, ToGdiplusRect(r));
        }
        GdiFlush();
        bareFill.push_back(NowUs() - start);
      }
    }
    std::printf("Skinwork.dll, %d elements, %d interleaved blocks of %d\n", kElements, kBlocks, kPerBlock);
    Report("bare: 50 DeferWindowPos in one batch", bareDefer, 0);
    Report("relayout of a 50-window dock layout", relayout, Percentile(bareDefer, 0.5));
    Report("bare: 51 GDI+ fills on a DIB", bareFill, 0);
    Report("repaint of 50 windowless elements", repaint, Percentile(bareFill, 0.5));

    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    for (auto& button : buttons) painted.GetDockLayout().Undock(button.get(), false);
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
