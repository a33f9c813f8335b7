// CUiDemo: the skinned-UI part of the demo host. It builds a skinned frame window of
// Skinwork.dll (tabs on top, a tree and a list split by a draggable bar, a row of buttons and a
// status label at the bottom, all in docked layouts), drives it with a few posted input events
// (a tab click, a splitter drag, button, check box and radio clicks), prints the window into a
// bitmap and saves it as a PNG in the program folder. It starts and stops GDI+ around the
// window, as a host must. Made and run on the UI thread.
#pragma once

#include <string>

#include "hostmodules/main/DemoOutput.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

// The picture the UI part writes into the program folder.
constexpr wchar_t kUiDemoPng[] = L"ui-demo.png";

class CUiDemo final {
 public:
  explicit CUiDemo(CDemoOutput& output) : m_output(output) {}
  CUiDemo(const CUiDemo&) = delete;
  CUiDemo& operator=(const CUiDemo&) = delete;

  // True when every input had its effect and the picture was saved.
  bool Run();

 private:
  bool RunWindow();
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: ui: " + text); }

  CDemoOutput& m_output;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
