// Benchmark of Skinwork.dll against the bare platform in the same run, blocks interleaved:
// the relayout of a skinned window with 50 docked child windows against 50 bare DeferWindowPos
// calls in one batch, and a full repaint of a skinned window with 50 windowless elements
// against the same 51 GDI+ fills on the same DC. Prints medians and ratios; no pass or fail.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BlockTimer.h"
#include "ui/controls/SkinButton.h"
#include "ui/windows/SkinWindow.h"

using namespace Ombra::Client::UI;
using Ombra::Bench::Median;
using Ombra::Bench::NowUs;
using Ombra::Bench::RunInterleaved;
using Ombra::Bench::Side;

namespace {

constexpr int kElements = 50;
constexpr int kBlocks = 20;
constexpr int kPerBlock = 25;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

class Panel : public CWnd, public CWindowedUI {
 public:
  bool Make(CWnd* parent, UINT id) {
    if (!CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent, id))
      return false;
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

void Report(const Side& side) { std::printf("%-44s %9.1f us per pass\n", side.name, side.median); }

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
      window.GetDockLayout().Dock(static_cast<CWindowedUI*>(panels.back().get()), ModeOf(i), 6, 4,
                                  false);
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

    // Each block times kPerBlock passes and gives the median microseconds of one.
    int flip = 0;
    auto timed = [](const std::function<void()>& pass) {
      std::vector<double> samples;
      for (int i = 0; i < kPerBlock; ++i) {
        const double start = NowUs();
        pass();
        samples.push_back(NowUs() - start);
      }
      return Median(samples);
    };
    Side relayout("relayout of a 50-window dock layout", [&] {
      return timed([&] {
        flip ^= 1;
        window.GetDockLayout().Move(0, 0, kWidth - flip * 40, kHeight - flip * 30);
      });
    });
    Side bareDefer("bare: 50 DeferWindowPos in one batch", [&] {
      return timed([&] {
        flip ^= 1;
        HDWP batch = BeginDeferWindowPos(kElements);
        for (int e = 0; e < kElements && batch; ++e) {
          const RECT& r = rects[flip][e];
          batch =
              DeferWindowPos(batch, panels[e]->m_hWnd, nullptr, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        }
        if (batch) EndDeferWindowPos(batch);
      });
    });
    Side repaint("repaint of 50 windowless elements", [&] {
      return timed([&] {
        SendMessageW(painted, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
      });
    });
    Side bareFill("bare: 51 GDI+ fills on a DIB", [&] {
      return timed([&] {
        {
          Gdiplus::Graphics graphics(dc);
          Gdiplus::SolidBrush background{Gdiplus::Color(0xFFFF0000)};
          graphics.FillRectangle(&background, 0, 0, kWidth, kHeight);
          Gdiplus::SolidBrush fill{Gdiplus::Color(0xFFFF0000)};
          for (const RECT& r : fills) graphics.FillRectangle(&fill, ToGdiplusRect(r));
        }
        GdiFlush();
      });
    });
    RunInterleaved({&relayout, &bareDefer}, kBlocks);
    RunInterleaved({&repaint, &bareFill}, kBlocks);
    std::printf("Skinwork.dll, %d elements, medians of %d interleaved blocks of %d passes\n",
                kElements, kBlocks, kPerBlock);
    for (Side* side : {&bareDefer, &relayout, &bareFill, &repaint}) Report(*side);
    std::printf("ratio relayout_50_vs_defer_window_pos %.2f\n", relayout.median / bareDefer.median);
    std::printf("ratio repaint_50_vs_gdiplus_fills %.2f\n", repaint.median / bareFill.median);

    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    for (auto& button : buttons) painted.GetDockLayout().Undock(button.get(), false);
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
