/*
 * Tests the module's exported entry points. GetComponentUpdateFactory makes the factory on first
 * use and keeps it until FinalizeComponentUpdater, after which the next call makes a new one. The
 * factory's Destroy calls must ignore any pointer they did not create as that kind, while the
 * objects they did create stay usable. Each test ends with FinalizeComponentUpdater so the next
 * one starts without a factory.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "update/ComponentDownloader.h"
#include "update/ComponentUpdateFactory.h"

namespace FactoryTestCases {
using namespace Ombra::Client::Lobby::Update;

namespace {

// A listener whose callbacks do nothing; it only gives AddListener a real object.
class NullInstallListener : public IComponentInstallEvent {
 public:
  void OnInstallStart(IComponentInstall*, short, const wchar_t*) override {}
  void OnInstallComplete(IComponentInstall*, short, const wchar_t*) override {}
  void OnInstallError(IComponentInstall*, short, const wchar_t*, int, int) override {}
};

}  // namespace

TEST(UpdateExports, TheFactoryIsMadeOnceAndAnewAfterFinalize) {
  EXPECT_TRUE(InitializeComponentUpdater());
  // Finalize before any factory exists does nothing.
  FinalizeComponentUpdater();  // none yet: nothing happens
  IComponentUpdateFactory* first = GetComponentUpdateFactory();
  ASSERT_NE(nullptr, first);
  // The same factory is returned until Finalize.
  EXPECT_EQ(first, GetComponentUpdateFactory());
  FinalizeComponentUpdater();
  IComponentUpdateFactory* second = GetComponentUpdateFactory();
  ASSERT_NE(nullptr, second);
  FinalizeComponentUpdater();
}

TEST(UpdateExports, DestroyCallsIgnoreObjectsOfTheOtherKindAndForeignPointers) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  SetEnvironmentVariableW(L"APPDATA", temp);  // keep the history out of the shared prefix
  IComponentUpdateFactory* factory = GetComponentUpdateFactory();
  IComponentDownload* queue = factory->CreateDownloader(nullptr);  // a null outCheck is fine
  IComponentCheck* check = nullptr;
  // Given outCheck, the downloader also hands back a check object; with no configuration on disk
  // it reports the hall as too old.
  IComponentDownload* queue2 = factory->CreateDownloader(&check);
  ASSERT_NE(nullptr, queue);
  ASSERT_NE(nullptr, check);
  EXPECT_EQ(kStatusLobbyTooOld, check->GetComponentInfo(0, nullptr));
  IComponentInstall* installer = factory->CreateInstaller();
  ASSERT_NE(nullptr, installer);

  // Objects of the other kind, a stack variable and null are each passed to a Destroy call that
  // must ignore them.
  factory->DestroyDownloader(reinterpret_cast<IComponentDownload*>(installer), 0);
  factory->DestroyInstaller(reinterpret_cast<IComponentInstall*>(queue), 0);
  int local = 0;
  factory->DestroyDownloader(reinterpret_cast<IComponentDownload*>(&local), 0);
  factory->DestroyInstaller(nullptr, 0);
  // Both still live and usable.
  NullInstallListener listener;
  EXPECT_TRUE(installer->AddListener(&listener));
  // On a new queue this call returns kDefaultMaxConcurrent.
  EXPECT_EQ(kDefaultMaxConcurrent, queue->SetMaxConcurrent(2));

  factory->DestroyDownloader(queue, 0);
  factory->DestroyDownloader(queue, 0);  // twice: the second is ignored
  factory->DestroyDownloader(queue2, 0);
  factory->DestroyInstaller(installer, 0);
  // Finalize so later tests start with no factory.
  FinalizeComponentUpdater();
}

}  // namespace FactoryTestCases
