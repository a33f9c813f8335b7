// The component catalogue records and the readers of Version.xml, Games.xml and each
// Game.xml. The readers take the document text and touch no file; the version controller
// loads the files and owns the records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "update/UpdateInterfaces.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

constexpr uint32_t kPackageChosen = 0x10000;
constexpr int16_t kLobbyId = 0;
constexpr wchar_t kLobbyName[] = L"Ombrahub游戏大厅";

struct PartialPackageInfo {
  int16_t id = 0;
  std::wstring PathInServer;
  std::wstring InstallName;
  ComponentVersion version;
  uint32_t flags = 0;
};

struct DependenceInfo {
  int16_t id = 0;
  int optional = 0;
};

struct ComponentRecord : ComponentInfo {
  std::vector<PartialPackageInfo> packages;
  std::vector<DependenceInfo> dependences;
  std::vector<std::wstring> files;
  std::vector<std::wstring> missingFiles;
};

using Catalogue = std::map<int16_t, std::unique_ptr<ComponentRecord>>;

// ((Major*100 + Minor)*10000 + Build)*100 + Private in signed 64-bit; null packs to 0.
int64_t PackVersion(const ComponentVersion* version);
inline int64_t PackVersion(const ComponentVersion& version) { return PackVersion(&version); }

// Each returns false when the text does not parse or lacks its top element.
bool ReadVersionXml(const char* text, ComponentRecord& hall);
bool ReadGamesXml(const char* text, Catalogue& catalogue);  // entries already present stay
bool ReadGameXml(const char* text, ComponentRecord& entry);
// The same over a document loaded by Utility::LoadXmlDocument; false when it is in error.
bool ReadVersionXml(const TiXmlDocument& document, ComponentRecord& hall);
bool ReadGamesXml(const TiXmlDocument& document, Catalogue& catalogue);
bool ReadGameXml(const TiXmlDocument& document, ComponentRecord& entry);

// Names taken from Games.xml before they become paths: a file name must stay inside the
// download folder, a server path must not leave the update server's tree.
bool IsSafeFileName(const std::wstring& name);
bool IsSafeServerPath(const std::wstring& path);

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
