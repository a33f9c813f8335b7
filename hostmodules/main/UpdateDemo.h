// CUpdateDemo: the update part of the demo host. It loads Update.dll from the program
// folder, reads the catalogue (Config\Games.xml, each game's Game.xml), and when the demo
// game is marked as required it downloads the game's installer from the update server of
// Config\LobbyConfig.xml, records the download in download.his and runs the installer
// (signed by a publisher that LobbyConfig.xml pins). The download folder is
// %APPDATA%\Ombrahub\Download; the demo points APPDATA at the program folder's AppData so
// that it stays inside the demo's own folder. Made and run by the demo host on the UI thread.
#pragma once

#include <string>

#include "hostmodules/main/DemoOutput.h"
#include "update/UpdateInterfaces.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {

namespace Update = Client::Lobby::Update;

constexpr short kDemoGameId = 7;

class CUpdateDemo final : private Update::IComponentDownloadEvent,
                          private Update::IComponentInstallEvent {
 public:
  explicit CUpdateDemo(CDemoOutput& output) : m_output(output) {}
  CUpdateDemo(const CUpdateDemo&) = delete;
  CUpdateDemo& operator=(const CUpdateDemo&) = delete;

  // True when the required game was downloaded, recorded and installed.
  bool Run();

 private:
  bool Download(Update::IComponentDownload* queue, Update::IComponentCheck* check);
  bool Install(Update::IComponentUpdateFactory* factory);
  void SayStatus(Update::IComponentCheck* check);
  void Say(const std::wstring& text) { m_output.Say(L"Main.dll: " + text); }

  // IComponentDownloadEvent
  void OnProgress(int taskId, int done, int total) override;
  void OnComplete(int taskId, const wchar_t* localPath) override;
  void OnError(int taskId, int code, int detail, INT_PTR extra) override;
  // IComponentInstallEvent
  void OnInstallStart(Update::IComponentInstall* sender, short id, const wchar_t* path) override;
  void OnInstallComplete(Update::IComponentInstall* sender, short id, const wchar_t* path) override;
  void OnInstallError(Update::IComponentInstall* sender, short id, const wchar_t* path, int kind,
                      int exitCode) override;

  CDemoOutput& m_output;
  std::wstring m_downloaded;  // the installer's local path once the download is complete
  bool m_downloadFailed = false;
  bool m_installed = false;
  bool m_installFailed = false;
  int m_lastShownQuarter = -2;  // -1: started, 0-4: quarters of the file
};

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
