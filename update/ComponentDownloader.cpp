#include "update/ComponentDownloader.h"

#include "utility/DllLoader.h"
#include "utility/ScopedHandle.h"
#include "utility/XmlConfig.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <tinyxml.h>

namespace Ombra::Client::Lobby::Update {

using Utility::INetworkFactory;

namespace {

// One scheduler pass at a time in the whole module: a pass started from inside a listener,
// of this queue or another, returns at once and the outer pass ends as it would have.
int g_schedulerGuard = 0;

class SchedulerGuard {
public:
    SchedulerGuard() : entered_(g_schedulerGuard == 0) { ++g_schedulerGuard; }
    ~SchedulerGuard() { --g_schedulerGuard; }
    bool Entered() const { return entered_; }

private:
    bool entered_;
};

constexpr size_t kMaxPortDigits = 8;  // a longer port text is ignored
constexpr wchar_t kVersionSuffix[] = L".ver";

// Network.dll of the program folder, loaded on first use and freed with the queue.
class NetworkModule : public INetworkSource {
public:
    NetworkModule() : loader_(Utility::kNetworkModuleFile) {}
    INetworkFactory* Factory() override { return loader_.GetNetworkFactoryObject(); }

private:
    Utility::CDllLoader loader_;
};

std::wstring VersionMarkPath(const std::wstring& localPath) { return localPath + kVersionSuffix; }

}  // namespace

std::unique_ptr<INetworkSource> LoadNetworkModule() { return std::make_unique<NetworkModule>(); }

UpdateServer ParseUpdateUrl(const std::string& url) {
    UpdateServer server;
    const size_t scheme = url.find("//");
    const std::string text = scheme == std::string::npos ? url : url.substr(scheme + 2);
    const size_t slash = text.find('/');
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        server.host = AnsiToWideString(text);
        return server;
    }
    server.host = AnsiToWideString(text.substr(0, colon));
    std::string port;
    if (slash == std::string::npos || slash > colon) {
        const size_t end = slash == std::string::npos ? text.size() : slash;
        port = text.substr(colon + 1, end - colon - 1);
        if (port.size() > kMaxPortDigits) port.clear();
    }
    server.port = static_cast<uint16_t>(std::atoi(port.c_str()));
    return server;
}

std::wstring ServerText(const UpdateServer& server) {
    return server.port == 0 ? server.host : server.host + L":" + std::to_wstring(server.port);
}

CComponentDownloader::CComponentDownloader()
    : CComponentDownloader(DefaultUpdateFolders(), LoadNetworkModule()) {}

CComponentDownloader::CComponentDownloader(UpdateFolders folders, std::unique_ptr<INetworkSource> network)
    : network_(std::move(network)) {
    if (INetworkFactory* factory = network_ ? network_->Factory() : nullptr) downloader_ = factory->CreateDownloader();
    controller_ = std::make_unique<CComponentVersionController>(std::move(folders));
    ReadUpdateServer();
    limit_ = kDefaultMaxConcurrent;
}

CComponentDownloader::~CComponentDownloader() {
    controller_.reset();
    INetworkFactory* factory = network_ ? network_->Factory() : nullptr;
    if (factory && downloader_) factory->ReleaseDownloader(downloader_, 1);
    downloader_ = nullptr;
    tasks_.clear();
    network_.reset();
    listeners_.clear();
}

void CComponentDownloader::ReadUpdateServer() {
    const std::wstring path = JoinPath(JoinPath(controller_->Folders().program, L"Config"), L"LobbyConfig.xml");
    TiXmlDocument document;
    if (!Utility::LoadXmlDocument(document, Utility::CPath(path))) return;
    const TiXmlElement* update =
        TiXmlHandle(&document).FirstChildElement("LobbyConfig").FirstChildElement("URLs").FirstChildElement("Update").ToElement();
    const char* url = update ? update->Attribute("URL") : nullptr;
    if (url) server_ = ParseUpdateUrl(url);
}

template <typename F>
void CComponentDownloader::Notify(F call) {
    const std::vector<IComponentDownloadEvent*> snapshot = listeners_;
    for (IComponentDownloadEvent* listener : snapshot) {
        // A listener removed by an earlier one in this round is not called.
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) call(listener);
    }
}

void CComponentDownloader::AddListener(IComponentDownloadEvent* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void CComponentDownloader::RemoveListener(IComponentDownloadEvent* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// The network module keeps partial data where it likes; the mark written when a download of
// this file last started tells which version that data belongs to.
bool CComponentDownloader::ResumeMatches(const std::wstring& localPath, int64_t version) const {
    std::string mark;
    return ReadTextFile(VersionMarkPath(localPath), mark) && mark == std::to_string(version);
}

void CComponentDownloader::Download(short id, int resume, int kind) {
    if (!downloader_) return;
    bool hallAtFront = false;
    if (!tasks_.empty() && tasks_.front()->info.id == kLobbyId) {
        if (tasks_.front()->info.state == kTaskCancelled) tasks_.erase(tasks_.begin());
        else hallAtFront = true;
    }
    const ComponentRecord* entry = controller_->Find(id);
    if (!entry) return;
    const std::wstring& folder = controller_->Folders().download;
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    int recordedKind = kind;
    if (controller_->History().FindDownloadKind(id, recordedKind) && recordedKind != kind) resume = 0;

    const PartialPackageInfo* package = nullptr;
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
    info.remotePath = serverPath + fileName;
    info.localPath = JoinPath(folder, fileName);
    // A partial file of another version must not be continued.
    info.resume = (resume && ResumeMatches(info.localPath, task->version)) ? resume : 0;
    info.state = kTaskQueued;
    info.startTick = info.lastTick = GetTickCount();
    info.keepWhenDone = 1;

    if (id == kLobbyId) {
        if (hallAtFront) return;
        tasks_.insert(tasks_.begin(), task);
    } else {
        tasks_.push_back(task);
    }
    RunScheduler();
}

bool CComponentDownloader::Holds(const TaskPtr& task) const {
    return std::find(tasks_.begin(), tasks_.end(), task) != tasks_.end();
}

int CComponentDownloader::RunScheduler() {
    SchedulerGuard guard;
    if (!guard.Entered()) return -1;
    for (;;) {
        auto it = std::find_if(tasks_.begin(), tasks_.end(), [](const TaskPtr& t) {
            return t->info.state == kTaskCancelled || (t->info.state == kTaskDone && t->info.keepWhenDone == 0);
        });
        if (it == tasks_.end()) break;
        downloader_->Cancel((*it)->info.taskId);
        tasks_.erase(it);
    }
    // Done tasks count against the limit and are reported again on every pass, as the host
    // expects, until it cancels the component.
    const std::vector<TaskPtr> snapshot = tasks_;
    int count = 0;
    for (const TaskPtr& task : snapshot) {
        if (count >= limit_) break;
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
                StartTask(*task);
                return task->info.taskId;
            default:
                break;
        }
    }
    return -1;
}

void CComponentDownloader::StartTask(Task& task) {
    DownloadTask& info = task.info;
    const std::wstring server = ServerText(server_);
    {
        // Remember which version the local file belongs to, so that a later resume can tell.
        const std::string text = std::to_string(task.version);
        const Utility::CScopedHandle file(CreateFileW(VersionMarkPath(info.localPath).c_str(), GENERIC_WRITE, 0,
                                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid()) {
            DWORD written = 0;
            WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    }
    int taskId = -1;
    const int result = downloader_->Start(this, server.c_str(), info.remotePath.c_str(), info.localPath.c_str(),
                                          server.c_str(), &taskId, info.resume);
    info.taskId = taskId;
    const std::wstring path = info.localPath;
    if (result == 0) {
        info.state = kTaskStarted;
        const int done = info.done, total = info.total;
        Notify([&](IComponentDownloadEvent* l) { l->OnProgress(taskId, done, total); });
    } else {
        info.state = kTaskError;
        Notify([&](IComponentDownloadEvent* l) {
            l->OnError(taskId, kErrorStartRefused, result, reinterpret_cast<INT_PTR>(path.c_str()));
        });
    }
}

CComponentDownloader::TaskPtr CComponentDownloader::FindByTaskId(int taskId) const {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const TaskPtr& t) { return t->info.taskId == taskId; });
    return it == tasks_.end() ? nullptr : *it;
}

CComponentDownloader::TaskPtr CComponentDownloader::FindFirst(short id) const {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const TaskPtr& t) { return t->info.id == id; });
    return it == tasks_.end() ? nullptr : *it;
}

void CComponentDownloader::OnProgress(int taskId, int done, int total) {
    TaskPtr task = FindByTaskId(taskId);
    // A report that arrives after the task ended or was cancelled changes nothing in it, but
    // the listeners hear it, as they hear reports of tasks that are gone.
    if (task && (task->info.state == kTaskStarted || task->info.state == kTaskReceiving)) {
        DownloadTask& info = task->info;
        info.done = done;
        info.total = total;
        const DWORD now = GetTickCount();
        if (now != info.lastTick && info.state == kTaskReceiving) {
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
    TaskPtr task = FindByTaskId(taskId);
    // Only a running task completes: a failed or cancelled one has no file to report, and a
    // done one is done already.
    if (task && (task->info.state == kTaskStarted || task->info.state == kTaskReceiving)) task->info.state = kTaskDone;
    RunScheduler();
}

void CComponentDownloader::OnError(int taskId, int code, int a, int b) {
    TaskPtr task = FindByTaskId(taskId);
    int reportedId = taskId;
    if (task && task->info.state != kTaskDone && task->info.state != kTaskCancelled) {
        task->info.state = kTaskError;
        if (code == kErrorRangeRefused) {
            downloader_->Cancel(taskId);
            // Restart from the beginning once; a second refusal leaves the task failed.
            if (!task->restarted) {
                task->restarted = true;
                DownloadTask& info = task->info;
                info.taskId = kTaskIdRestarting;
                info.done = info.total = info.lastDone = info.speed = 0;
                info.startTick = info.lastTick = GetTickCount();
                info.state = kTaskQueued;
                info.resume = 0;
                RunScheduler();
                reportedId = info.taskId;
            }
        }
    }
    Notify([&](IComponentDownloadEvent* l) { l->OnError(reportedId, code, a, b); });
    RunScheduler();
}

int CComponentDownloader::Cancel(short id) {
    if (!downloader_) return -1;
    TaskPtr task = FindFirst(id);
    if (!task) {
        RunScheduler();
        return -1;
    }
    task->info.state = kTaskCancelled;
    const int taskId = task->info.taskId;
    downloader_->Cancel(taskId);
    RunScheduler();
    return taskId;
}

void CComponentDownloader::CancelAll() {
    for (const TaskPtr& task : tasks_) {
        if (task->info.taskId != kTaskIdRestarting && downloader_) downloader_->Cancel(task->info.taskId);
    }
    tasks_.clear();
}

int CComponentDownloader::GetTaskId(short id) {
    if (!downloader_) return -1;
    TaskPtr task = FindFirst(id);
    return task ? task->info.taskId : -1;
}

int CComponentDownloader::GetTaskInfo(int taskId, DownloadTask* out) {
    if (!downloader_) return -1;
    TaskPtr task = FindByTaskId(taskId);
    if (!task) return -1;
    if (out) *out = task->info;
    return taskId;
}

int CComponentDownloader::SetMaxConcurrent(int limit) {
    const int previous = limit_;
    limit_ = limit;
    if (downloader_) RunScheduler();
    return previous;
}

}  // namespace Ombra::Client::Lobby::Update
