// XML configuration files: CXmlConfig is a TinyXML document loaded at construction from a
// path, read at once through the document interface and destroyed by its reader (stack or
// member). A file that cannot be opened or parsed shows only as the document's error flag.
// Files are opened by their wide path, so program folders outside the ANSI code page work.
// One thread per object.
#pragma once

#include <cstdint>

#include <tinyxml.h>

#include "utility/Path.h"

namespace Ombra {
namespace Client {
namespace Utility {

// Loads the file at path into document, detecting the encoding. False, with the document's
// error flag set, when the path is not valid or the file cannot be opened or parsed.
bool LoadXmlDocument(TiXmlDocument& document, const CPath& path);

class CXmlConfig : public TiXmlDocument, public CPath {
 public:
  explicit CXmlConfig(const CPath& path);
  ~CXmlConfig() override;

  CXmlConfig(const CXmlConfig&) = delete;
  CXmlConfig& operator=(const CXmlConfig&) = delete;
};

// A file of the configuration folder, by file name ("LobbyConfig.xml").
class CCommonConfig : public CXmlConfig {
 public:
  explicit CCommonConfig(const wchar_t* fileName);
};

// The Game.xml of one game's folder.
class CGameConfig : public CXmlConfig {
 public:
  explicit CGameConfig(uint16_t gameId);

  uint16_t GetGameId() const { return m_gameId; }
  // The game program's file below the game's folder; empty and not valid when the file,
  // Game/GameConfig or its ExeFile attribute is missing or empty.
  CPath GetExeFile() const;

 private:
  uint16_t m_gameId;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
