#include "utility/XmlConfig.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "utility/ScopedHandle.h"
#include "utility/Utf8.h"

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

const wchar_t kGameFile[] = L"Game.xml";

void Refuse(TiXmlDocument& document, int error) {
  document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// The whole file, or false when it cannot be opened or read or is larger than kMaxXmlBytes.
bool ReadXmlFile(const CPath& path, std::vector<char>& bytes) {
  if (!path.IsValid() || path.IsEmpty()) return false;
  const CScopedHandle file(CreateFileW(path.GetString(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > kMaxXmlBytes) {
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return bytes.empty() ||
         (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
          read == bytes.size());
}

// CR LF and a lone CR become LF, in place.
void NormalizeLineEnds(std::vector<char>& bytes) {
  size_t out = 0;
  for (size_t in = 0; in < bytes.size(); ++in) {
    if (bytes[in] == '\r') {
      bytes[out++] = '\n';
      if (in + 1 < bytes.size() && bytes[in + 1] == '\n') ++in;
    } else {
      bytes[out++] = bytes[in];
    }
  }
  bytes.resize(out);
}

}  // namespace

bool ParseXmlDocument(TiXmlDocument& document, const char* text, size_t length,
                      TiXmlEncoding encoding) {
  document.Clear();
  document.ClearError();
  if (text == nullptr || length > kMaxXmlBytes) {
    Refuse(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    return false;
  }
  std::vector<char> padded(length + kXmlPadding, '\0');
  if (length != 0) std::memcpy(padded.data(), text, length);
  document.Parse(padded.data(), nullptr, encoding);
  return !document.Error();
}

bool LoadXmlDocument(TiXmlDocument& document, const CPath& path, TiXmlEncoding encoding) {
  std::vector<char> bytes;
  if (!ReadXmlFile(path, bytes)) {
    document.Clear();
    document.ClearError();
    Refuse(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    return false;
  }
  NormalizeLineEnds(bytes);
  return ParseXmlDocument(document, bytes.data(), bytes.size(), encoding);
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
