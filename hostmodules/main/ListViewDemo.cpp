/*
 * Shows the room part's DemoRoomView as a two-level tree in Skinwork.dll's skinned tree list, then
 * proves the list works by selecting a row and saving a picture of it. Run refuses an empty view,
 * starts GDI+ and calls ShowList, which does the rest before GDI+ is shut down. ShowList first
 * draws the scroll bar skin into the program folder. It then makes a frame window with the list
 * inside and adds one CDemoRow per line, kept alive in a local vector while the list holds only
 * their pointers. Last, it clicks the first player row with synthetic mouse messages, prints the
 * list into a bitmap and saves it as listview.png.
 */
#include "hostmodules/main/ListViewDemo.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <vector>

#include "hostmodules/main/DemoPicture.h"
#include "hostmodules/main/ProgramFolder.h"
#include "ui/framework/Wnd.h"
#include "ui/listview/ListViewItemBase.h"
#include "ui/listview/SkinListView.h"
#include "ui/windows/WindowPicture.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

namespace UI = Client::UI;

// The frame window is made 40 pixels wider and 60 taller than this list area.
const int kListWidth = 420;   // list and its scroll bar, pixels
const int kListHeight = 112;  // less than the demo room's rows, so the thumb shows
const int kTableRowHeight = 26;
const int kPlayerRowHeight = 22;
const int kIndent = 18;  // pixels per tree level
const wchar_t kScrollBarPicture[] = L"listview-scrollbar.png";
const wchar_t kScrollBarXml[] = L"listview-scrollbar.xml";
// Row colours (0xAARRGGBB).
const Gdiplus::ARGB kTableBack = 0xFFDDE6F0;
const Gdiplus::ARGB kPlayerBack = 0xFFFFFFFF;
const Gdiplus::ARGB kSelectedBack = 0xFF3A6EA5;
const Gdiplus::ARGB kHoverBack = 0xFFEEF3F8;
const Gdiplus::ARGB kText = 0xFF1A1A1A;
const Gdiplus::ARGB kSelectedText = 0xFFFFFFFF;
const Gdiplus::ARGB kRule = 0xFFC8D0DA;
const Gdiplus::ARGB kMark = 0xFF5A6B7D;

// A row of the demo list: a table (level 0, folds its players) or a player (level 1).
class CDemoRow final : public UI::CSkinListViewItemBase<UI::ISkinListTreeViewItem> {
 public:
  CDemoRow(std::wstring text, int level, bool header)
      : m_text(std::move(text)), m_level(level), m_header(header) {}

  // Table and lobby headers are 26 pixels tall and player rows 22; the click below sums these same
  // heights to find a row's top.
  int GetHeight() override { return m_header ? kTableRowHeight : kPlayerRowHeight; }
  // The background is chosen in this order: selected, then hovered, then header, then plain
  // player. A one-pixel rule is drawn on the row's last line, so consecutive rows look separated.
  void Draw(Gdiplus::Graphics* graphics, int x, int y, int cx, int cy) override {
    Gdiplus::SolidBrush back(Gdiplus::Color(IsSelected() ? kSelectedBack
                                            : m_hover    ? kHoverBack
                                            : m_header   ? kTableBack
                                                         : kPlayerBack));
    graphics->FillRectangle(&back, x, y, cx, cy);
    Gdiplus::Pen rule{Gdiplus::Color(kRule)};
    graphics->DrawLine(&rule, x, y + cy - 1, x + cx, y + cy - 1);
    // Text and mark start 6 pixels in, plus 18 per level; for a player row at x = 0 this gives
    // left = 24.
    const int left = x + 6 + m_level * kIndent;
    if (m_header) {
      // A folding mark: pointing down while the table's players show.
      Gdiplus::SolidBrush mark{Gdiplus::Color(kMark)};
      const int mid = y + cy / 2;
      // Both triangles are about 8 pixels across, centred on the row: open has a flat top at mid-3
      // and a tip at mid+2, pointing down; shut points right.
      Gdiplus::Point open[] = {{left, mid - 3}, {left + 8, mid - 3}, {left + 4, mid + 2}};
      Gdiplus::Point shut[] = {{left + 2, mid - 5}, {left + 7, mid}, {left + 2, mid + 5}};
      graphics->FillPolygon(&mark, m_expanded ? open : shut, 3);
    }
    // The font is made again on every draw; MakeDemoFont gives null when none of its families
    // exists, and the row is then left without text.
    std::unique_ptr<Gdiplus::Font> font =
        MakeDemoFont(m_header ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    if (!font) return;  // no family installed: no text
    Gdiplus::SolidBrush ink(Gdiplus::Color(IsSelected() ? kSelectedText : kText));
    Gdiplus::StringFormat format;
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    // Header text begins 14 pixels to the right so it clears the folding mark; with no wrapping,
    // text too long for the width ends in an ellipsis.
    const Gdiplus::RectF area(
        static_cast<Gdiplus::REAL>(left + (m_header ? 14 : 0)), static_cast<Gdiplus::REAL>(y),
        static_cast<Gdiplus::REAL>(cx - left - 20), static_cast<Gdiplus::REAL>(cy));
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    graphics->DrawString(m_text.c_str(), -1, font.get(), area, &format, &ink);
  }
  void OnMouseLeave() override { m_hover = false; }
  void OnMouseEnter(UINT, CPoint) override { m_hover = true; }
  int GetLevel() override { return m_level; }
  // Only flips m_expanded, which here decides nothing but which mark Draw fills.
  void ToggleExpandState() override { m_expanded = !m_expanded; }

  bool IsHeader() const { return m_header; }

 private:
  std::wstring m_text;
  int m_level;
  bool m_header;
  bool m_hover = false;
  // Rows start expanded, so each header first shows the downward mark.
  bool m_expanded = true;
};

// The scroll bar's skin: each image of each state drawn into one picture, and the resource
// file that names their places.
bool WriteScrollBarSkin(const std::wstring& picturePath, const std::wstring& xmlPath) {
  // Seven image types times four states give 28 images, each named Type_State in the XML, such as
  // BarStick_Pressed.
  const wchar_t* const types[] = {L"MinusArrow", L"PlusArrow", L"BackGround", L"BarMin",
                                  L"BarCenter",  L"BarMax",    L"BarStick"};
  const wchar_t* const states[] = {L"Normal", L"Hove", L"Pressed", L"Disabled"};
  // These heights add up to 57, the picture's height: each type takes one band of rows, and the
  // four states sit side by side, 15 pixels each, for a width of 60.
  const int heights[] = {15, 15, 8, 4, 2, 4, 9};
  const int width = 15;
  Gdiplus::Bitmap picture(width * 4, 57, PixelFormat32bppARGB);
  Gdiplus::Graphics canvas(&picture);
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ScrollBarResource>\n";
  int top = 0;
  for (int t = 0; t < 7; ++t) {
    for (int s = 0; s < 4; ++s) {
      const int x = s * width;
      // Hove gets 0x70, Pressed 0x50, and Normal and Disabled 0x90. The thumb adds 0x18 to green
      // and 0x30 to blue, so 0x90 gives (0x90, 0xA8, 0xC0), and no component exceeds 0xC0.
      const BYTE shade = static_cast<BYTE>(s == 1 ? 0x70 : s == 2 ? 0x50 : 0x90);
      Gdiplus::SolidBrush track(Gdiplus::Color(0xFF, 0xE4, 0xE9, 0xEF));
      Gdiplus::SolidBrush thumb(Gdiplus::Color(0xFF, shade, static_cast<BYTE>(shade + 0x18),
                                               static_cast<BYTE>(shade + 0x30)));
      Gdiplus::SolidBrush arrow(Gdiplus::Color(0xFF, 0x4A, 0x5A, 0x6A));
      switch (t) {
        case 0:
        case 1: {
          canvas.FillRectangle(&track, x, top, width, heights[t]);
          const int mid = top + heights[t] / 2;
          Gdiplus::Point up[] = {{x + 3, mid + 2}, {x + 11, mid + 2}, {x + 7, mid - 3}};
          Gdiplus::Point down[] = {{x + 3, mid - 2}, {x + 11, mid - 2}, {x + 7, mid + 3}};
          // MinusArrow gets the up triangle and PlusArrow the down one; only the Normal state uses
          // the dark arrow brush, and the others use that state's thumb shade.
          canvas.FillPolygon(s == 0 ? &arrow : &thumb, t == 0 ? up : down, 3);
          break;
        }
        case 2:
          canvas.FillRectangle(&track, x, top, width, heights[t]);
          break;
        case 6: {
          // The stick is inset 2 pixels on each side, with light grip lines every 3 pixels from
          // its second row: for its height of 9, at rows 1, 4 and 7.
          canvas.FillRectangle(&thumb, x + 2, top, width - 4, heights[t]);
          Gdiplus::Pen grip(Gdiplus::Color(0xFF, 0xF0, 0xF0, 0xF0));
          for (int line = 1; line < heights[t]; line += 3)
            canvas.DrawLine(&grip, x + 5, top + line, x + 9, top + line);
          break;
        }
        // Covers BarMin, BarCenter and BarMax: the track with the inset thumb over it.
        default:
          canvas.FillRectangle(&track, x, top, width, heights[t]);
          canvas.FillRectangle(&thumb, x + 2, top, width - 4, heights[t]);
          break;
      }
      std::wstring name = std::wstring(types[t]) + L"_" + states[s];
      // The wide name is narrowed char by char, which keeps the text only because every name is
      // ASCII. For example, BarMin_Hove comes out as x 15, y 38 (15+15+8), cx 15, cy 4.
      xml += "  <Rect name=\"" + std::string(name.begin(), name.end()) + "\" x=\"" +
             std::to_string(x) + "\" y=\"" + std::to_string(top) + "\" cx=\"" +
             std::to_string(width) + "\" cy=\"" + std::to_string(heights[t]) + "\"/>\n";
    }
    // top moves on only after all four states of a type are drawn, so each type's band is shared
    // by its states.
    top += heights[t];
  }
  xml += "</ScrollBarResource>\n";
  // The XML is written only after the PNG saved; a failure of either returns false.
  if (!SavePng(&picture, picturePath)) return false;
  HANDLE file = CreateFileW(xmlPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, xml.data(), static_cast<DWORD>(xml.size()), &written, nullptr);
  CloseHandle(file);
  // Succeeds only when every byte of the XML reached the file.
  return ok && written == xml.size();
}

}  // namespace

bool CListViewDemo::Run() {
  // An empty view means the room part never captured a room.
  if (m_view.tables.empty() && m_view.players.empty()) {
    Say(L"no room data to show (the room part runs first)");
    return false;
  }
  // The host starts GDI+ before it makes a skinned window and stops it after the last one.
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    Say(L"GDI+ did not start");
    return false;
  }
  // ShowList destroys both its windows before it returns, so no skinned window outlives the GDI+
  // shutdown.
  const bool shown = ShowList();
  Gdiplus::GdiplusShutdown(token);
  return shown;
}

bool CListViewDemo::ShowList() {
  const std::wstring picture = ProgramPath(kScrollBarPicture);
  const std::wstring xml = ProgramPath(kScrollBarXml);
  // A failed skin is only reported: the list is still made, and LoadScrollBarImage below then
  // decides the "plain" or "skinned" wording.
  if (!WriteScrollBarSkin(picture, xml))
    Say(L"the scroll bar's skin could not be written; it stays plain");

  CWnd frame;
  if (!frame.CreateEx(0, nullptr, L"Ombra demo room", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                      kListWidth + 40, kListHeight + 60, nullptr, nullptr)) {
    Say(WithLastError(L"the window could not be made"));
    return false;
  }
  UI::CSkinListTreeView list;
  const RECT area = {0, 0, kListWidth, kListHeight};
  if (!list.Create(frame.m_hWnd, area, WS_CHILD | WS_VISIBLE)) {
    Say(WithLastError(L"the list view could not be made"));
    frame.DestroyWindow();
    return false;
  }
  const bool skinned = list.LoadScrollBarImage(xml.c_str(), picture.c_str());

  // Tables with their people first, then the players at no table.
  std::vector<std::unique_ptr<CDemoRow>> rows;
  // The custom data is the table's number; rows of players at no table carry 0.
  auto add = [&rows, &list](std::wstring text, int level, bool header, unsigned long data) {
    rows.push_back(std::make_unique<CDemoRow>(std::move(text), level, header));
    rows.back()->SetCustomData(data);
    list.PushBackItem(rows.back().get());
  };
  for (const DemoRoomTable& table : m_view.tables) {
    add(table.text, 0, true, table.number);
    for (const DemoRoomPlayer& player : m_view.players) {
      // A player is put under the table whose number matches their table while they are seated or
      // watching; players at no table follow in their own group.
      if (player.atTable && player.table == table.number) add(player.text, 1, false, table.number);
    }
  }
  std::vector<const DemoRoomPlayer*> lobby;
  for (const DemoRoomPlayer& player : m_view.players) {
    if (!player.atTable) lobby.push_back(&player);
  }
  if (!lobby.empty()) {
    // The header counts them, for example "in the room, at no table (3)"; with nobody outside a
    // table the group is left out.
    add(L"in the room, at no table (" + std::to_wstring(lobby.size()) + L")", 0, true, 0);
    for (const DemoRoomPlayer* player : lobby) add(player->text, 1, false, 0);
  }
  list.RedrawAll();
  Say(L"room " + std::to_wstring(m_view.roomId) + L": " + std::to_wstring(m_view.tables.size()) +
      L" table(s), " + std::to_wstring(m_view.players.size()) + L" player(s) in " +
      std::to_wstring(list.GetItemCount()) + L" rows; scroll bar " +
      (skinned ? L"skinned" : L"plain"));

  // A user's click: the first player row is selected.
  int firstPlayer = -1;
  // The first non-header row, or -1 when the view has tables but no players at all.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i]->IsHeader() && firstPlayer < 0) firstPlayer = static_cast<int>(i);
  }
  auto click = [&list](int index) {
    int y = 0;
    // The row's top is the summed height of the visible rows above it. With a table header above
    // the first player, y = 26 and the click lands at (40, 31).
    for (int i = 0; i < index; ++i) {
      UI::ISkinListViewItem* row = list.GetItem(i);
      if (!row->IsHidden()) y += row->GetHeight();
    }
    // 40 pixels in and 5 below the row's top, so the point is inside the row; the button goes down
    // and up, as a click does.
    const LPARAM at = MAKELPARAM(40, y + 5);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.SendMessage(WM_LBUTTONUP, 0, at);
  };
  if (firstPlayer >= 0) {
    click(firstPlayer);
    Say(std::wstring(L"selected row ") + std::to_wstring(firstPlayer) +
        (rows[firstPlayer]->IsSelected() ? L"" : L" (not selected!)"));
  }
  // Redrawn after the selection, so the printed picture shows the selected row.
  list.RedrawAll();
  list.UpdateWindow();

  UI::CWindowPicture shot;
  bool saved = false;
  if (shot.Print(list.m_hWnd)) {
    // The bitmap is made from the printed picture's bitmap, with no palette.
    Gdiplus::Bitmap bitmap(shot.Bitmap(), nullptr);
    const std::wstring path = ProgramPath(kListViewPng);
    saved = SavePng(&bitmap, path);
    Say(saved ? L"the list as drawn saved as " + std::wstring(kListViewPng)
              : L"the picture could not be saved");
  } else {
    Say(L"the list could not be printed");
  }
  list.DestroyWindow();
  frame.DestroyWindow();
  // True only when the picture saved and the clicked player row really became selected.
  return saved && firstPlayer >= 0 && rows[firstPlayer]->IsSelected();
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
