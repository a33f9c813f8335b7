#include "utility/XmlConfig.h"

#include <cstdio>
#include <string>

#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

const wchar_t kGameFile[] = L"Game.xml";

}  // namespace

bool LoadXmlDocument(TiXmlDocument& document, const CPath& path) {
  document.Clear();
  document.ClearError();
  FILE* file = nullptr;
  if (path.IsValid() && !path.IsEmpty()) file = _wfopen(path.GetString(), L"rb");
  if (file == nullptr) {
    document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                      TIXML_ENCODING_UNKNOWN);
    return false;
  }
  const bool loaded = document.LoadFile(file, TIXML_DEFAULT_ENCODING);
  std::fclose(file);
  return loaded && !document.Error();
}

CXmlConfig::CXmlConfig(const CPath& path) : CPath(path) { LoadXmlDocument(*this, *this); }

CXmlConfig::~CXmlConfig() = default;

CCommonConfig::CCommonConfig(const wchar_t* fileName)
    : CXmlConfig(GetConfigDirectory().Combine(fileName)) {}

CGameConfig::CGameConfig(uint16_t gameId)
    : CXmlConfig(GetGameDirectory(gameId).Combine(kGameFile)), m_gameId(gameId) {}

CPath CGameConfig::GetExeFile() const {
  if (Error()) return CPath();
  const TiXmlNode* game = FirstChild("Game");
  const TiXmlNode* config = game != nullptr ? game->FirstChild("GameConfig") : nullptr;
  const TiXmlElement* element = config != nullptr ? config->ToElement() : nullptr;
  if (element == nullptr) return CPath();
  std::wstring exeFile;
  if (!Utf8ToWideString(element->Attribute("ExeFile"), exeFile) || exeFile.empty()) {
    return CPath();
  }
  return GetGameDirectory(m_gameId).Combine(exeFile);
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
