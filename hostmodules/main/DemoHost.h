// CDemoHost: the start-up object of the demo Main.dll. Run says what it does on the standard
// output (when the process has one) and in the Utility module's log. It first runs the
// hall's message loop until a deferred callback of the Utility module, requested at start,
// arrives; then it runs the parts that the command line names, in this order: "room" (open
// the demo room, play the demo game at a table, close the room), "update" (download and
// install the required demo game), "channel" (two video channels cross-wired in this
// process, fed by a frame writer), "ui" (a skinned window of Skinwork.dll driven by input and
// saved as a PNG), "video" (the capture engine's frames from a frame writer to a remote user
// through a loopback, VideoDemo.h) and "listview" (the room part's tables and players in
// Skinwork's list view, ListViewDemo.h). Each part ends with a line that says whether it
// passed, and the host's last line names its exit code; no part, or an unknown word, runs
// nothing and fails. Made by GetStartUpObject, destroyed by DestroyStartUpObject; main
// thread only.
#pragma once

#include "hostmodules/main/DemoOutput.h"
#include "launcher/StartUpModule.h"
#include "utility/UtilityModule.h"

#include <windows.h>

#include <string>

namespace Ombra {
namespace HostModules {
namespace MainModule {

// Exit codes of Run.
constexpr int kExitOk = 0;
constexpr int kExitNoUtilityModule = 1;   // Utility.dll or one of its exports is missing
constexpr int kExitCallbackTimedOut = 2;  // the deferred callback never came
constexpr int kExitRoomFailed = 3;        // the demo room was not opened, entered or kept
constexpr int kExitGameFailed = 4;        // sitting down, the demo game or leaving the table failed
constexpr int kExitUpdateFailed = 5;      // the required game was not downloaded and installed
constexpr int kExitChannelFailed = 7;  // the video channel's remote picture did not arrive or match
constexpr int kExitUiFailed = 8;  // the skinned window did not react to its input or was not saved
// the capture engine's remote frame did not arrive, could not be taken or did not match
constexpr int kExitVideoFailed = 9;
constexpr int kExitListViewFailed = 10;  // the room's list view was not shown, driven or saved
constexpr int kExitUnknownPart = 11;     // the command line names no part, or one that is not known

// What an exit code of Run means, for the host's last line.
const wchar_t* ExitCodeText(int exitCode);

// Command-line words that choose the demo's parts.
constexpr wchar_t kRoomPartWord[] = L"room";
constexpr wchar_t kUpdatePartWord[] = L"update";
constexpr wchar_t kChannelPartWord[] = L"channel";
constexpr wchar_t kUiPartWord[] = L"ui";
constexpr wchar_t kListViewPartWord[] = L"listview";
constexpr wchar_t kVideoPartWord[] = L"video";

// How long the message loop waits for the deferred callback, in ms: a hang guard (DemoGuardMs).
constexpr UINT kCallbackTimeoutMs = 10000;

class CDemoHost final : public Client::Launcher::IStartUpObject,
                        private Client::Utility::IAsyncCallBackEvent {
 public:
  CDemoHost();
  ~CDemoHost();
  CDemoHost(const CDemoHost&) = delete;
  CDemoHost& operator=(const CDemoHost&) = delete;

  int Run(HINSTANCE instance, const wchar_t* commandLine, int showCommand) override;

 private:
  void OnAsyncCallBack(int value, void* object) override;
  bool BindUtilityModule();
  int RunMessageLoop();
  int RunParts(const wchar_t* commandLine);
  // Says the host's last line, which names the exit code, and returns it.
  int Finish(int exitCode);
  void Say(const std::wstring& text) { m_output.Say(text); }

  CDemoOutput m_output;
  HMODULE m_utility = nullptr;
  Client::Utility::ILogObject* m_log = nullptr;
  Client::Utility::RequestAsyncCallBackFunction m_request = nullptr;
  Client::Utility::RemoveAsyncCallBackEventHandlerFunction m_remove = nullptr;
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
