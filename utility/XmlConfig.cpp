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

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// TinyXML starts an element at '<' followed by a letter, '_' or any byte of 127 and above.
bool StartsElement(unsigned char c) {
  return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c >= 127;
}

// Follows TinyXML's reading of markup closely enough that every element it descends into is
// counted: regions are skipped only up to the first place TinyXML could end them, so where
// the two differ this sees more elements, never fewer.
class CDepthScanner {
 public:
  CDepthScanner(const char* text, size_t length) : m_end(text + length), m_at(text) {}

  int Run() {
    while (m_at < m_end) {
      const void* open = std::memchr(m_at, '<', static_cast<size_t>(m_end - m_at));
      if (open == nullptr) break;
      m_at = static_cast<const char*>(open);
      Markup();
    }
    return m_deepest;
  }

 private:
  bool StartsWith(const char* prefix) const {
    const size_t length = std::strlen(prefix);
    return static_cast<size_t>(m_end - m_at) >= length && std::memcmp(m_at, prefix, length) == 0;
  }
  // Moves past the first terminator, or to the end.
  void SkipThrough(const char* terminator) {
    const size_t length = std::strlen(terminator);
    for (const char* at = m_at; static_cast<size_t>(m_end - at) >= length; ++at) {
      if (std::memcmp(at, terminator, length) == 0) {
        m_at = at + length;
        return;
      }
    }
    m_at = m_end;
  }
  void SkipSpace() {
    while (m_at < m_end && IsSpace(static_cast<unsigned char>(*m_at))) ++m_at;
  }
  void Markup() {
    if (StartsWith("<!--")) return SkipThrough("-->");
    if (StartsWith("<![CDATA[")) return SkipThrough("]]>");
    if (StartsWith("</")) {
      if (m_depth > 0) --m_depth;
      return SkipThrough(">");
    }
    if (m_at + 1 < m_end && StartsElement(static_cast<unsigned char>(m_at[1]))) return StartTag();
    SkipThrough(">");  // declarations and whatever else TinyXML keeps unparsed
  }
  void StartTag() {
    ++m_at;
    while (m_at < m_end) {
      const char c = *m_at;
      if (c == '>') {
        ++m_at;
        Open();
        return;
      }
      if (c == '/' && m_at + 1 < m_end && m_at[1] == '>') {
        m_at += 2;
        Open();
        --m_depth;
        return;
      }
      ++m_at;
      if (c == '=') Value();
    }
  }
  // An attribute value: quoted up to its closing quote. TinyXML refuses a quote inside an
  // unquoted value, which ends at a blank, '/' or '>', all of which the tag walk handles.
  void Value() {
    SkipSpace();
    if (m_at >= m_end || (*m_at != '"' && *m_at != '\'')) return;
    const void* close = std::memchr(m_at + 1, *m_at, static_cast<size_t>(m_end - m_at - 1));
    m_at = close != nullptr ? static_cast<const char*>(close) + 1 : m_end;
  }
  void Open() {
    ++m_depth;
    if (m_depth > m_deepest) m_deepest = m_depth;
  }

  const char* m_end;
  const char* m_at;
  int m_depth = 0;
  int m_deepest = 0;
};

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

int MeasureXmlDepth(const char* text, size_t length) {
  if (text == nullptr) return 0;
  return CDepthScanner(text, length).Run();
}

bool ParseXmlDocument(TiXmlDocument& document, const char* text, size_t length,
                      TiXmlEncoding encoding) {
  document.Clear();
  document.ClearError();
  if (text == nullptr || length > kMaxXmlBytes) {
    Refuse(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    return false;
  }
  if (MeasureXmlDepth(text, length) > kMaxXmlDepth) {
    Refuse(document, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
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
