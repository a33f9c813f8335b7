/*
 * Queues component downloads for the host and drives them through the network module's downloader.
 * Download looks the component up in the controller's catalogue, picks the chosen partial package
 * or the full installer, checks the names and queues a Task, putting the hall at the front.
 * RunScheduler drops cancelled and discarded tasks, counts running and done tasks against m_limit,
 * and starts the first queued task it reaches. The network callbacks update a task's state and
 * speed and then rerun the scheduler. Every change reaches the listeners through Notify, and a
 * .ver mark beside each local file records which packed version its partial data belongs to.
 */
#include "update/ComponentDownloader.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>

#include <tinyxml.h>

#include "utility/DllLoader.h"
#include "utility/ScopedHandle.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

using Utility::INetworkFactory;

namespace {

// One scheduler pass at a time in the whole module: a pass started from inside a listener,
// of this queue or another, returns at once and the outer pass ends as it would have.
int g_schedulerGuard = 0;

// Counts the nesting depth in g_schedulerGuard. Only an instance created at depth 0 reports
// Entered. The destructor lowers the count on every return path, so a nested RunScheduler gives -1
// and the count is back to 0 after the outer pass.
class SchedulerGuard {
 public:
  SchedulerGuard() : m_entered(g_schedulerGuard == 0) { ++g_schedulerGuard; }
  ~SchedulerGuard() { --g_schedulerGuard; }
  bool Entered() const { return m_entered; }

 private:
  bool m_entered;
};

constexpr size_t kMaxPortDigits = 8;  // a longer port text is ignored
constexpr wchar_t kVersionSuffix[] = L".ver";

// Network.dll of the program folder, loaded on first use and freed with the queue.
class NetworkModule : public INetworkSource {
 public:
  NetworkModule() : m_loader(Utility::kNetworkModuleFile) {}
  INetworkFactory* Factory() override { return m_loader.GetNetworkFactoryObject(); }

 private:
  Utility::CDllLoader m_loader;
};

// The mark sits beside the download: a local path of D:\dl\Game.exe has its mark at
// D:\dl\Game.exe.ver.
std::wstring VersionMarkPath(const std::wstring& localPath) { return localPath + kVersionSuffix; }

}  // namespace

std::unique_ptr<INetworkSource> LoadNetworkModule() { return std::make_unique<NetworkModule>(); }

UpdateServer ParseUpdateUrl(const std::string& url) {
  UpdateServer server;
  const size_t scheme = url.find("//");
  // Everything up to and including the first // is dropped; a URL without // is taken whole.
  const std::string text = scheme == std::string::npos ? url : url.substr(scheme + 2);
  const size_t slash = text.find('/');
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    server.host = AnsiToWideString(text);
    return server;
  }
  server.host = AnsiToWideString(text.substr(0, colon));
  std::string port;
  // A colon after the first slash belongs to the path, so the port text stays empty and becomes 0.
  if (slash == std::string::npos || slash > colon) {
    const size_t end = slash == std::string::npos ? text.size() : slash;
    port = text.substr(colon + 1, end - colon - 1);
    if (port.size() > kMaxPortDigits) port.clear();
  }
  // atoi reads leading digits only and gives 0 for empty text. The cast keeps the low 16 bits, so
  // "70000" becomes 4464.
  server.port = static_cast<uint16_t>(std::atoi(port.c_str()));
  return server;
}

// Port 0 means none was given, so only the host is passed; otherwise the text is, for example,
// host:8080.
std::wstring ServerText(const UpdateServer& server) {
  return server.port == 0 ? server.host : server.host + L":" + std::to_wstring(server.port);
}

CComponentDownloader::CComponentDownloader()
    : CComponentDownloader(DefaultUpdateFolders(), LoadNetworkModule()) {}

CComponentDownloader::CComponentDownloader(UpdateFolders folders,
                                           std::unique_ptr<INetworkSource> network)
    : m_network(std::move(network)) {
  OMBRA_ASSERT_THREAD(m_thread);  // binds the creating thread
  // With no network source or factory, m_downloader stays null. Download, Cancel, GetTaskId and
  // GetTaskInfo then do nothing or return -1, and SetMaxConcurrent only stores the limit.
  if (INetworkFactory* factory = m_network ? m_network->Factory() : nullptr)
    m_downloader = factory->CreateDownloader();
  // The controller must exist before ReadUpdateServer, which takes the program folder from it.
  m_controller = std::make_unique<CComponentVersionController>(std::move(folders));
  ReadUpdateServer();
  m_limit = kDefaultMaxConcurrent;
}

// The order matters. The controller goes first, then the downloader is handed back to the factory
// that made it. The network source is freed only after that, because the release call needs its
// factory.
CComponentDownloader::~CComponentDownloader() {
  OMBRA_ASSERT_THREAD(m_thread);
  m_controller.reset();
  INetworkFactory* factory = m_network ? m_network->Factory() : nullptr;
  if (factory && m_downloader) factory->ReleaseDownloader(m_downloader, 1);
  m_downloader = nullptr;
  m_tasks.clear();
  m_network.reset();
  m_listeners.clear();
}

// A missing file, element or URL attribute leaves m_server at its defaults.
void CComponentDownloader::ReadUpdateServer() {
  const std::wstring path =
      JoinPath(JoinPath(m_controller->Folders().program, L"Config"), L"LobbyConfig.xml");
  TiXmlDocument document;
  if (!Utility::LoadXmlDocument(document, Utility::CPath(path))) return;
  const TiXmlElement* update = TiXmlHandle(&document)
                                   .FirstChildElement("LobbyConfig")
                                   .FirstChildElement("URLs")
                                   .FirstChildElement("Update")
                                   .ToElement();
  const char* url = update ? update->Attribute("URL") : nullptr;
  if (url) m_server = ParseUpdateUrl(url);
}

template <typename F>
void CComponentDownloader::Notify(F call) {
  // Iterating a copy lets listeners add or remove listeners during a round. A listener added
  // mid-round is first called in the next round.
  const std::vector<IComponentDownloadEvent*> snapshot = m_listeners;
  for (IComponentDownloadEvent* listener : snapshot) {
    // A listener removed by an earlier one in this round is not called.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
      call(listener);
  }
}

void CComponentDownloader::AddListener(IComponentDownloadEvent* listener) {
  OMBRA_ASSERT_THREAD(m_thread);
  // Null and repeated listeners are ignored, so each listener hears each event once.
  if (listener &&
      std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
    m_listeners.push_back(listener);
  }
}

void CComponentDownloader::RemoveListener(IComponentDownloadEvent* listener) {
  OMBRA_ASSERT_THREAD(m_thread);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                    m_listeners.end());
}

// The network module keeps partial data where it likes; the mark written when a download of
// this file last started tells which version that data belongs to.
bool CComponentDownloader::ResumeMatches(const std::wstring& localPath, int64_t version) const {
  // A missing mark, an unreadable mark or a different number all mean the partial data cannot be
  // continued.
  std::string mark;
  return ReadTextFile(VersionMarkPath(localPath), mark) && mark == std::to_string(version);
}

void CComponentDownloader::Download(short id, int resume, int kind) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (!m_downloader) return;
  bool hallAtFront = false;
  // A cancelled hall task at the front is dropped here so that a new hall request can take its
  // place. A live one makes a new hall request end without queuing anything.
  if (!m_tasks.empty() && m_tasks.front()->info.id == kLobbyId) {
    if (m_tasks.front()->info.state == kTaskCancelled)
      m_tasks.erase(m_tasks.begin());
    else
      hallAtFront = true;
  }
  const ComponentRecord* entry = m_controller->Find(id);
  if (!entry) return;
  const std::wstring& folder = m_controller->Folders().download;
  // The download folder and any missing parents are created; an existing folder is left as it is.
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  int recordedKind = kind;
  // When the history holds a different kind for this id, the local partial data belongs to the
  // other kind of download, so resume is dropped.
  if (m_controller->History().FindDownloadKind(id, recordedKind) && recordedKind != kind)
    resume = 0;

  const PartialPackageInfo* package = nullptr;
  // Only a partial request looks for a package, and it takes the first one flagged kPackageChosen.
  // With none flagged, it falls back to the full installer.
  if (kind == kKindPartial) {
    for (const auto& p : entry->packages) {
      if (p.flags & kPackageChosen) {
        package = &p;
        break;
      }
    }
  }
  const std::wstring& serverPath = package ? package->PathInServer : entry->PathInServer;
  const std::wstring& fileName = package ? package->InstallName : entry->InstallerName;
  if (!IsSafeFileName(fileName) || !IsSafeServerPath(serverPath)) {
    // A name from Games.xml that would leave the download folder or the server's tree.
    Notify([&](IComponentDownloadEvent* l) {
      l->OnError(kTaskIdNeverStarted, kErrorStartRefused, kStartRefusedUnsafeName,
                 reinterpret_cast<INT_PTR>(fileName.c_str()));
    });
    return;
  }
  auto task = std::make_shared<Task>();
  task->version = PackVersion(entry->LatestVersion);
  DownloadTask& info = task->info;
  info.id = id;
  info.taskId = kTaskIdNeverStarted;
  info.name = entry->Name;
  // No separator is put between the server path and the file name.
  info.remotePath = serverPath + fileName;
  info.localPath = JoinPath(folder, fileName);
  // A partial file of another version must not be continued.
  info.resume = (resume && ResumeMatches(info.localPath, task->version)) ? resume : 0;
  info.state = kTaskQueued;
  info.startTick = info.lastTick = GetTickCount();
  // Keeping a finished task lets every later pass report it again, until Cancel marks it cancelled
  // or CancelAll clears the queue.
  info.keepWhenDone = 1;

  // The hall request goes to the front of the queue. While a live hall task is already there, the
  // new request is dropped after the checks above.
  if (id == kLobbyId) {
    if (hallAtFront) return;
    m_tasks.insert(m_tasks.begin(), task);
  } else {
    m_tasks.push_back(task);
  }
  RunScheduler();
}

bool CComponentDownloader::Holds(const TaskPtr& task) const {
  return std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end();
}

// Returns the task id of the task started in this pass, or -1 when none started or the call was
// nested. At most one queued task starts per pass.
int CComponentDownloader::RunScheduler() {
  SchedulerGuard guard;
  if (!guard.Entered()) return -1;
  // Each cancelled task, and each done task not kept, is handed to the downloader's Cancel and
  // erased. The search restarts after every erase because the erase invalidates the iterator.
  for (;;) {
    auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [](const TaskPtr& t) {
      return t->info.state == kTaskCancelled ||
             (t->info.state == kTaskDone && t->info.keepWhenDone == 0);
    });
    if (it == m_tasks.end()) break;
    m_downloader->Cancel((*it)->info.taskId);
    m_tasks.erase(it);
  }
  // Done tasks count against the limit and are reported again on every pass, as the host
  // expects, until it cancels the component.
  const std::vector<TaskPtr> snapshot = m_tasks;
  int count = 0;
  for (const TaskPtr& task : snapshot) {
    // Counting follows queue order, so a queued task ahead of running ones starts before they are
    // counted. Example: with limit 2 and the queue [receiving, done, queued], the count reaches 2
    // at the queued task and nothing starts.
    if (count >= m_limit) break;
    if (!Holds(task)) continue;  // removed by a listener during this pass
    switch (task->info.state) {
      case kTaskStarted:
      case kTaskReceiving:
        ++count;
        break;
      case kTaskDone: {
        const std::wstring path = task->info.localPath;
        const int taskId = task->info.taskId;
        Notify([&](IComponentDownloadEvent* l) { l->OnComplete(taskId, path.c_str()); });
        ++count;
        break;
      }
      case kTaskQueued:
        // A failed start leaves the task in kTaskError, which passes skip; only Cancel or
        // CancelAll take it out of the queue.
        StartTask(*task);
        // The pass returns right after one start, so other queued tasks wait for the next pass
        // from a callback, Download, Cancel or SetMaxConcurrent.
        return task->info.taskId;
      default:
        break;
    }
  }
  return -1;
}

void CComponentDownloader::StartTask(Task& task) {
  DownloadTask& info = task.info;
  const std::wstring server = ServerText(m_server);
  {
    // Remember which version the local file belongs to, so that a later resume can tell.
    const std::string text = std::to_string(task.version);
    // CREATE_ALWAYS replaces any older mark. A mark that cannot be written is skipped, and the
    // start goes ahead anyway.
    const Utility::CScopedHandle file(CreateFileW(VersionMarkPath(info.localPath).c_str(),
                                                  GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) {
      DWORD written = 0;
      WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }
  int taskId = -1;
  const int result =
      m_downloader->Start(this, server.c_str(), info.remotePath.c_str(), info.localPath.c_str(),
                          server.c_str(), &taskId, info.resume);
  // The id is stored even when Start fails and leaves it at -1, because the error event and
  // FindByTaskId both use it.
  info.taskId = taskId;
  const std::wstring path = info.localPath;
  if (result == 0) {
    info.state = kTaskStarted;
    const int done = info.done, total = info.total;
    // This first report tells the listeners the task id the downloader assigned.
    Notify([&](IComponentDownloadEvent* l) { l->OnProgress(taskId, done, total); });
  } else {
    info.state = kTaskError;
    Notify([&](IComponentDownloadEvent* l) {
      l->OnError(taskId, kErrorStartRefused, result, reinterpret_cast<INT_PTR>(path.c_str()));
    });
  }
}

CComponentDownloader::TaskPtr CComponentDownloader::FindByTaskId(int taskId) const {
  // Returns the first match. Tasks that have not started yet share kTaskIdNeverStarted, so a
  // lookup by that id finds the earliest of them.
  auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                         [&](const TaskPtr& t) { return t->info.taskId == taskId; });
  return it == m_tasks.end() ? nullptr : *it;
}

// Returns the component's first task in queue order.
CComponentDownloader::TaskPtr CComponentDownloader::FindFirst(short id) const {
  auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                         [&](const TaskPtr& t) { return t->info.id == id; });
  return it == m_tasks.end() ? nullptr : *it;
}

void CComponentDownloader::OnProgress(int taskId, int done, int total) {
  OMBRA_ASSERT_THREAD(m_thread);
  TaskPtr task = FindByTaskId(taskId);
  // A report that arrives after the task ended or was cancelled changes nothing in it, but
  // the listeners hear it, as they hear reports of tasks that are gone.
  if (task && (task->info.state == kTaskStarted || task->info.state == kTaskReceiving)) {
    DownloadTask& info = task->info;
    info.done = done;
    info.total = total;
    const DWORD now = GetTickCount();
    // The first report only moves the task from Started to Receiving, because there is no earlier
    // sample yet. Two reports in the same tick leave the speed as it was instead of dividing by
    // zero.
    if (now != info.lastTick && info.state == kTaskReceiving) {
      // The unsigned difference stays correct across the GetTickCount wraparound. Example: 64000
      // more units over 500 ms gives a speed of 128000 per second.
      const double elapsed = static_cast<double>(static_cast<uint32_t>(now - info.lastTick));
      info.speed = static_cast<int>(static_cast<double>(done - info.lastDone) / elapsed * 1000.0);
    }
    info.lastTick = now;
    info.state = kTaskReceiving;
    info.lastDone = done;
  }
  Notify([&](IComponentDownloadEvent* l) { l->OnProgress(taskId, done, total); });
}

void CComponentDownloader::OnComplete(int taskId, int) {
  OMBRA_ASSERT_THREAD(m_thread);
  TaskPtr task = FindByTaskId(taskId);
  // Only a running task completes: a failed or cancelled one has no file to report, and a
  // done one is done already.
  if (task && (task->info.state == kTaskStarted || task->info.state == kTaskReceiving))
    task->info.state = kTaskDone;
  // The done task still counts against the limit. This pass reports it to the listeners through
  // OnComplete.
  RunScheduler();
}

void CComponentDownloader::OnError(int taskId, int code, int a, int b) {
  OMBRA_ASSERT_THREAD(m_thread);
  TaskPtr task = FindByTaskId(taskId);
  int reportedId = taskId;
  // A done or cancelled task keeps its state; any other known task fails.
  if (task && task->info.state != kTaskDone && task->info.state != kTaskCancelled) {
    task->info.state = kTaskError;
    if (code == kErrorRangeRefused) {
      m_downloader->Cancel(taskId);
      // Restart from the beginning once; a second refusal leaves the task failed.
      if (!task->restarted) {
        task->restarted = true;
        DownloadTask& info = task->info;
        // Until the restart, kTaskIdRestarting stands in for the old transfer id, and CancelAll
        // does not pass that id to the downloader.
        info.taskId = kTaskIdRestarting;
        info.done = info.total = info.lastDone = info.speed = 0;
        info.startTick = info.lastTick = GetTickCount();
        info.state = kTaskQueued;
        info.resume = 0;
        RunScheduler();
        // When this pass did not start the task (limit reached, an earlier queued task started
        // instead, or a pass already running), the listeners hear kTaskIdRestarting instead of a
        // new id.
        reportedId = info.taskId;
      }
    }
  }
  Notify([&](IComponentDownloadEvent* l) { l->OnError(reportedId, code, a, b); });
  // A failed task no longer counts against the limit, so this pass may start the next queued task.
  RunScheduler();
}

// Marks only the component's first task, which the pass then removes. Returns its task id, which
// can be a placeholder id. With no such task it returns -1, after a pass that still sweeps other
// tasks.
int CComponentDownloader::Cancel(short id) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (!m_downloader) return -1;
  TaskPtr task = FindFirst(id);
  if (!task) {
    RunScheduler();
    return -1;
  }
  task->info.state = kTaskCancelled;
  const int taskId = task->info.taskId;
  m_downloader->Cancel(taskId);
  RunScheduler();
  return taskId;
}

// Empties the queue without a scheduler pass and without events. Tasks waiting for a restart have
// no transfer to cancel.
void CComponentDownloader::CancelAll() {
  OMBRA_ASSERT_THREAD(m_thread);
  for (const TaskPtr& task : m_tasks) {
    if (task->info.taskId != kTaskIdRestarting && m_downloader)
      m_downloader->Cancel(task->info.taskId);
  }
  m_tasks.clear();
}

int CComponentDownloader::GetTaskId(short id) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (!m_downloader) return -1;
  TaskPtr task = FindFirst(id);
  return task ? task->info.taskId : -1;
}

int CComponentDownloader::GetTaskInfo(int taskId, DownloadTask* out) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (!m_downloader) return -1;
  TaskPtr task = FindByTaskId(taskId);
  if (!task) return -1;
  // When out is null, the call only tells whether the task exists.
  if (out) *out = task->info;
  return taskId;
}

int CComponentDownloader::SetMaxConcurrent(int limit) {
  OMBRA_ASSERT_THREAD(m_thread);
  const int previous = m_limit;
  m_limit = limit;
  // A higher limit lets this pass start one queued task at once. A lower limit stops nothing that
  // is already running.
  if (m_downloader) RunScheduler();
  return previous;
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
