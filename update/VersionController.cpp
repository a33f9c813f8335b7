/*
 * Builds the component catalogue from Version.xml, Games.xml and each game's Game.xml below the
 * program folder, then compares packed versions to give each component a status. GetStatus adds
 * download flags from the history kept in the download folder. Two depth-first walks answer
 * dependency queries: forward over each record's dependences, and backward over a dependents map
 * filled only during the constructor's build. Reload rereads versions and statuses in place.
 */
#include "update/VersionController.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "utility/ScopedHandle.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

namespace {
constexpr DWORD kMaxConfigBytes = 8u << 20;

void EraseFirst(std::vector<short>& list, short id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it != list.end()) list.erase(it);
}
}  // namespace

bool ReadTextFile(const std::wstring& path, std::string& text) {
  const Utility::CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                nullptr));
  if (!file.IsValid()) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file.Get(), &size) && size.QuadPart <= kMaxConfigBytes;
  if (ok) {
    text.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // A zero-length file succeeds without a read; otherwise one ReadFile must deliver every byte,
    // and on failure text may hold partial data.
    ok = text.empty() ||
         (ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) &&
          read == text.size());
  }
  return ok;
}

CComponentVersionController::CComponentVersionController(UpdateFolders folders)
    : m_folders(std::move(folders)), m_history(m_folders.download) {
  RebuildCatalogue();
  // Set only after the first build, so the dependents map is filled exactly once; later rebuilds
  // leave it as it was.
  m_firstBuildDone = true;
  m_history.LoadHistory();
}

CComponentVersionController::~CComponentVersionController() {
  m_catalogue.clear();
  m_statuses.clear();
  m_history.SaveHistory();
}

void CComponentVersionController::RebuildCatalogue() {
  const std::wstring config = JoinPath(m_folders.program, L"Config");
  TiXmlDocument document;
  // Version.xml feeds the hall record on every build, but Games.xml is read only while the
  // catalogue is empty, which the lobby entry prevents after the first build.
  if (Utility::LoadXmlDocument(document, Utility::CPath(JoinPath(config, L"Version.xml"))))
    ReadVersionXml(document, m_hall);
  if (m_catalogue.empty() &&
      Utility::LoadXmlDocument(document, Utility::CPath(JoinPath(config, L"Games.xml")))) {
    ReadGamesXml(document, m_catalogue);
  }
  // A lobby entry is added if the files lack one, so the m_catalogue[kLobbyId] access below never
  // inserts a null record.
  if (!m_catalogue.count(kLobbyId)) {
    auto lobby = std::make_unique<ComponentRecord>();
    lobby->id = kLobbyId;
    lobby->Name = kLobbyName;
    m_catalogue.emplace(kLobbyId, std::move(lobby));
  }
  ReadGameVersions();
  m_catalogue[kLobbyId]->InstalledVersion = m_hall.InstalledVersion;
  ComputeStatuses();
}

void CComponentVersionController::ReadGameVersions() {
  const std::wstring games = JoinPath(m_folders.program, L"Games");
  for (auto& [id, entry] : m_catalogue) {
    // Version and file list are reset first, so a game whose Game.xml is missing ends with a zero
    // version and no files.
    entry->InstalledVersion = ComponentVersion{};
    entry->files.clear();
    TiXmlDocument document;
    if (Utility::LoadXmlDocument(
            document, Utility::CPath(JoinPath(JoinPath(games, entry->Path), L"Game.xml")))) {
      ReadGameXml(document, *entry);
    }
  }
}

void CComponentVersionController::ComputeStatuses() {
  m_hallPacked = PackVersion(m_hall.InstalledVersion);
  for (auto& [id, entry] : m_catalogue) {
    const int64_t prompt = PackVersion(entry->PromptVersion);
    const int64_t permit = PackVersion(entry->PermitedVersion);
    int64_t lobbyRequirement = PackVersion(entry->LobbyVersion);
    int64_t installed = PackVersion(entry->InstalledVersion);
    if (id == kLobbyId) {
      installed = m_hallPacked;
      lobbyRequirement = permit;
    }
    PartialPackageInfo* chosen = nullptr;
    int64_t best = 0;
    // The chosen package is the highest one not above the installed version; on a tie the later
    // package wins because of >=.
    for (auto& package : entry->packages) {
      const int64_t v = PackVersion(package.version);
      if (v <= installed && v >= best) {
        best = v;
        chosen = &package;
      }
    }
    if (chosen) chosen->flags |= kPackageChosen;
    if (!m_firstBuildDone) {
      for (const auto& d : entry->dependences) m_dependents[d.id].push_back({id, d.optional});
    }
    const bool needHall = m_hallPacked < lobbyRequirement;
    // With packed installed 5, prompt 7 and permit 3, the status is kStatusUpdateOffered. With
    // permit 5 it becomes kStatusUpdateRequired, and if the hall is also older than the lobby
    // requirement, kStatusUpdateAndLobbyTooOld.
    int status = installed <= prompt ? kStatusUpdateOffered : kStatusCurrent;
    if (installed <= permit) status = kStatusUpdateRequired;
    if (needHall && id != kLobbyId) {
      status = (status == kStatusUpdateRequired || status == kStatusUpdateOffered)
                   ? kStatusUpdateAndLobbyTooOld
                   : kStatusLobbyTooOld;
    }
    // The lobby compares the hall version with its own permitted version and maps required to
    // kStatusLobbyTooOld and offered to kStatusLobbyUpdateOffered; the hall check above never
    // applies to it.
    if (id == kLobbyId) {
      if (status == kStatusUpdateRequired)
        status = kStatusLobbyTooOld;
      else if (status == kStatusUpdateOffered)
        status = kStatusLobbyUpdateOffered;
    }
    m_statuses[id] = status;
  }
}

const ComponentRecord* CComponentVersionController::Find(short id) const {
  auto it = m_catalogue.find(id);
  return it == m_catalogue.end() ? nullptr : it->second.get();
}

int CComponentVersionController::CheckVersion(short id, const ComponentVersion* version) {
  const ComponentRecord* entry = Find(id);
  if (!entry) return -1;
  // Only the permitted and prompt versions count here, not the lobby requirement; an unknown id
  // gives -1.
  const int64_t v = PackVersion(version);
  if (v <= PackVersion(entry->PermitedVersion)) return kStatusUpdateRequired;
  if (v <= PackVersion(entry->PromptVersion)) return kStatusUpdateOffered;
  return kStatusCurrent;
}

int CComponentVersionController::GetStatus(short id) {
  auto it = m_statuses.find(id);
  if (it == m_statuses.end()) return -1;
  int status = it->second;
  if ((status & kStatusMask) == 0) return status;
  const ComponentRecord* entry = Find(id);
  if (!entry) return status;
  const ComponentVersion downloaded = m_history.FindDownloadedVersion(id);
  // The history must hold exactly the latest version, else kFlagNotDownloaded; with a match, the
  // file present and a partial package, status 1 becomes 0x50001.
  if (PackVersion(downloaded) != PackVersion(entry->LatestVersion))
    return status | kFlagNotDownloaded;
  if (m_history.DownloadedFileExists(id)) {
    status |= kFlagDownloaded;
    int kind = kKindInstaller;
    if (m_history.FindDownloadKind(id, kind) && kind == kKindPartial)
      status |= kFlagPartialDownloaded;
  }
  return status;
}

void CComponentVersionController::Reload() {
  m_statuses.clear();
  for (auto& [id, entry] : m_catalogue) {
    // ComputeStatuses only sets kPackageChosen, so earlier choices are cleared before the rebuild
    // picks again.
    for (auto& package : entry->packages) package.flags &= ~kPackageChosen;
  }
  RebuildCatalogue();
}

int CComponentVersionController::GetComponentInfo(short id, ComponentInfo* out) {
  auto it = m_statuses.find(id);
  if (it == m_statuses.end()) return -1;
  const ComponentRecord* entry = Find(id);
  // The record is copied as its ComponentInfo part; the return is the computed status without
  // download flags, even when out is null.
  if (out && entry) *out = static_cast<const ComponentInfo&>(*entry);
  return it->second;
}

ComponentVersion CComponentVersionController::GetDownloadedVersion(short id) {
  return m_history.FindDownloadedVersion(id);
}

int CComponentVersionController::MarkDownloaded(short id, int kind) {
  const ComponentRecord* entry = Find(id);
  if (!entry) return -1;
  DownloadHistoryRecord record;
  record.id = id;
  // The entry's latest version and installer name are recorded, so GetStatus afterwards sees the
  // latest version as downloaded.
  record.fileName = entry->InstallerName;
  record.version = entry->LatestVersion;
  record.kind = kind;
  m_history.UpsertHistory(record);
  return 0;
}

// Both walks go depth first in the catalogue's order, each id once (list holds the ids met so
// far, the start among them), on an explicit stack: a chain of thousands of entries in
// Games.xml must not exhaust the thread's stack, and a cycle ends where it meets a listed id.
void CComponentVersionController::CollectDependencies(short start, std::vector<short>& list) const {
  struct Frame {
    short id;
    const std::vector<DependenceInfo>* dependences;
    size_t next;
  };
  // Seeding the set from list keeps the start from being added again: if A depends on B and B on
  // A, the walk from A lists B, finds A listed, and stops.
  std::set<short> listed(list.begin(), list.end());
  std::vector<Frame> stack;
  auto enter = [&](short id) {
    const ComponentRecord* entry = Find(id);
    // The lobby is never entered, so its dependences are not followed, though its id may still be
    // listed.
    if (entry && id != kLobbyId) stack.push_back({id, &entry->dependences, 0});
  };
  enter(start);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.dependences->size()) {
      stack.pop_back();
      continue;
    }
    const DependenceInfo& d = (*top.dependences)[top.next++];
    // Only dependences with a nonzero optional field are followed, and a record naming itself is
    // skipped.
    if (d.optional != 0 && d.id != top.id && listed.insert(d.id).second) {
      list.push_back(d.id);
      enter(d.id);  // top may move with the stack: not used after this
    }
  }
}

void CComponentVersionController::CollectDependents(short start, std::vector<short>& list) const {
  struct Frame {
    short id;
    const std::list<DependentInfo>* dependents;
    std::list<DependentInfo>::const_iterator next;
  };
  std::set<short> listed(list.begin(), list.end());
  std::vector<Frame> stack;
  auto enter = [&](short id) {
    auto it = m_dependents.find(id);
    if (it != m_dependents.end()) stack.push_back({id, &it->second, it->second.begin()});
  };
  enter(start);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.dependents->end()) {
      stack.pop_back();
      continue;
    }
    const DependentInfo& d = *top.next++;
    if (d.optional != 0 && d.id != top.id && listed.insert(d.id).second) {
      list.push_back(d.id);
      enter(d.id);
    }
  }
}

void CComponentVersionController::GetDependencies(short id, std::vector<short>* out) {
  std::vector<short> list{id};
  CollectDependencies(id, list);
  EraseFirst(list, id);
  EraseFirst(list, kLobbyId);
  if (out) out->insert(out->end(), list.begin(), list.end());
}

void CComponentVersionController::GetDependents(short id, std::vector<short>* out) {
  std::vector<short> list{id};
  CollectDependents(id, list);
  EraseFirst(list, id);
  if (out) out->insert(out->end(), list.begin(), list.end());
}

int CComponentVersionController::CountMissingFiles(short id) {
  auto it = m_catalogue.find(id);
  if (it == m_catalogue.end()) return 0;
  ComponentRecord& entry = *it->second;
  // missingFiles is rebuilt on each call from the record's files list, each checked below
  // Games\<Path>.
  entry.missingFiles.clear();
  const std::wstring folder = JoinPath(JoinPath(m_folders.program, L"Games"), entry.Path);
  for (const auto& name : entry.files) {
    if (!FileExists(JoinPath(folder, name))) entry.missingFiles.push_back(name);
  }
  return static_cast<int>(entry.missingFiles.size());
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
