// CComponentDownloader: the download queue handed to the host as IComponentDownload. It
// owns the component catalogue, keeps requests in order, starts at most a set number of
// them through the Network module's downloader and reports to the host's listeners.
// Everything, the network callbacks included, runs on the thread that created it; the
// factory destroys it (saving the download history through the catalogue).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "update/VersionController.h"
#include "utility/NetworkModule.h"
#include "utility/ThreadChecker.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

constexpr int kDefaultMaxConcurrent = 6;
constexpr wchar_t kDefaultUpdateServer[] = L"update.ombrahub.example";
constexpr int kStartRefusedUnsafeName = -1;  // detail of error 3 for a name that would escape

// Server and port of the update URL in Config\LobbyConfig.xml (port 0: none given).
struct UpdateServer {
  std::wstring host = kDefaultUpdateServer;
  uint16_t port = 0;
};
UpdateServer ParseUpdateUrl(const std::string& url);
// The server text given to the network module: host, or host:port.
std::wstring ServerText(const UpdateServer& server);

// Where the queue finds the network module's factory. The default loads Network.dll from
// the program folder on first use and keeps it loaded for the queue's life.
class INetworkSource {
 public:
  virtual Utility::INetworkFactory* Factory() = 0;
  virtual ~INetworkSource() = default;
};
std::unique_ptr<INetworkSource> LoadNetworkModule();

class CComponentDownloader : public IComponentDownload, public Utility::IDownloadEvent {
 public:
  CComponentDownloader();  // the program's own folders and Network.dll
  CComponentDownloader(UpdateFolders folders, std::unique_ptr<INetworkSource> network);
  ~CComponentDownloader() override;
  CComponentDownloader(const CComponentDownloader&) = delete;
  CComponentDownloader& operator=(const CComponentDownloader&) = delete;

  // IComponentDownload
  void AddListener(IComponentDownloadEvent* listener) override;
  void RemoveListener(IComponentDownloadEvent* listener) override;
  void Download(short id, int resume, int kind) override;
  void CancelAll() override;
  int Cancel(short id) override;
  int GetTaskInfo(int taskId, DownloadTask* out) override;
  int GetTaskId(short id) override;
  int SetMaxConcurrent(int limit) override;

  // IDownloadEvent (from the network module)
  void OnProgress(int taskId, int done, int total) override;
  void OnComplete(int taskId, int unused) override;
  void OnError(int taskId, int code, int a, int b) override;

  CComponentVersionController* Controller() { return m_controller.get(); }
  const UpdateServer& Server() const { return m_server; }

 private:
  struct Task {
    DownloadTask info;
    int64_t version = 0;     // packed version of the package
    bool restarted = false;  // a 416 restart was made already
  };
  using TaskPtr = std::shared_ptr<Task>;

  int RunScheduler();
  void StartTask(Task& task);
  TaskPtr FindByTaskId(int taskId) const;
  TaskPtr FindFirst(short id) const;
  bool Holds(const TaskPtr& task) const;
  void ReadUpdateServer();
  bool ResumeMatches(const std::wstring& localPath, int64_t version) const;

  template <typename F>
  void Notify(F call);

  std::vector<IComponentDownloadEvent*> m_listeners;
  std::unique_ptr<INetworkSource> m_network;
  Utility::INetworkDownloader* m_downloader = nullptr;
  std::vector<TaskPtr> m_tasks;
  std::unique_ptr<CComponentVersionController> m_controller;
  int m_limit = kDefaultMaxConcurrent;
  UpdateServer m_server;
  Utility::CThreadChecker m_thread;  // the creating thread: every call and download callback
};

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
