// Times one scroll step of the owner-drawn list view with N rows of 20 pixels (argument; 1,000
// by default) in a 400-pixel list: the step lays every row out again and draws the visible
// ones into the list's bitmap and onto the window. The floor draws only the same visible rows
// into a bitmap of the same size. Blocks alternate after a warm-up; medians are printed as
// "name value" lines, and the ratio is the median of the rounds' ratios with its quartiles.
//   listview_scroll_bench.exe [rows]
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BlockTimer.h"
#include "ui/listview/ListViewItemBase.h"
#include "ui/listview/SkinListView.h"

using namespace Ombra::Client::UI;
using Ombra::Bench::BlockRatios;
using Ombra::Bench::NowUs;
using Ombra::Bench::RatiosByRound;
using Ombra::Bench::RunInterleaved;
using Ombra::Bench::Side;

namespace {

const int kRowHeight = 20;
const int kListWidth = 315;  // 300 pixels of rows and the 15-pixel scroll bar
const int kListHeight = 400;
const int kStepsPerBlock = 50;
const int kRounds = 31;

class CBenchRow final : public CSkinListViewItemBase<ISkinListViewItem> {
 public:
  explicit CBenchRow(Gdiplus::ARGB colour) : m_brush(Gdiplus::Color(colour)) {}
  int GetHeight() override { return kRowHeight; }
  void Draw(Gdiplus::Graphics* graphics, int x, int y, int cx, int cy) override {
    graphics->FillRectangle(&m_brush, x + 2, y + 1, cx - 4, cy - 2);
  }

 private:
  Gdiplus::SolidBrush m_brush;
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  {
    CWnd host;
    host.CreateEx(0, nullptr, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 500, nullptr,
                  nullptr);
    CSkinListView list;
    const RECT rect = {0, 0, kListWidth, kListHeight};
    list.Create(host.m_hWnd, rect, WS_CHILD | WS_VISIBLE);
    std::vector<std::unique_ptr<CBenchRow>> rows;
    for (int i = 0; i < count; ++i) {
      rows.push_back(std::make_unique<CBenchRow>(i % 2 ? 0xFFE0E8F0 : 0xFFF8F8F8));
      list.PushBackItem(rows.back().get());
    }
    list.RedrawAll();
    const int visible = kListHeight / kRowHeight + 1;
    const int largest = count * kRowHeight - kListHeight;
    int offset = 0;

    Side scroll("scroll_step", [&] {
      const double start = NowUs();
      for (int i = 0; i < kStepsPerBlock; ++i) {
        offset = (offset + 7 * kRowHeight + 3) % (largest > 0 ? largest : 1);
        list.ScrollTo(0, offset);
      }
      return (NowUs() - start) / kStepsPerBlock;
    });
    Gdiplus::Bitmap buffer(kListWidth - 15, kListHeight, PixelFormat32bppRGB);
    Gdiplus::SolidBrush background(Gdiplus::Color(0xFFA9A9A9));
    HDC windowDc = GetDC(list.m_hWnd);
    Side floor("visible_rows_only", [&] {
      const double start = NowUs();
      for (int i = 0; i < kStepsPerBlock; ++i) {
        offset = (offset + 7 * kRowHeight + 3) % (largest > 0 ? largest : 1);
        {
          Gdiplus::Graphics canvas(&buffer);
          canvas.FillRectangle(&background, 0, 0, kListWidth - 15, kListHeight);
          const int first = offset / kRowHeight;
          for (int r = 0; r < visible && first + r < count; ++r) {
            rows[static_cast<size_t>(first + r)]->Draw(
                &canvas, 0, (first + r) * kRowHeight - offset, kListWidth - 15, kRowHeight);
          }
        }
        Gdiplus::Graphics window(windowDc);
        window.DrawImage(&buffer, 0, 0, 0, 0, kListWidth - 15, kListHeight, Gdiplus::UnitPixel);
      }
      return (NowUs() - start) / kStepsPerBlock;
    });
    RunInterleaved({&scroll, &floor}, kRounds);
    ReleaseDC(list.m_hWnd, windowDc);
    std::printf(
        "listview_rows %d\nlistview_scroll_step_us %.1f\nlistview_visible_rows_only_us %.1f\n",
        count, scroll.median, floor.median);
    // Round by round: both sides of a round met the same state of the machine.
    const BlockRatios ratio = RatiosByRound(scroll, floor);
    std::printf("listview_%d_ratio_q1 %.3f\nlistview_%d_ratio_q3 %.3f\n", count, ratio.low, count,
                ratio.high);
    std::printf("ratio listview_%d_scroll_vs_visible_rows %.2f\n", count, ratio.median);
    list.DestroyWindow();
    host.DestroyWindow();
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
