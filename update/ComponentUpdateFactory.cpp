/*
 * Creates downloaders and installers on the heap for the host and records each pointer in a
 * process-wide set for its kind. A destroy call deletes an object only after erasing it from the
 * matching set, so unknown or already destroyed pointers are ignored. Creation turns any exception
 * into a null result.
 */
#include "update/ComponentUpdateFactory.h"

#include <memory>

#include "update/ComponentDownloader.h"
#include "update/ComponentInstaller.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

std::set<const void*>& CComponentUpdateFactory::LiveDownloaders() {
  // Function-local static, built on first use and shared by every factory instance.
  static std::set<const void*> live;
  return live;
}

std::set<const void*>& CComponentUpdateFactory::LiveInstallers() {
  static std::set<const void*> live;
  return live;
}

// Creation runs host-facing code that may run out of memory; nothing of that leaves here.
IComponentDownload* CComponentUpdateFactory::CreateDownloader(IComponentCheck** outCheck) {
  try {
    auto queue = std::make_unique<CComponentDownloader>();
    IComponentDownload* object = queue.get();
    LiveDownloaders().insert(object);
    if (outCheck) *outCheck = queue->Controller();
    queue.release();
    return object;
  } catch (...) {
    return nullptr;
  }
}

void CComponentUpdateFactory::DestroyDownloader(IComponentDownload* object, INT_PTR) {
  // A second destroy of the same pointer also finds nothing and returns.
  if (LiveDownloaders().erase(object) == 0) return;  // not one of ours
  delete static_cast<CComponentDownloader*>(object);
}

IComponentInstall* CComponentUpdateFactory::CreateInstaller() {
  try {
    auto installer = std::make_unique<CComponentInstaller>();
    IComponentInstall* object = installer.get();
    LiveInstallers().insert(object);
    installer.release();
    return object;
  } catch (...) {
    return nullptr;
  }
}

void CComponentUpdateFactory::DestroyInstaller(IComponentInstall* object, INT_PTR) {
  if (LiveInstallers().erase(object) == 0) return;
  delete static_cast<CComponentInstaller*>(object);
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
