// CComponentInstaller: runs a downloaded installer for the host (elevated where the system
// asks for it), watches the process on a worker thread and reports start, success and
// failure to the host's listeners on the thread that created it, which runs a message
// loop. An installer that fails the trust checks is never run; it is reported as a failed
// launch. Destruction stops the watcher but leaves a running installer alone.
#pragma once

#include <string>

#include "update/InstallerTrust.h"
#include "update/UpdateInterfaces.h"
#include "utility/ListenerRegistry.h"
#include "utility/Thread.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

constexpr UINT kInstallOutcomeMessage = 0x9118;
enum InstallOutcome : WPARAM { kOutcomeExited = 0, kOutcomeStopped = 1, kOutcomeLaunchFailed = 2 };
constexpr DWORD kLaunchFailureDelayMs = 1000;
constexpr DWORD kUnknownExitCode = 1000;
constexpr int kInstallRefusedBusy = -1;

// NeedsElevation's rule for a version record and an Administrators membership.
bool ElevationNeeded(DWORD platformId, DWORD majorVersion, bool isAdministrator);

class CComponentInstaller : public IComponentInstall,
                            public Utility::IWorkThread,
                            public Utility::ICallerThread {
 public:
  CComponentInstaller();  // the program's policy
  explicit CComponentInstaller(InstallPolicy policy);
  ~CComponentInstaller() override;
  CComponentInstaller(const CComponentInstaller&) = delete;
  CComponentInstaller& operator=(const CComponentInstaller&) = delete;

  bool AddListener(IComponentInstallEvent* listener) override;
  bool RemoveListener(IComponentInstallEvent* listener) override;
  bool NeedsElevation() override;
  // 0 when started (or reported as failed); kInstallRefusedBusy while an earlier
  // installation is still awaited, without any event.
  int Install(short id, const wchar_t* path) override;
  BOOL Cancel() override;

  int Run(HANDLE stopEvent, HWND notifyWindow) override;
  void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Starts the checked installer; its process handle, null when the shell started no
  // process of its own, INVALID_HANDLE_VALUE on failure.
  virtual HANDLE Launch(const std::wstring& fullPath);

 private:
  Utility::CThread m_thread;
  Utility::TListenerRegistry<IComponentInstallEvent> m_listeners;
  // Read by Run; set before the worker starts. INVALID_HANDLE_VALUE: the launch failed.
  Utility::CScopedHandle m_process;
  int16_t m_id = -1;
  std::wstring m_path;
  InstallPolicy m_policy;
  bool m_pending = false;
  // Cancel's signal to the watcher (manual reset; reset by each Install). The worker's own
  // stop event belongs to the thread object, which signals it when it stops the worker.
  Utility::CScopedHandle m_cancelEvent;
};

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
