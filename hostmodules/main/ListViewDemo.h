// CListViewDemo: the list view part of the demo host. It shows the demo room's tables and
// players (as the room part saw them) in Skinwork.dll's owner-drawn tree list inside a window,
// with the image scroll bar skinned from a picture it draws itself, selects a player as a user
// would, then prints the list into a bitmap and saves it as listview.png in the program
// folder. Made and run by the demo host on the UI thread; it starts and stops
// GDI+ around its windows.
#pragma once

#include "hostmodules/main/DemoOutput.h"
#include "hostmodules/main/DemoRoomView.h"

#include <string>

namespace Ombra {
namespace HostModules {
namespace MainModule {

constexpr wchar_t kListViewPng[] = L"listview.png";

class CListViewDemo {
 public:
  CListViewDemo(CDemoOutput& output, const DemoRoomView& view) : m_output(output), m_view(view) {}
  CListViewDemo(const CListViewDemo&) = delete;
  CListViewDemo& operator=(const CListViewDemo&) = delete;

  bool Run();

 private:
  bool ShowList();
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: listview: " + text); }

  CDemoOutput& m_output;
  const DemoRoomView& m_view;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
