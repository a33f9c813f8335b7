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

// What TinyXML parses: the text up to its first NUL (with CR LF and lone CR as LF for a file),
// then kXmlPadding NULs. Nothing after the first NUL is copied: TinyXML takes a lead byte and
// the bytes after it as one character even across a NUL, and would parse on behind it.
std::vector<char> PaddedText(const char* text, size_t length, bool fileLineEnds) {
  const void* nul = std::memchr(text, '\0', length);
  if (nul != nullptr) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  std::vector<char> padded(length + kXmlPadding, '\0');
  size_t out = 0;
  for (size_t in = 0; in < length; ++in) {
    if (fileLineEnds && text[in] == '\r') {
      padded[out++] = '\n';
      if (in + 1 < length && text[in + 1] == '\n') ++in;
    } else {
      padded[out++] = text[in];
    }
  }
  return padded;
}

bool Parse(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding,
           bool fileLineEnds) {
  document.Clear();
  document.ClearError();
  if (text == nullptr || length > kMaxXmlBytes) {
    Refuse(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    return false;
  }
  const std::vector<char> padded = PaddedText(text, length, fileLineEnds);
  document.Parse(padded.data(), nullptr, encoding);
  return !document.Error();
}

}  // namespace

bool ParseXmlDocument(TiXmlDocument& document, const char* text, size_t length,
                      TiXmlEncoding encoding) {
  return Parse(document, text, length, encoding, false);
}

bool ParseXmlFileBytes(TiXmlDocument& document, const char* bytes, size_t length,
                       TiXmlEncoding encoding) {
  return Parse(document, bytes, length, encoding, true);
}

bool LoadXmlDocument(TiXmlDocument& document, const CPath& path, TiXmlEncoding encoding) {
  std::vector<char> bytes;
  if (!ReadXmlFile(path, bytes)) {
    document.Clear();
    document.ClearError();
    Refuse(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    return false;
  }
  return ParseXmlFileBytes(document, bytes.data(), bytes.size(), encoding);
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
