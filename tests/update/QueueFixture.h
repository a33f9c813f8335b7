// Test doubles for the download queue: a scripted network downloader (records each call,
// lets the test answer as the network module would) and a recording host listener.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "update/ComponentDownloader.h"

namespace UpdateTest {

using namespace Ombra::Client::Lobby::Update;
using Ombra::Client::Utility::IDownloadEvent;
using Ombra::Client::Utility::INetworkConnection;
using Ombra::Client::Utility::INetworkDownloader;
using Ombra::Client::Utility::INetworkFactory;
using Ombra::Client::Utility::ISharedMemory;

// Arguments of one Start call, with the id the call left in *taskId.
struct StartCall {
  std::wstring host, remote, local, host2;
  int resume;
  int taskId;
};

class ScriptedDownloader : public INetworkDownloader {
 public:
  void Reserved0() override {}
  // Keeps the listener of every call so tests can report through sink. A scripted failure leaves
  // *taskId as the caller set it and returns startResult; a success assigns ids from nextId, so
  // starts get 100, 101, 102 in turn.
  int Start(IDownloadEvent* events, const wchar_t* host, const wchar_t* remote,
            const wchar_t* local, const wchar_t* host2, int* taskId, int resume) override {
    sink = events;
    if (startResult != 0) {
      starts.push_back({host, remote, local, host2, resume, *taskId});
      return startResult;
    }
    *taskId = nextId++;
    starts.push_back({host, remote, local, host2, resume, *taskId});
    return 0;
  }
  // Records every id passed in, such as kTaskIdNeverStarted for a request that never started.
  void Cancel(int taskId) override { cancels.push_back(taskId); }

  IDownloadEvent* sink = nullptr;
  int startResult = 0;
  int nextId = 100;
  std::vector<StartCall> starts;
  std::vector<int> cancels;
};

class ScriptedFactory : public INetworkFactory {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  INetworkConnection* CreateConnection() override { return nullptr; }
  void ReleaseConnection(INetworkConnection*, int) override {}
  void Reserved4() override {}
  void Reserved5() override {}
  ISharedMemory* CreateSharedMemory() override { return nullptr; }
  void ReleaseSharedMemory(ISharedMemory*, int) override {}
  void Reserved8() override {}
  void Reserved9() override {}
  INetworkDownloader* CreateDownloader() override { return &downloader; }
  void Reserved11() override {}
  // Sums the flags rather than counting calls, so a total of 1 checks one release with flag 1.
  void ReleaseDownloader(INetworkDownloader*, int flag) override { released += flag; }

  ScriptedDownloader downloader;
  int released = 0;
};

class FactorySource : public INetworkSource {
 public:
  // A null factory models a queue without the network module.
  explicit FactorySource(INetworkFactory* f) : factory(f) {}
  INetworkFactory* Factory() override { return factory; }
  INetworkFactory* factory;
};

// a and b hold done and total for progress, code and detail for error.
struct Event {
  std::string kind;  // "progress", "complete", "error"
  int taskId;
  int a;
  int b;
  std::wstring path;
};

// Each report is stored before onEvent runs, so a callback that reenters the queue finds its event
// already recorded.
class RecordingListener : public IComponentDownloadEvent {
 public:
  void OnProgress(int taskId, int done, int total) override {
    events.push_back({"progress", taskId, done, total, L""});
    if (onEvent) onEvent(events.back());
  }
  void OnComplete(int taskId, const wchar_t* path) override {
    events.push_back({"complete", taskId, 0, 0, path});
    if (onEvent) onEvent(events.back());
  }
  void OnError(int taskId, int code, int detail, INT_PTR extra) override {
    events.push_back({"error", taskId, code, detail, L""});
    if (onEvent) onEvent(events.back());
  }
  int Count(const std::string& kind) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
  }

  std::vector<Event> events;
  std::function<void(const Event&)> onEvent;
};

}  // namespace UpdateTest
