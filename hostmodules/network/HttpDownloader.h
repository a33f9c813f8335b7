// CHttpDownloader: INetworkDownloader; runs each download as a CDownloadTask.
// Owner: the factory makes it and ReleaseDownloader deletes it, on the creating thread (which
// must pump messages). Reports reach IDownloadEvent on that thread, never from inside Start;
// none arrives for a task after Cancel, nor for any task after release.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "hostmodules/network/CallbackWindow.h"
#include "hostmodules/network/DownloadTask.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Network {

// Results of Start besides 0 (started).
constexpr int kStartBadArguments = 1;
constexpr int kStartBadHost = 2;
constexpr int kStartNoResources = 3;

class CHttpDownloader final : public Client::Utility::INetworkDownloader {
 public:
  CHttpDownloader() = default;
  ~CHttpDownloader();
  bool IsValid() const { return m_callbacks.IsValid(); }

  void Reserved0() override {}
  int Start(Client::Utility::IDownloadEvent* events, const wchar_t* host, const wchar_t* remotePath,
            const wchar_t* localPath, const wchar_t* host2, int* taskId, int resume) override;
  void Cancel(int taskId) override;

 private:
  struct Entry {
    Client::Utility::IDownloadEvent* events;
    std::unique_ptr<CDownloadTask> task;
  };
  void OnReport(int taskId, const DownloadReport& report);

  std::map<int, Entry> m_tasks;
  int m_nextTaskId = 1;
  CCallbackWindow m_callbacks;  // declared last: destroyed after the tasks are joined
};

// Splits "name", "name:port" or "name[:port]/prefix" into its parts; false when unusable.
bool SplitHostText(const std::wstring& text, std::wstring* name, uint16_t* port,
                   std::wstring* pathPrefix);

}  // namespace Network
}  // namespace Ombra
