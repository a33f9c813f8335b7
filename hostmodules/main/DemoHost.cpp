/*
 * Binds Utility.dll, requests a deferred callback, and runs the message loop under a timer until
 * that callback posts the quit message. Only then does it run the parts named on the command line.
 * Every word is checked first. The parts then run in a fixed order and the first failure's exit
 * code is kept. Finish says the last line. The destructor unregisters the callback handler before
 * unloading the module.
 */
#include "hostmodules/main/DemoHost.h"

#include <shellapi.h>

#include <vector>

#include "hostmodules/main/ChannelDemo.h"
#include "hostmodules/main/ListViewDemo.h"
#include "hostmodules/main/MessagePump.h"
#include "hostmodules/main/RoomDemo.h"
#include "hostmodules/main/UiDemo.h"
#include "hostmodules/main/UpdateDemo.h"
#include "hostmodules/main/VideoDemo.h"

#include "hostmodules/main/ProgramFolder.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

// With no window, SetTimer ignores this id and returns its own, so the loop compares against the
// returned value.
constexpr UINT_PTR kTimeoutTimerId = 1;

// The parts in the order they run.
constexpr const wchar_t* kPartsInOrder[] = {kRoomPartWord, kUpdatePartWord, kChannelPartWord,
                                            kUiPartWord,   kVideoPartWord,  kListViewPartWord};

// The match ignores case, so "ROOM" is accepted.
bool IsKnownPart(const std::wstring& word) {
  for (const wchar_t* part : kPartsInOrder)
    if (lstrcmpiW(word.c_str(), part) == 0) return true;
  return false;
}

// The launcher's own option ("-d<module>") names the start-up module, not a part.
bool IsLauncherOption(const std::wstring& word) {
  // "-dMain" is skipped. A bare "-d" is not skipped, so it becomes a part word and fails as
  // unknown.
  return word.size() > 2 && word[0] == L'-' && (word[1] == L'd' || word[1] == L'D');
}

// The words of the command line, but the launcher's option.
std::vector<std::wstring> PartWords(const wchar_t* commandLine) {
  std::vector<std::wstring> result;
  int count = 0;
  // A null or empty command line skips CommandLineToArgvW, which would otherwise return the
  // program's path as a word. The count stays 0.
  wchar_t** words =
      commandLine != nullptr && *commandLine ? CommandLineToArgvW(commandLine, &count) : nullptr;
  for (int i = 0; i < count; ++i)
    if (!IsLauncherOption(words[i])) result.push_back(words[i]);
  if (words != nullptr) LocalFree(words);
  return result;
}

// A part named twice still runs once, because each part is only looked up here.
bool HasPart(const std::vector<std::wstring>& words, const wchar_t* part) {
  for (const std::wstring& word : words)
    if (lstrcmpiW(word.c_str(), part) == 0) return true;
  return false;
}

std::wstring KnownPartsText() {
  std::wstring text;
  // This gives "room update channel ui video listview".
  for (const wchar_t* part : kPartsInOrder) text += std::wstring(text.empty() ? L"" : L" ") + part;
  return text;
}

}  // namespace

const wchar_t* ExitCodeText(int exitCode) {
  switch (exitCode) {
    case kExitOk:
      return L"every part passed";
    case kExitNoUtilityModule:
      return L"Utility.dll or one of its exports is missing";
    case kExitCallbackTimedOut:
      return L"the deferred callback never came";
    case kExitRoomFailed:
      return L"the demo room was not opened, entered or kept";
    case kExitGameFailed:
      return L"sitting down, the demo game or leaving the table failed";
    case kExitUpdateFailed:
      return L"the required game was not downloaded and installed";
    case kExitChannelFailed:
      return L"the video channel's remote picture did not arrive or match";
    case kExitUiFailed:
      return L"the skinned window did not react to its input or was not saved";
    case kExitVideoFailed:
      return L"the capture engine's remote frame did not arrive, could not be taken or did not "
             L"match";
    case kExitListViewFailed:
      return L"the room's list view was not shown, driven or saved";
    case kExitUnknownPart:
      return L"no part, or an unknown part, was named";
    default:
      return L"unknown exit code";
  }
}

CDemoHost::CDemoHost() = default;

CDemoHost::~CDemoHost() {
  // The handler is removed before the module is freed, so Utility.dll holds no pointer to this
  // object once it goes. After a failed bind, m_remove may be null.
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
  // The log is set even when it is null; Say then writes only to the standard output.
  m_output.SetLog(m_log);
  m_request = FindExport<Client::Utility::RequestAsyncCallBackFunction>(
      m_utility, Client::Utility::kRequestAsyncCallBackExport);
  m_remove = FindExport<Client::Utility::RemoveAsyncCallBackEventHandlerFunction>(
      m_utility, Client::Utility::kRemoveAsyncCallBackEventHandlerExport);
  // All three exports are needed; any one missing counts as a failed bind.
  return m_log != nullptr && m_request != nullptr && m_remove != nullptr;
}

int CDemoHost::Run(HINSTANCE, const wchar_t* commandLine, int showCommand) {
  // Binding comes first so that the start-up line below also reaches the log.
  const bool bound = BindUtilityModule();
  Say(L"Main.dll: start-up object running; command line \"" +
      std::wstring(commandLine ? commandLine : L"") + L"\", show command " +
      std::to_wstring(showCommand));
  if (!bound) {
    Say(L"Main.dll: Utility.dll or its exports missing in the program folder; stopping");
    return Finish(kExitNoUtilityModule);
  }
  Say(L"Main.dll: this line is also in the Utility.dll log");
  // OnAsyncCallBack ignores the value 0 and the null object passed here.
  if (!m_request(this, 0, nullptr)) {
    Say(L"Main.dll: deferred callback refused; stopping");
    return Finish(kExitNoUtilityModule);
  }
  Say(L"Main.dll: deferred callback requested; running the message loop");
  const int exitCode = RunMessageLoop();
  Say(L"Main.dll: message loop ended; exit code " + std::to_wstring(exitCode));
  // The parts run only when the callback arrived and ended the loop with kExitOk.
  return exitCode == kExitOk ? RunParts(commandLine) : Finish(exitCode);
}

int CDemoHost::RunParts(const wchar_t* commandLine) {
  const std::vector<std::wstring> words = PartWords(commandLine);
  // Every word is checked before any part runs, so one unknown word stops the whole run.
  for (const std::wstring& word : words) {
    if (!IsKnownPart(word)) {
      Say(L"Main.dll: unknown part \"" + word + L"\"; the parts are: " + KnownPartsText());
      return Finish(kExitUnknownPart);
    }
  }
  if (words.empty()) {
    Say(L"Main.dll: no part named; the parts are: " + KnownPartsText());
    return Finish(kExitUnknownPart);
  }
  int exitCode = kExitOk;
  // A part's own line says that it passed, so that a caller never takes silence for success.
  auto report = [&](const wchar_t* part, bool passed, int failureCode) {
    Say(std::wstring(L"Main.dll: part ") + part + (passed ? L" passed" : L" FAILED"));
    // Only the first failure's code is kept. If channel fails (7) and then ui fails (8), the exit
    // code is 7.
    if (!passed && exitCode == kExitOk) exitCode = failureCode;
  };
  // This stays default-constructed when the room part is not named. The list view part then gets
  // it as it is.
  DemoRoomView roomView;  // what the room part saw, for the list view part
  if (HasPart(words, kRoomPartWord)) {
    Say(L"Main.dll: === rooms and the demo game ===");
    CRoomDemo demo(m_output);
    const RoomDemoResult result = demo.Run();
    roomView = demo.View();
    // Any result other than kDone and kRoomFailed counts as a game failure.
    report(kRoomPartWord, result == RoomDemoResult::kDone,
           result == RoomDemoResult::kRoomFailed ? kExitRoomFailed : kExitGameFailed);
  }
  if (HasPart(words, kUpdatePartWord)) {
    Say(L"Main.dll: === update of a required game ===");
    report(kUpdatePartWord, CUpdateDemo(m_output).Run(), kExitUpdateFailed);
  }
  if (HasPart(words, kChannelPartWord)) {
    Say(L"Main.dll: === video channels ===");
    report(kChannelPartWord, CChannelDemo(m_output).Run(), kExitChannelFailed);
  }
  if (HasPart(words, kUiPartWord)) {
    Say(L"Main.dll: === skinned window ===");
    report(kUiPartWord, CUiDemo(m_output).Run(), kExitUiFailed);
  }
  if (HasPart(words, kVideoPartWord)) {
    Say(L"Main.dll: === video capture engine ===");
    report(kVideoPartWord, CVideoDemo(m_output).Run(), kExitVideoFailed);
  }
  if (HasPart(words, kListViewPartWord)) {
    Say(L"Main.dll: === the room in a list view ===");
    report(kListViewPartWord, CListViewDemo(m_output, roomView).Run(), kExitListViewFailed);
  }
  return Finish(exitCode);
}

int CDemoHost::Finish(int exitCode) {
  Say(L"Main.dll: demo finished; exit code " + std::to_wstring(exitCode) + L" (" +
      ExitCodeText(exitCode) + L")");
  return exitCode;
}

void CDemoHost::OnAsyncCallBack(int, void*) {
  Say(L"Main.dll: deferred callback arrived on the UI thread");
  // The WM_QUIT posted here makes GetMessageW return 0, and its wParam becomes the loop's exit
  // code.
  PostQuitMessage(kExitOk);
}

int CDemoHost::RunMessageLoop() {
  const UINT_PTR timer =
      SetTimer(nullptr, kTimeoutTimerId, DemoGuardMs(kCallbackTimeoutMs), nullptr);
  MSG message;
  int exitCode = kExitCallbackTimedOut;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A thread timer arrives with no window and its id in wParam.
    if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
      Say(L"Main.dll: no deferred callback in time");
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // After the timer's break, or after GetMessageW fails, the last message is not WM_QUIT, so
  // kExitCallbackTimedOut stands.
  if (message.message == WM_QUIT) exitCode = static_cast<int>(message.wParam);
  KillTimer(nullptr, timer);
  return exitCode;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
