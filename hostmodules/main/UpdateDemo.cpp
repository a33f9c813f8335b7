/*
 * Drives Update.dll through one download-and-install round for the demo game and reports each step
 * through the demo output. Run loads the library, initializes it and gets a factory whose download
 * queue also hands back a check object. Download asks the check for the game's status and, only
 * when an update is required, queues the installer and pumps messages until the queue's callbacks
 * report an end. Install then runs the downloaded file through an installer object and again pumps
 * until its callbacks report. The event overrides only set the member flags and the path that the
 * waits and Run read, so each wait ends when those callbacks have set them or when its time runs
 * out.
 */
#include "hostmodules/main/UpdateDemo.h"

#include "hostmodules/main/ConfigCheck.h"
#include "hostmodules/main/MessagePump.h"
#include "hostmodules/main/ProgramFolder.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

// Signatures of the three exports Run looks up by name; they must match how Update.dll declares
// them.
typedef bool(__cdecl* InitializeFunction)();
typedef Update::IComponentUpdateFactory*(__cdecl* GetFactoryFunction)();
typedef void(__cdecl* FinalizeFunction)();

// Each wait bounds one PumpUntil loop, so if the callbacks never report, the step gives up after
// 15 s instead of hanging the UI thread.
constexpr uint32_t kDownloadWaitMs = 15000;
constexpr uint32_t kInstallWaitMs = 15000;
// Passed as the resume argument of Download, so a partial file can be continued;
// kErrorRangeRefused is the case where the server refuses that.
constexpr int kResume = 1;
// Error codes of the network module's downloads.
constexpr int kNetworkConnectFailed = 1001;
constexpr int kNetworkBadResponse = 1002;
constexpr int kNetworkCut = 1003;
constexpr int kNetworkFileError = 1004;
constexpr int kNetworkTimedOut = 1005;

// The four parts are joined with dots, so 1, 2, 30 and 4 give 1.2.30.4.
std::wstring VersionText(const Update::ComponentVersion& v) {
  return std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." +
         std::to_wstring(v.Build) + L"." + std::to_wstring(v.Private);
}

// What the codes of a failed download mean: the queue's own, the network module's (see
// hostmodules/network/README.md), or an HTTP status of the update server.
std::wstring DownloadErrorText(int code, int detail) {
  // The queue's own codes are matched first. Any code not listed falls to the default, where 100
  // to 599 is read as an HTTP status, so 404 prints as an HTTP status and 1006 as unknown.
  switch (code) {
    case Update::kErrorStartRefused:
      return L"the network module refused to start the download";
    case Update::kErrorRangeRefused:
      return L"the server refused to resume the partial file";
    case kNetworkConnectFailed:
      return L"the update server of Config\\LobbyConfig.xml could not be reached, Winsock error " +
             std::to_wstring(detail);
    case kNetworkBadResponse:
      return L"the update server's answer is not readable HTTP";
    case kNetworkCut:
      return L"the download was cut short";
    case kNetworkFileError:
      return L"the download folder could not be written, Windows error " + std::to_wstring(detail);
    case kNetworkTimedOut:
      return L"the update server did not answer in time";
    default:
      return code >= 100 && code < 600 ? L"HTTP status of the update server" : L"unknown code";
  }
}

// A negative status means the check knows no such game. Otherwise the masked bits choose one state
// and each set flag bit appends its phrase, so a required update with the downloaded flag prints
// as "update required, downloaded"; an unknown state prints its number.
std::wstring StatusText(int status) {
  if (status < 0) return L"no status (the game is not in Config\\Games.xml)";
  std::wstring text;
  switch (status & Update::kStatusMask) {
    case Update::kStatusCurrent:
      text = L"current";
      break;
    case Update::kStatusUpdateOffered:
      text = L"update offered";
      break;
    case Update::kStatusUpdateRequired:
      text = L"update required";
      break;
    default:
      text = L"status " + std::to_wstring(status & Update::kStatusMask);
      break;
  }
  if (status & Update::kFlagDownloaded) text += L", downloaded";
  if (status & Update::kFlagNotDownloaded) text += L", not downloaded";
  if (status & Update::kFlagPartialDownloaded) text += L", partly downloaded";
  return text;
}

}  // namespace

bool CUpdateDemo::Run() {
  // APPDATA must point at the demo's AppData folder before Update.dll is loaded and initialized,
  // because the download folder lies under it; CreateDirectoryW simply fails when the folder
  // already exists.
  const std::wstring appData = ProgramPath(L"AppData");
  CreateDirectoryW(appData.c_str(), nullptr);
  SetEnvironmentVariableW(L"APPDATA", appData.c_str());
  HMODULE module = LoadLibraryW(ProgramPath(L"Update.dll").c_str());
  auto initialize = FindExport<InitializeFunction>(module, "InitializeComponentUpdater");
  auto getFactory = FindExport<GetFactoryFunction>(module, "GetComponentUpdateFactory");
  auto finalize = FindExport<FinalizeFunction>(module, "FinalizeComponentUpdater");
  // initialize runs only when the module and all three exports were found; on failure finalize is
  // not called, and the library is freed only when it was loaded.
  if (module == nullptr || initialize == nullptr || getFactory == nullptr || finalize == nullptr ||
      !initialize()) {
    Say(L"Update.dll or its exports missing in the program folder");
    if (module != nullptr) FreeLibrary(module);
    return false;
  }
  Say(L"Update.dll loaded; downloads go to " + appData + L"\\Ombrahub\\Download");
  // The updater reads these itself; a bad one shows only as a status or a download error.
  CheckConfigFile(m_output, L"LobbyConfig.xml");
  CheckConfigFile(m_output, L"Games.xml");
  // CreateDownloader returns the queue and fills check through its out parameter; both are needed,
  // so a null in either skips the whole download.
  Update::IComponentUpdateFactory* factory = getFactory();
  Update::IComponentCheck* check = nullptr;
  Update::IComponentDownload* queue =
      factory != nullptr ? factory->CreateDownloader(&check) : nullptr;
  bool ok = false;
  if (queue != nullptr && check != nullptr) {
    queue->AddListener(this);
    // Install runs only after a successful Download. The listener is removed before the queue is
    // destroyed, so no download event reaches this object afterwards.
    ok = Download(queue, check) && Install(factory);
    queue->RemoveListener(this);
    factory->DestroyDownloader(queue, 0);  // saves download.his
    Say(L"download queue destroyed; the history is saved");
  } else {
    Say(L"the updater made no download queue");
  }
  // finalize comes after the queue is destroyed and before FreeLibrary unloads the code it belongs
  // to.
  finalize();
  FreeLibrary(module);
  if (ok) {
    // The history is read only after the queue is destroyed, since that is when it is written.
    const std::wstring history = appData + L"\\Ombrahub\\Download\\download.his";
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    const bool saved = GetFileAttributesExW(history.c_str(), GetFileExInfoStandard, &data) != FALSE;
    Say(saved ? L"download.his holds " + std::to_wstring(data.nFileSizeLow) + L" bytes"
              : L"download.his is missing");
    // The demo installer writes its log beside itself.
    const std::wstring setupLog =
        m_downloaded.substr(0, m_downloaded.find_last_of(L'\\') + 1) + L"DemoSetup.log";
    Say(L"what the installer wrote:");
    if (!m_output.SayFile(setupLog, L"  ")) Say(L"  (nothing)");
    // The result rests only on the history file existing; the installer log is shown but never
    // decides it.
    ok = saved;
  }
  return ok;
}

void CUpdateDemo::SayStatus(Update::IComponentCheck* check) {
  Say(L"game " + std::to_wstring(kDemoGameId) + L": " + StatusText(check->GetStatus(kDemoGameId)));
}

bool CUpdateDemo::Download(Update::IComponentDownload* queue, Update::IComponentCheck* check) {
  Update::ComponentInfo info;
  // The info is fetched only for display; the decision below rests on GetStatus.
  check->GetComponentInfo(kDemoGameId, &info);
  Say(L"game " + std::to_wstring(kDemoGameId) + L" \"" + info.Name + L"\" in Games\\" + info.Path +
      L": installed " + VersionText(info.InstalledVersion) + L", latest " +
      VersionText(info.LatestVersion) + L", versions up to " + VersionText(info.PermitedVersion) +
      L" must update");
  SayStatus(check);
  // Only the state bits decide: offered or current means no download, and flags such as partly
  // downloaded are ignored here.
  if ((check->GetStatus(kDemoGameId) & Update::kStatusMask) != Update::kStatusUpdateRequired) {
    Say(L"the game is not marked as required; nothing to download");
    return false;
  }
  Say(L"downloading " + info.PathInServer + info.InstallerName);
  queue->Download(kDemoGameId, kResume, Update::kKindInstaller);
  // The wait ends when OnComplete stores a path or when either callback sets m_downloadFailed.
  if (!PumpUntil([this] { return !m_downloaded.empty() || m_downloadFailed; }, kDownloadWaitMs)) {
    Say(L"the download did not end in time");
    return false;
  }
  // A complete event with a null or empty path also lands here, because OnComplete counts that as
  // a failure.
  if (m_downloaded.empty()) return false;
  Say(L"MarkDownloaded returned " +
      std::to_wstring(check->MarkDownloaded(kDemoGameId, Update::kKindInstaller)));
  SayStatus(check);
  queue->Cancel(kDemoGameId);  // the finished task leaves the queue
  return true;
}

bool CUpdateDemo::Install(Update::IComponentUpdateFactory* factory) {
  Update::IComponentInstall* installer = factory->CreateInstaller();
  if (installer == nullptr) {
    Say(L"the updater made no installer");
    return false;
  }
  installer->AddListener(this);
  // The return value is only printed; success is judged by the install callbacks.
  const int result = installer->Install(kDemoGameId, m_downloaded.c_str());
  Say(L"Install returned " + std::to_wstring(result));
  // A timeout does not return early, because the listener must still be removed and the installer
  // destroyed; m_installed then stays false.
  if (!PumpUntil([this] { return m_installed || m_installFailed; }, kInstallWaitMs))
    Say(L"the installer did not end in time");
  installer->RemoveListener(this);
  factory->DestroyInstaller(installer, 0);
  return m_installed;
}

void CUpdateDemo::OnProgress(int taskId, int done, int total) {
  // The start, then each quarter once, so a large file does not flood the output.
  const int quarter = total > 0 ? static_cast<int>(static_cast<int64_t>(done) * 4 / total) : -1;
  if (quarter == m_lastShownQuarter) return;
  m_lastShownQuarter = quarter;
  Say(L"download task " + std::to_wstring(taskId) +
      (total > 0 ? L": " + std::to_wstring(done) + L" of " + std::to_wstring(total) + L" bytes"
                 : L" started"));
}

void CUpdateDemo::OnComplete(int taskId, const wchar_t* localPath) {
  Say(L"download task " + std::to_wstring(taskId) + L" complete: " + (localPath ? localPath : L""));
  // The path is stored even when empty; an empty path counts as failed so that the download wait
  // still ends.
  m_downloaded = localPath ? localPath : L"";
  m_downloadFailed = m_downloaded.empty();
}

void CUpdateDemo::OnError(int taskId, int code, int detail, INT_PTR) {
  Say(L"download task " + std::to_wstring(taskId) + L" failed: code " + std::to_wstring(code) +
      L", detail " + std::to_wstring(detail) + L" (" + DownloadErrorText(code, detail) + L")");
  // Setting the flag ends Download's wait; m_downloaded stays empty, so Download returns false.
  m_downloadFailed = true;
}

void CUpdateDemo::OnInstallStart(Update::IComponentInstall*, short id, const wchar_t* path) {
  Say(L"installer of game " + std::to_wstring(id) + L" started: " + (path ? path : L""));
}

void CUpdateDemo::OnInstallComplete(Update::IComponentInstall*, short id, const wchar_t*) {
  Say(L"installer of game " + std::to_wstring(id) + L" finished");
  // Ends Install's wait with success.
  m_installed = true;
}

void CUpdateDemo::OnInstallError(Update::IComponentInstall*, short id, const wchar_t*, int kind,
                                 int exitCode) {
  Say(L"installer of game " + std::to_wstring(id) +
      (kind == Update::kInstallLaunchFailed ? L" refused or not started" : L" failed") +
      L" (exit code " + std::to_wstring(exitCode) + L")");
  // Ends Install's wait; m_installed stays false unless a completion event also arrived.
  m_installFailed = true;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
