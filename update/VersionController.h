// CComponentVersionController: the catalogue of components (the hall and each game of
// Config\Games.xml), their statuses, dependences and the download history. Made and
// deleted by its download queue; the host uses it as IComponentCheck on the queue's
// thread. The history is loaded at construction and saved at destruction.
#pragma once

#include <list>

#include "update/Catalogue.h"
#include "update/DownloadHistory.h"
#include "update/Folders.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

struct DependentInfo {
  int16_t id = 0;
  int optional = 0;
};

class CComponentVersionController : public IComponentCheck {
 public:
  explicit CComponentVersionController(UpdateFolders folders);
  ~CComponentVersionController() override;
  CComponentVersionController(const CComponentVersionController&) = delete;
  CComponentVersionController& operator=(const CComponentVersionController&) = delete;

  int CheckVersion(short id, const ComponentVersion* version) override;
  int GetStatus(short id) override;
  void Reload() override;
  int GetComponentInfo(short id, ComponentInfo* out) override;
  ComponentVersion GetDownloadedVersion(short id) override;
  int MarkDownloaded(short id, int kind) override;
  void GetDependencies(short id, std::vector<short>* out) override;
  void GetDependents(short id, std::vector<short>* out) override;
  int CountMissingFiles(short id) override;

  // For the download queue.
  const ComponentRecord* Find(short id) const;
  CDownloadHistory& History() { return m_history; }
  const UpdateFolders& Folders() const { return m_folders; }

 private:
  void RebuildCatalogue();
  void ReadGameVersions();
  void ComputeStatuses();
  void CollectDependencies(short current, std::vector<short>& list) const;
  void CollectDependents(short current, std::vector<short>& list) const;

  UpdateFolders m_folders;
  Catalogue m_catalogue;
  std::map<int16_t, int> m_statuses;
  CDownloadHistory m_history;
  ComponentRecord m_hall;
  int64_t m_hallPacked = 0;
  std::map<int16_t, std::list<DependentInfo>> m_dependents;
  bool m_firstBuildDone = false;
};

// Reads a whole file as text; false when it cannot be read.
bool ReadTextFile(const std::wstring& path, std::string& text);

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
