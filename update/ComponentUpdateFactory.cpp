#include "update/ComponentUpdateFactory.h"

#include "update/ComponentDownloader.h"
#include "update/ComponentInstaller.h"

#include <new>

namespace Ombra::Client::Lobby::Update {

std::set<const void*>& CComponentUpdateFactory::LiveDownloaders() {
    static std::set<const void*> live;
    return live;
}

std::set<const void*>& CComponentUpdateFactory::LiveInstallers() {
    static std::set<const void*> live;
    return live;
}

IComponentDownload* CComponentUpdateFactory::CreateDownloader(IComponentCheck** outCheck) {
    auto* queue = new (std::nothrow) CComponentDownloader();
    if (!queue) return nullptr;
    IComponentDownload* object = queue;
    LiveDownloaders().insert(object);
    if (outCheck) *outCheck = queue->Controller();
    return object;
}

void CComponentUpdateFactory::DestroyDownloader(IComponentDownload* object, INT_PTR) {
    if (LiveDownloaders().erase(object) == 0) return;  // not one of ours
    delete static_cast<CComponentDownloader*>(object);
}

IComponentInstall* CComponentUpdateFactory::CreateInstaller() {
    auto* installer = new (std::nothrow) CComponentInstaller();
    if (!installer) return nullptr;
    IComponentInstall* object = installer;
    LiveInstallers().insert(object);
    return object;
}

void CComponentUpdateFactory::DestroyInstaller(IComponentInstall* object, INT_PTR) {
    if (LiveInstallers().erase(object) == 0) return;
    delete static_cast<CComponentInstaller*>(object);
}

}  // namespace Ombra::Client::Lobby::Update
