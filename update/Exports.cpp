// Update.dll's exports. No exception leaves them.
#include "update/ComponentUpdateFactory.h"

namespace {
// Made on the first GetComponentUpdateFactory call. Nothrow new leaves it null on failure, so a
// later call tries again.
Ombra::Client::Lobby::Update::CComponentUpdateFactory* g_factory = nullptr;
}

extern "C" bool InitializeComponentUpdater() { return true; }

extern "C" Ombra::Client::Lobby::Update::IComponentUpdateFactory* GetComponentUpdateFactory() {
  if (!g_factory)
    g_factory = new (std::nothrow) Ombra::Client::Lobby::Update::CComponentUpdateFactory();
  return g_factory;
}

extern "C" void FinalizeComponentUpdater() {
  // Deleting null does nothing, so a repeated or early call is harmless.
  delete g_factory;
  g_factory = nullptr;
}
