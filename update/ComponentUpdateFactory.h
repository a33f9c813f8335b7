// CComponentUpdateFactory: makes and destroys the updater's objects for the host. Each
// made object is remembered in a set of live objects, so a destroy call tells a queue from
// an installer (or from a pointer the factory never made) without touching the object.
// Host UI thread only.
#pragma once

#include <set>

#include "update/UpdateInterfaces.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

class CComponentDownloader;
class CComponentInstaller;

class CComponentUpdateFactory : public IComponentUpdateFactory {
 public:
  CComponentUpdateFactory() = default;
  virtual ~CComponentUpdateFactory() = default;
  CComponentUpdateFactory(const CComponentUpdateFactory&) = delete;
  CComponentUpdateFactory& operator=(const CComponentUpdateFactory&) = delete;

  IComponentDownload* CreateDownloader(IComponentCheck** outCheck) override;
  void DestroyDownloader(IComponentDownload* object, INT_PTR unused) override;
  IComponentInstall* CreateInstaller() override;
  void DestroyInstaller(IComponentInstall* object, INT_PTR unused) override;

 private:
  // Objects of every factory of the process: one made by an earlier factory may still be
  // destroyed through a later one.
  static std::set<const void*>& LiveDownloaders();
  static std::set<const void*>& LiveInstallers();
};

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
