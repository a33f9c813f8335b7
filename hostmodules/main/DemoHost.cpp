#include "hostmodules/main/DemoHost.h"

#include <shellapi.h>

#include "hostmodules/main/ChannelDemo.h"
#include "hostmodules/main/ListViewDemo.h"
#include "hostmodules/main/RoomDemo.h"
#include "hostmodules/main/UiDemo.h"
#include "hostmodules/main/UpdateDemo.h"
#include "hostmodules/main/VideoDemo.h"

#include "hostmodules/main/ProgramFolder.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

constexpr UINT_PTR kTimeoutTimerId = 1;

// True when the command line holds word as a word of its own (any case).
bool HasWord(const wchar_t* commandLine, const wchar_t* word) {
  int count = 0;
  wchar_t** words =
      commandLine != nullptr && *commandLine ? CommandLineToArgvW(commandLine, &count) : nullptr;
  bool found = false;
  for (int i = 0; i < count && !found; ++i) found = lstrcmpiW(words[i], word) == 0;
  if (words != nullptr) LocalFree(words);
  return found;
}

}  // namespace

CDemoHost::CDemoHost() = default;

CDemoHost::~CDemoHost() {
  if (m_remove != nullptr) m_remove(this);
  if (m_utility != nullptr) FreeLibrary(m_utility);
}

bool CDemoHost::BindUtilityModule() {
  const Client::Utility::CPath path =
      Client::Utility::GetModuleDirectory().Combine(Client::Utility::kUtilityModuleName);
  m_utility = path.IsEmpty() ? nullptr : LoadLibraryW(path.GetString());
  if (m_utility == nullptr) return false;
  auto getLog = FindExport<Client::Utility::GetLogObjectFunction>(
      m_utility, Client::Utility::kGetLogObjectExport);
  m_log = getLog != nullptr ? getLog() : nullptr;
  m_output.SetLog(m_log);
  m_request = FindExport<Client::Utility::RequestAsyncCallBackFunction>(
      m_utility, Client::Utility::kRequestAsyncCallBackExport);
  m_remove = FindExport<Client::Utility::RemoveAsyncCallBackEventHandlerFunction>(
      m_utility, Client::Utility::kRemoveAsyncCallBackEventHandlerExport);
  return m_log != nullptr && m_request != nullptr && m_remove != nullptr;
}

int CDemoHost::Run(HINSTANCE, const wchar_t* commandLine, int showCommand) {
  const bool bound = BindUtilityModule();
  Say(L"Main.dll: start-up object running; command line \"" +
      std::wstring(commandLine ? commandLine : L"") + L"\", show command " +
      std::to_wstring(showCommand));
  if (!bound) {
    Say(L"Main.dll: Utility.dll or its exports missing in the program folder; stopping");
    return kExitNoUtilityModule;
  }
  Say(L"Main.dll: this line is also in the Utility.dll log");
  if (!m_request(this, 0, nullptr)) {
    Say(L"Main.dll: deferred callback refused; stopping");
    return kExitNoUtilityModule;
  }
  Say(L"Main.dll: deferred callback requested; running the message loop");
  int exitCode = RunMessageLoop();
  Say(L"Main.dll: message loop ended; exit code " + std::to_wstring(exitCode));
  if (exitCode == kExitOk) exitCode = RunParts(commandLine);
  return exitCode;
}

int CDemoHost::RunParts(const wchar_t* commandLine) {
  int exitCode = kExitOk;
  DemoRoomView roomView;  // what the room part saw, for the list view part
  if (HasWord(commandLine, kRoomPartWord)) {
    Say(L"Main.dll: === rooms and the demo game ===");
    CRoomDemo demo(m_output);
    const RoomDemoResult result = demo.Run();
    roomView = demo.View();
    if (result == RoomDemoResult::kRoomFailed) exitCode = kExitRoomFailed;
    if (result == RoomDemoResult::kGameFailed) exitCode = kExitGameFailed;
  }
  if (HasWord(commandLine, kUpdatePartWord)) {
    Say(L"Main.dll: === update of a required game ===");
    if (!CUpdateDemo(m_output).Run() && exitCode == kExitOk) exitCode = kExitUpdateFailed;
  }
  if (HasWord(commandLine, kChannelPartWord)) {
    Say(L"Main.dll: === video channels ===");
    if (!CChannelDemo(m_output).Run() && exitCode == kExitOk) exitCode = kExitChannelFailed;
  }
  if (HasWord(commandLine, kUiPartWord)) {
    Say(L"Main.dll: === skinned window ===");
    if (!CUiDemo(m_output).Run() && exitCode == kExitOk) exitCode = kExitUiFailed;
  }
  if (HasWord(commandLine, kVideoPartWord)) {
    Say(L"Main.dll: === video capture engine ===");
    if (!CVideoDemo(m_output).Run() && exitCode == kExitOk) exitCode = kExitVideoFailed;
  }
  if (HasWord(commandLine, kListViewPartWord)) {
    Say(L"Main.dll: === the room in a list view ===");
    if (!CListViewDemo(m_output, roomView).Run() && exitCode == kExitOk)
      exitCode = kExitListViewFailed;
  }
  Say(L"Main.dll: demo finished; exit code " + std::to_wstring(exitCode));
  return exitCode;
}

void CDemoHost::OnAsyncCallBack(int, void*) {
  Say(L"Main.dll: deferred callback arrived on the UI thread");
  PostQuitMessage(kExitOk);
}

int CDemoHost::RunMessageLoop() {
  const UINT_PTR timer = SetTimer(nullptr, kTimeoutTimerId, kCallbackTimeoutMs, nullptr);
  MSG message;
  int exitCode = kExitCallbackTimedOut;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
      Say(L"Main.dll: no deferred callback in time");
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (message.message == WM_QUIT) exitCode = static_cast<int>(message.wParam);
  KillTimer(nullptr, timer);
  return exitCode;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
