// The updater's interfaces to the host: the factory, the component check, the download
// queue and the installer, with the records that cross between them. Objects are made
// and destroyed by Update.dll's factory; listeners belong to the host. Every call is made
// on the host's UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

constexpr int kDisplayNameUnits = 64;

// A component version. The first eight bytes (Reserved included) are the image that
// download.his stores; Type and TypeCode are carried for the host only.
struct ComponentVersion {
  int8_t Major = 0;
  int8_t Minor = 0;
  int8_t Private = 0;
  int8_t Type = 0;
  int8_t TypeCode = 0;
  int8_t Reserved = 0;
  int16_t Build = 0;
  wchar_t DisplayName[kDisplayNameUnits] = {};
};

// What GetComponentInfo copies to the host.
struct ComponentInfo {
  int16_t id = 0;
  std::wstring Path;
  std::wstring Name;
  std::wstring PathInServer;
  std::wstring InstallerName;
  ComponentVersion LobbyVersion;
  ComponentVersion LatestVersion;
  ComponentVersion PromptVersion;
  ComponentVersion PermitedVersion;
  ComponentVersion InstalledVersion;
};

// Statuses that the catalogue computes, and the download flags GetStatus adds.
enum ComponentStatusValue : int {
  kStatusCurrent = 0,
  kStatusUpdateOffered = 1,
  kStatusLobbyUpdateOffered = 2,
  kStatusUpdateRequired = 4,
  kStatusLobbyTooOld = 8,
  kStatusUpdateAndLobbyTooOld = 12,
};
constexpr int kStatusMask = 0xF;
constexpr int kFlagDownloaded = 0x10000;
constexpr int kFlagNotDownloaded = 0x20000;
constexpr int kFlagPartialDownloaded = 0x40000;

enum PackageKind : int { kKindInstaller = 0, kKindPartial = 1 };

class IComponentCheck {
 public:
  virtual int CheckVersion(short id, const ComponentVersion* version) = 0;
  virtual int GetStatus(short id) = 0;
  virtual void Reload() = 0;
  virtual int GetComponentInfo(short id, ComponentInfo* out) = 0;
  virtual ComponentVersion GetDownloadedVersion(short id) = 0;
  virtual int MarkDownloaded(short id, int kind) = 0;
  virtual void GetDependencies(short id, std::vector<short>* out) = 0;
  virtual void GetDependents(short id, std::vector<short>* out) = 0;
  virtual int CountMissingFiles(short id) = 0;
  virtual ~IComponentCheck() = default;
};

// Task states of the download queue.
enum TaskState : int {
  kTaskQueued = 0,
  kTaskStarted = 1,
  kTaskReceiving = 2,
  kTaskDone = 3,
  kTaskCancelled = 5,
  kTaskError = -1,
};
constexpr int kTaskIdNeverStarted = -2;
constexpr int kTaskIdRestarting = -1;

// One download request; also what GetTaskInfo fills for the host.
struct DownloadTask {
  int16_t id = 0;
  int taskId = kTaskIdNeverStarted;
  int resume = 0;
  std::wstring name;
  std::wstring remotePath;
  std::wstring localPath;
  uint32_t startTick = 0;
  int done = 0;
  int total = 0;
  uint32_t lastTick = 0;
  int lastDone = 0;
  int speed = 0;
  int state = kTaskQueued;
  int reserved = 0;
  int keepWhenDone = 1;
};

// Error codes the queue reports itself; others come from the network module unchanged.
constexpr int kErrorStartRefused = 3;
constexpr int kErrorRangeRefused = 416;

class IComponentDownloadEvent {
 public:
  virtual void OnProgress(int taskId, int done, int total) = 0;
  virtual void OnComplete(int taskId, const wchar_t* localPath) = 0;
  virtual void OnError(int taskId, int code, int detail, INT_PTR extra) = 0;
};

class IComponentDownload {
 public:
  virtual void AddListener(IComponentDownloadEvent* listener) = 0;
  virtual void RemoveListener(IComponentDownloadEvent* listener) = 0;
  virtual void Download(short id, int resume, int kind) = 0;
  virtual void CancelAll() = 0;
  virtual int Cancel(short id) = 0;
  virtual int GetTaskInfo(int taskId, DownloadTask* out) = 0;
  virtual int GetTaskId(short id) = 0;
  virtual int SetMaxConcurrent(int limit) = 0;
  virtual ~IComponentDownload() = default;
};

class IComponentInstall;

// Install outcome kinds of OnInstallError.
constexpr int kInstallExitCode = 0;
constexpr int kInstallLaunchFailed = 2;

class IComponentInstallEvent {
 public:
  virtual void OnInstallStart(IComponentInstall* sender, short id, const wchar_t* path) = 0;
  virtual void OnInstallComplete(IComponentInstall* sender, short id, const wchar_t* path) = 0;
  virtual void OnInstallError(IComponentInstall* sender, short id, const wchar_t* path, int kind,
                              int exitCode) = 0;
};

class IComponentInstall {
 public:
  virtual bool AddListener(IComponentInstallEvent* listener) = 0;
  virtual bool RemoveListener(IComponentInstallEvent* listener) = 0;
  virtual bool NeedsElevation() = 0;
  virtual int Install(short id, const wchar_t* path) = 0;
  virtual BOOL Cancel() = 0;
  virtual ~IComponentInstall() = default;
};

class IComponentUpdateFactory {
 public:
  virtual IComponentDownload* CreateDownloader(IComponentCheck** outCheck) = 0;
  virtual void DestroyDownloader(IComponentDownload* object, INT_PTR unused) = 0;
  virtual IComponentInstall* CreateInstaller() = 0;
  virtual void DestroyInstaller(IComponentInstall* object, INT_PTR unused) = 0;
};

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra

extern "C" {
bool InitializeComponentUpdater();
Ombra::Client::Lobby::Update::IComponentUpdateFactory* GetComponentUpdateFactory();
void FinalizeComponentUpdater();
}
