/*
 * Runs a verified installer for the host and turns its end into listener events. Install checks
 * the file against the policy and launches it through the shell, with the runas verb when
 * elevation is needed. It then starts a worker whose Run waits for a stop, a cancel or the process
 * exit and posts one outcome message. OnMessage runs on the creating thread, clears the pending
 * flag and fires completion or error. A refused or failed launch takes the same path after a
 * delay, and only one installation is pending at a time.
 */
#include "update/ComponentInstaller.h"

#include <shellapi.h>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

namespace {

// The buffer holds the token's group list. A list that does not fit makes GetTokenInformation
// fail, and the process then counts as not an administrator.
constexpr DWORD kGroupBufferBytes = 1024;
constexpr wchar_t kElevatedVerb[] = L"runas";

bool ProcessIsAdministrator() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  const Utility::CScopedHandle token(opened);
  alignas(TOKEN_GROUPS) BYTE buffer[kGroupBufferBytes];
  DWORD size = 0;
  bool member = false;
  if (GetTokenInformation(token.Get(), TokenGroups, buffer, sizeof(buffer), &size)) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // Builds the SID of the built-in Administrators group from its two sub-authorities and
    // compares it with each group. Membership alone counts, whether or not the group is enabled.
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &administrators)) {
      const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer);
      for (DWORD i = 0; i < groups->GroupCount && !member; ++i) {
        member = EqualSid(groups->Groups[i].Sid, administrators) != FALSE;
      }
      FreeSid(administrators);
    }
  }
  return member;
}

}  // namespace

// Examples: NT 6.x and later always elevate, 5.x elevates only without Administrators membership,
// and NT 4 or a non-NT platform never does.
bool ElevationNeeded(DWORD platformId, DWORD majorVersion, bool isAdministrator) {
  if (platformId != VER_PLATFORM_WIN32_NT) return false;
  if (majorVersion >= 6) return true;
  if (majorVersion < 5) return false;
  return !isAdministrator;
}

CComponentInstaller::CComponentInstaller() : CComponentInstaller(DefaultInstallPolicy()) {}

CComponentInstaller::CComponentInstaller(InstallPolicy policy)
    : m_policy(std::move(policy)), m_cancelEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CComponentInstaller::~CComponentInstaller() { m_thread.Stop(); }

bool CComponentInstaller::AddListener(IComponentInstallEvent* listener) {
  m_listeners.Add(listener);
  return true;
}

bool CComponentInstaller::RemoveListener(IComponentInstallEvent* listener) {
  m_listeners.Remove(listener);
  return true;
}

bool CComponentInstaller::NeedsElevation() {
  OSVERSIONINFOEXW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // When the version cannot be read, no elevation is asked for.
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return false;
  // Only version 5 asks about the token; an unreadable token counts as not an administrator.
  const bool admin = version.dwMajorVersion == 5 && ProcessIsAdministrator();
  return ElevationNeeded(version.dwPlatformId, version.dwMajorVersion, admin);
}

HANDLE CComponentInstaller::Launch(const std::wstring& fullPath) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // NOCLOSEPROCESS returns the process handle so that the watcher can wait on it. FLAG_NO_UI keeps
  // the shell from showing error dialogs.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_UNICODE;
  info.lpVerb = NeedsElevation() ? kElevatedVerb : nullptr;
  info.lpFile = fullPath.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return INVALID_HANDLE_VALUE;
  return info.hProcess;  // null when the shell started no process of its own
}

int CComponentInstaller::Install(short id, const wchar_t* path) {
  if (m_pending) return kInstallRefusedBusy;
  // An earlier watcher that reported but whose end is not processed yet has nothing left
  // to do; clear it so that the new one can start.
  if (m_thread.IsRunning()) m_thread.Stop();
  m_path = path ? path : L"";
  m_id = id;
  // The held file stays open from the check through the launch and is closed afterwards.
  CHeldFile held;
  std::wstring fullPath;
  if (VerifyInstaller(path, m_policy, held, fullPath) == InstallerVerdict::kTrusted) {
    m_process.Reset(Launch(fullPath));
  } else {
    m_process.Reset(INVALID_HANDLE_VALUE);  // refused: reported as a failed launch, never run
  }
  held.Close();
  m_pending = true;
  // Pending is set and the cancel event reset before OnInstallStart, so a Cancel issued from a
  // listener reaches this watcher.
  ResetEvent(m_cancelEvent.Get());
  m_listeners.Fire(&IComponentInstallEvent::OnInstallStart, static_cast<IComponentInstall*>(this),
                   m_id, m_path.c_str());
  if (!m_thread.Start(this, this)) {
    // No watcher: report at once what the watcher would have.
    const bool failed = m_process.Get() == INVALID_HANDLE_VALUE;
    OnMessage(kInstallOutcomeMessage, failed ? kOutcomeLaunchFailed : kOutcomeExited,
              failed ? 0 : kUnknownExitCode);
  }
  return 0;
}

BOOL CComponentInstaller::Cancel() {
  // Only signals the watcher. The installer keeps running, and the resulting stopped outcome fires
  // no event.
  return (m_pending && m_cancelEvent.IsValid()) ? SetEvent(m_cancelEvent.Get()) : FALSE;
}

int CComponentInstaller::Run(HANDLE stopEvent, HWND notifyWindow) {
  const HANDLE process = m_process.Get();
  if (process == INVALID_HANDLE_VALUE) {
    const HANDLE stops[] = {stopEvent, m_cancelEvent.Get()};
    // A failed launch is reported after kLaunchFailureDelayMs unless a stop or cancel comes first.
    // Any other wait result posts nothing.
    const DWORD wait = WaitForMultipleObjects(2, stops, FALSE, kLaunchFailureDelayMs);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_OBJECT_0 + 1)
      PostMessageW(notifyWindow, kInstallOutcomeMessage, kOutcomeStopped, 0);
    else if (wait == WAIT_TIMEOUT)
      PostMessageW(notifyWindow, kInstallOutcomeMessage, kOutcomeLaunchFailed, 0);
    return 0;
  }
  if (!process) {
    // Launched, but with no process to watch: the outcome cannot be known.
    PostMessageW(notifyWindow, kInstallOutcomeMessage, kOutcomeExited, kUnknownExitCode);
    return 0;
  }
  const HANDLE handles[] = {stopEvent, m_cancelEvent.Get(), process};
  // Stop and cancel come before the process in the array. When several are signalled, the wait
  // returns the lowest index, so a stop wins over an exit.
  const DWORD wait = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_OBJECT_0 + 1) {
    PostMessageW(notifyWindow, kInstallOutcomeMessage, kOutcomeStopped, 0);
  } else if (wait == WAIT_OBJECT_0 + 2) {
    DWORD code = kUnknownExitCode;
    if (!GetExitCodeProcess(process, &code)) code = kUnknownExitCode;
    PostMessageW(notifyWindow, kInstallOutcomeMessage, kOutcomeExited, static_cast<LPARAM>(code));
  }
  return 0;
}

void CComponentInstaller::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Each outcome closes the process handle and clears m_pending, which lets Install accept the
  // next request.
  if (message != kInstallOutcomeMessage) return;
  IComponentInstall* self = this;
  switch (wParam) {
    case kOutcomeExited: {
      m_process.Close();
      m_pending = false;
      const int code = static_cast<int>(lParam);
      // Only exit code 0 counts as success. Any other code, including kUnknownExitCode when the
      // code could not be read, becomes an error carrying that code.
      if (code == 0)
        m_listeners.Fire(&IComponentInstallEvent::OnInstallComplete, self, m_id, m_path.c_str());
      else
        m_listeners.Fire(&IComponentInstallEvent::OnInstallError, self, m_id, m_path.c_str(),
                         kInstallExitCode, code);
      break;
    }
    case kOutcomeStopped:
      // Watching stopped; the installer program itself keeps running.
      m_process.Close();
      m_pending = false;
      break;
    case kOutcomeLaunchFailed:
      m_process.Close();  // holds no handle
      m_pending = false;
      m_listeners.Fire(&IComponentInstallEvent::OnInstallError, self, m_id, m_path.c_str(),
                       kInstallLaunchFailed, 0);
      break;
    default:
      break;
  }
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
