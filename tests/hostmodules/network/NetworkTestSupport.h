// Helpers of the network module tests: the real Network.dll loaded from the program folder,
// a message pump that waits for a condition on the calling thread, and the peer programs.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "utility/ExportAs.h"
#include "utility/NetworkModule.h"
#include "tests/support/MessagePump.h"
#include "tests/support/StartMarker.h"
#include "tests/support/TempFolder.h"

namespace Ombra {
namespace NetworkTests {

// Pumps this thread's messages until done() holds or the hang guard of guardMs (idle,
// scaled) gave up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD guardMs = 10000) {
  return TestSupport::PumpUntil(done, guardMs);
}
using TestSupport::PumpFor;

// Base of the callback recorders: the events in order, whether any came on another thread
// than the one that made the recorder, and an optional action run inside each callback.
class CallbackLog {
 public:
  bool Has(const std::string& what) const {
    for (const std::string& e : events)
      if (e == what) return true;
    return false;
  }
  std::vector<std::string> events;
  bool wrongThread = false;
  std::function<void(const std::string&)> action;

 protected:
  void Note(const std::string& what) {
    if (GetCurrentThreadId() != m_thread) wrongThread = true;
    events.push_back(what);
    if (action) action(what);
  }

 private:
  DWORD m_thread = GetCurrentThreadId();
};

// A peer program beside the test EXE, started with the given arguments. Stop (and the
// destructor) ends one that still runs. Owned by the test, used on its thread.
class PeerProcess {
 public:
  // With an output file, the program's standard output and error go to it, made anew at each
  // start.
  PeerProcess(const std::wstring& exe, const std::wstring& arguments,
              const std::wstring& outputFile = std::wstring())
      : m_commandLine(L"\"" + TestSupport::ExeFolder() + L"\\" + exe + L"\" " + arguments),
        m_outputFile(outputFile) {
    Start();
  }
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool Started() const { return m_process != nullptr; }
  // What the program wrote to its output file so far.
  std::string Output() const { return TestSupport::ReadFileBytes(m_outputFile); }
  HANDLE Handle() const { return m_process; }
  bool Ended() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0; }
  // The exit code, or -1 when it did not start or did not end in time.
  int WaitExit(DWORD ms = 15000) {
    if (!m_process || !PumpUntil([this] { return Ended(); }, ms)) return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    return static_cast<int>(code);
  }
  // Pumps until ready() holds or the game program ended, whichever is first: how long a
  // start takes under load is no failure, a game that ended is one at once. A start that
  // provably never ran (refused, or ended without writing its start marker: Wine under load
  // now and then drops one) alone is made once more, and the log says so. The limit only
  // guards against a hang.
  bool PumpUntilReady(const std::function<bool()>& ready, DWORD hangGuardMs = 60000) {
    return OnceMoreAfterADroppedStart([&] {
      return m_process && PumpUntil([&] { return ready() || Ended(); }, hangGuardMs) && ready();
    });
  }
  // The same without pumping, for one of events that the program sets: WAIT_OBJECT_0 plus
  // the index of the event, or WAIT_TIMEOUT when none came (the program ended or hung).
  DWORD WaitUntilReadyUnpumped(const std::vector<HANDLE>& events, DWORD hangGuardMs = 60000) {
    DWORD woke = WAIT_TIMEOUT;
    const bool came = OnceMoreAfterADroppedStart([&] {
      if (!m_process) return false;
      std::vector<HANDLE> handles = events;
      handles.push_back(m_process);
      woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                    TestSupport::HangGuardMs(hangGuardMs));
      return woke < WAIT_OBJECT_0 + events.size();
    });
    return came ? woke : WAIT_TIMEOUT;
  }
  // Waits for the program's end without pumping: nothing is delivered meanwhile. A dropped
  // start is made once more, as above.
  bool EndedUnpumped(DWORD ms = 30000) {
    return OnceMoreAfterADroppedStart([&] {
      return m_process &&
             WaitForSingleObject(m_process, TestSupport::HangGuardMs(ms)) == WAIT_OBJECT_0 &&
             !StartWasDropped();
    });
  }
  void Stop() {
    if (!m_process) return;
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 99);
    CloseHandle(m_process);
    m_process = nullptr;
  }

 private:
  // waited() is true when what it waits for came. When it did not because the start never
  // ran, the program is started once more (the log says so) and waited for again.
  bool OnceMoreAfterADroppedStart(const std::function<bool()>& waited) {
    if (waited()) return true;
    if (!StartWasDropped()) return false;
    std::printf("PeerProcess: %s\n", TestSupport::StartMarker::NeverRanNote());
    std::fflush(stdout);
    Stop();
    Start();
    return waited();
  }
  // Refused, or ended with a failure before it wrote its start marker. A program that ran
  // and failed, with any exit code and however quietly, was not dropped.
  bool StartWasDropped() {
    if (!m_process) return true;
    DWORD code = 0;
    return Ended() && GetExitCodeProcess(m_process, &code) && code != 0 && !m_marker.ChildRan();
  }

  void Start() {
    std::wstring commandLine = m_commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!m_outputFile.empty()) {
      SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
      output = CreateFileW(m_outputFile.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (output == INVALID_HANDLE_VALUE) return;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = output;
      startup.hStdError = output;
    }
    m_marker.Arm();
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, output != INVALID_HANDLE_VALUE,
                       0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      m_process = info.hProcess;
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  }

  std::wstring m_commandLine;
  std::wstring m_outputFile;
  TestSupport::StartMarker m_marker;
  HANDLE m_process = nullptr;
};

class NetworkModule {
 public:
  NetworkModule() : m_module(LoadLibraryW(L"Network.dll")) {
    if (m_module) {
      auto get = Client::Utility::FindExport<Client::Utility::GetNetworkFactoryObjectFn>(
          m_module, Client::Utility::kNetworkFactoryExport);
      if (get) m_factory = get();
    }
  }
  ~NetworkModule() {
    if (m_module) FreeLibrary(m_module);
  }
  Client::Utility::INetworkFactory* Factory() const { return m_factory; }

 private:
  HMODULE m_module;
  Client::Utility::INetworkFactory* m_factory = nullptr;
};

}  // namespace NetworkTests
}  // namespace Ombra
