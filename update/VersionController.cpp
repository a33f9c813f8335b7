#include "update/VersionController.h"

#include <windows.h>

#include "utility/ScopedHandle.h"

#include <algorithm>

namespace Ombra::Client::Lobby::Update {

namespace {
constexpr DWORD kMaxConfigBytes = 8u << 20;

bool Contains(const std::vector<short>& list, short id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void EraseFirst(std::vector<short>& list, short id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it != list.end()) list.erase(it);
}
}  // namespace

bool ReadTextFile(const std::wstring& path, std::string& text) {
    const Utility::CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file.Get(), &size) && size.QuadPart <= kMaxConfigBytes;
    if (ok) {
        text.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        ok = text.empty() || (ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) &&
                              read == text.size());
    }
    return ok;
}

CComponentVersionController::CComponentVersionController(UpdateFolders folders)
    : folders_(std::move(folders)), history_(folders_.download) {
    RebuildCatalogue();
    firstBuildDone_ = true;
    history_.LoadHistory();
}

CComponentVersionController::~CComponentVersionController() {
    catalogue_.clear();
    statuses_.clear();
    history_.SaveHistory();
}

void CComponentVersionController::RebuildCatalogue() {
    const std::wstring config = JoinPath(folders_.program, L"Config");
    std::string text;
    if (ReadTextFile(JoinPath(config, L"Version.xml"), text)) ReadVersionXml(text.c_str(), hall_);
    if (catalogue_.empty() && ReadTextFile(JoinPath(config, L"Games.xml"), text)) {
        ReadGamesXml(text.c_str(), catalogue_);
    }
    if (!catalogue_.count(kLobbyId)) {
        auto lobby = std::make_unique<ComponentRecord>();
        lobby->id = kLobbyId;
        lobby->Name = kLobbyName;
        catalogue_.emplace(kLobbyId, std::move(lobby));
    }
    ReadGameVersions();
    catalogue_[kLobbyId]->InstalledVersion = hall_.InstalledVersion;
    ComputeStatuses();
}

void CComponentVersionController::ReadGameVersions() {
    const std::wstring games = JoinPath(folders_.program, L"Games");
    for (auto& [id, entry] : catalogue_) {
        entry->InstalledVersion = ComponentVersion{};
        entry->files.clear();
        std::string text;
        if (ReadTextFile(JoinPath(JoinPath(games, entry->Path), L"Game.xml"), text)) ReadGameXml(text.c_str(), *entry);
    }
}

void CComponentVersionController::ComputeStatuses() {
    hallPacked_ = PackVersion(hall_.InstalledVersion);
    for (auto& [id, entry] : catalogue_) {
        const int64_t prompt = PackVersion(entry->PromptVersion);
        const int64_t permit = PackVersion(entry->PermitedVersion);
        int64_t lobbyRequirement = PackVersion(entry->LobbyVersion);
        int64_t installed = PackVersion(entry->InstalledVersion);
        if (id == kLobbyId) {
            installed = hallPacked_;
            lobbyRequirement = permit;
        }
        PartialPackageInfo* chosen = nullptr;
        int64_t best = 0;
        for (auto& package : entry->packages) {
            const int64_t v = PackVersion(package.version);
            if (v <= installed && v >= best) {
                best = v;
                chosen = &package;
            }
        }
        if (chosen) chosen->flags |= kPackageChosen;
        if (!firstBuildDone_) {
            for (const auto& d : entry->dependences) dependents_[d.id].push_back({id, d.optional});
        }
        const bool needHall = hallPacked_ < lobbyRequirement;
        int status = installed <= prompt ? kStatusUpdateOffered : kStatusCurrent;
        if (installed <= permit) status = kStatusUpdateRequired;
        if (needHall && id != kLobbyId) {
            status = (status == kStatusUpdateRequired || status == kStatusUpdateOffered) ? kStatusUpdateAndLobbyTooOld
                                                                                         : kStatusLobbyTooOld;
        }
        if (id == kLobbyId) {
            if (status == kStatusUpdateRequired) status = kStatusLobbyTooOld;
            else if (status == kStatusUpdateOffered) status = kStatusLobbyUpdateOffered;
        }
        statuses_[id] = status;
    }
}

const ComponentRecord* CComponentVersionController::Find(short id) const {
    auto it = catalogue_.find(id);
    return it == catalogue_.end() ? nullptr : it->second.get();
}

int CComponentVersionController::CheckVersion(short id, const ComponentVersion* version) {
    const ComponentRecord* entry = Find(id);
    if (!entry) return -1;
    const int64_t v = PackVersion(version);
    if (v <= PackVersion(entry->PermitedVersion)) return kStatusUpdateRequired;
    if (v <= PackVersion(entry->PromptVersion)) return kStatusUpdateOffered;
    return kStatusCurrent;
}

int CComponentVersionController::GetStatus(short id) {
    auto it = statuses_.find(id);
    if (it == statuses_.end()) return -1;
    int status = it->second;
    if ((status & kStatusMask) == 0) return status;
    const ComponentRecord* entry = Find(id);
    if (!entry) return status;
    const ComponentVersion downloaded = history_.FindDownloadedVersion(id);
    if (PackVersion(downloaded) != PackVersion(entry->LatestVersion)) return status | kFlagNotDownloaded;
    if (history_.DownloadedFileExists(id)) {
        status |= kFlagDownloaded;
        int kind = kKindInstaller;
        if (history_.FindDownloadKind(id, kind) && kind == kKindPartial) status |= kFlagPartialDownloaded;
    }
    return status;
}

void CComponentVersionController::Reload() {
    statuses_.clear();
    for (auto& [id, entry] : catalogue_) {
        for (auto& package : entry->packages) package.flags &= ~kPackageChosen;
    }
    RebuildCatalogue();
}

int CComponentVersionController::GetComponentInfo(short id, ComponentInfo* out) {
    auto it = statuses_.find(id);
    if (it == statuses_.end()) return -1;
    const ComponentRecord* entry = Find(id);
    if (out && entry) *out = static_cast<const ComponentInfo&>(*entry);
    return it->second;
}

ComponentVersion CComponentVersionController::GetDownloadedVersion(short id) {
    return history_.FindDownloadedVersion(id);
}

int CComponentVersionController::MarkDownloaded(short id, int kind) {
    const ComponentRecord* entry = Find(id);
    if (!entry) return -1;
    DownloadHistoryRecord record;
    record.id = id;
    record.fileName = entry->InstallerName;
    record.version = entry->LatestVersion;
    record.kind = kind;
    history_.UpsertHistory(record);
    return 0;
}

void CComponentVersionController::CollectDependencies(short current, std::vector<short>& list) const {
    const ComponentRecord* entry = Find(current);
    if (!entry || current == kLobbyId) return;
    for (const auto& d : entry->dependences) {
        if (d.optional != 0 && d.id != current && !Contains(list, d.id)) {
            list.push_back(d.id);
            CollectDependencies(d.id, list);
        }
    }
}

void CComponentVersionController::CollectDependents(short current, std::vector<short>& list) const {
    auto it = dependents_.find(current);
    if (it == dependents_.end()) return;
    for (const auto& d : it->second) {
        if (d.optional != 0 && d.id != current && !Contains(list, d.id)) {
            list.push_back(d.id);
            CollectDependents(d.id, list);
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
    auto it = catalogue_.find(id);
    if (it == catalogue_.end()) return 0;
    ComponentRecord& entry = *it->second;
    entry.missingFiles.clear();
    const std::wstring folder = JoinPath(JoinPath(folders_.program, L"Games"), entry.Path);
    for (const auto& name : entry.files) {
        if (!FileExists(JoinPath(folder, name))) entry.missingFiles.push_back(name);
    }
    return static_cast<int>(entry.missingFiles.size());
}

}  // namespace Ombra::Client::Lobby::Update
