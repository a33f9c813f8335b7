/*
 * Turns host text and paths into a DownloadRequest and runs one CDownloadTask per task id, kept in
 * m_tasks. Each task's sink, called on its worker, posts the report to the owner thread through
 * m_callbacks, where OnReport turns it into IDownloadEvent calls. Erasing an entry destroys its
 * task and joins the worker, and reports for ids no longer in m_tasks are dropped.
 */
#include "hostmodules/network/HttpDownloader.h"

#include <climits>
#include <new>

#include "hostmodules/network/HttpResponse.h"

namespace Ombra {
namespace Network {

using Client::Utility::IDownloadEvent;

namespace {

constexpr uint16_t kDefaultHttpPort = 80;

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                        nullptr, nullptr);
  return out;
}

// Only large values are clamped, so they fit the int arguments of the event calls.
int Clamp(int64_t value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

}  // namespace

bool SplitHostText(const std::wstring& text, std::wstring* name, uint16_t* port,
                   std::wstring* pathPrefix) {
  // Example: "host:8080/files" gives the name "host", port 8080 and the prefix "/files".
  const size_t slash = text.find(L'/');
  const std::wstring authority = text.substr(0, slash);
  *pathPrefix = slash == std::wstring::npos ? std::wstring() : text.substr(slash);
  const size_t colon = authority.find(L':');
  *name = authority.substr(0, colon);
  *port = kDefaultHttpPort;
  if (colon != std::wstring::npos) {
    const std::wstring digits = authority.substr(colon + 1);
    // More than five digits is refused before the value could grow past 65535.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9') return false;
      value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value == 0 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
  }
  if (name->empty()) return false;
  for (wchar_t c : *name) {
    // A host name or address: no spaces, controls or characters that could end a header.
    if (c <= L' ' || c == L'@' || c == L'\\' || c == 0x7F) return false;
  }
  return true;
}

CHttpDownloader::~CHttpDownloader() {
  m_tasks.clear();  // joins every worker before the callback window goes
}

int CHttpDownloader::Start(IDownloadEvent* events, const wchar_t* host, const wchar_t* remotePath,
                           const wchar_t* localPath, const wchar_t*, int* taskId, int resume) {
  if (!events || !host || !remotePath || !localPath || !*localPath || !taskId)
    return kStartBadArguments;
  DownloadRequest request;
  std::wstring prefix;
  if (!SplitHostText(host, &request.host, &request.port, &prefix)) return kStartBadHost;
  request.hostHeader = ToUtf8(request.host);
  // The Host header names the port only when it is not 80.
  if (request.port != kDefaultHttpPort) request.hostHeader += ":" + std::to_string(request.port);
  std::wstring path = prefix;
  // Prefix and remote path are joined with one slash when neither side has one: "/files" and
  // "a.bin" give "/files/a.bin".
  if (!path.empty() && path.back() != L'/' && *remotePath != L'/') path += L'/';
  path += remotePath;
  request.path = EncodePath(ToUtf8(path));
  request.localPath = localPath;
  request.resume = resume != 0;

  const int id = m_nextTaskId++;
  // Ids start again at 1 once the counter is no longer positive.
  if (m_nextTaskId <= 0) m_nextTaskId = 1;
  std::unique_ptr<CDownloadTask> task;
  try {
    task.reset(new CDownloadTask(std::move(request), [this, id](const DownloadReport& report) {
      // The report is captured by value, so the posted work does not refer to the worker's copy.
      m_callbacks.Post([this, id, report] { OnReport(id, report); });
    }));
  } catch (...) {
    return kStartNoResources;
  }
  // On failure the task is destroyed here and never enters m_tasks.
  if (!task->Start()) return kStartNoResources;
  m_tasks[id] = Entry{events, std::move(task)};
  *taskId = id;
  return 0;
}

void CHttpDownloader::Cancel(int taskId) {
  // The worker is joined here; its reports still queued are dropped by OnReport.
  m_tasks.erase(taskId);
}

void CHttpDownloader::OnReport(int taskId, const DownloadReport& report) {
  auto found = m_tasks.find(taskId);
  if (found == m_tasks.end()) return;
  IDownloadEvent* events = found->second.events;
  switch (report.kind) {
    case DownloadReport::kProgress:
      events->OnProgress(taskId, Clamp(report.a), Clamp(report.b));
      break;
    case DownloadReport::kComplete:
      // The entry is gone before OnComplete runs, so a Cancel of this id from inside the callback
      // finds nothing to erase.
      m_tasks.erase(found);
      events->OnComplete(taskId, 0);
      break;
    case DownloadReport::kError:
      m_tasks.erase(found);
      events->OnError(taskId, report.code, Clamp(report.a), Clamp(report.b));
      break;
  }
}

}  // namespace Network
}  // namespace Ombra
