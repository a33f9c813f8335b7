#include "utility/Path.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "utility/Utf8.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

const wchar_t kBackslash = L'\\';
const wchar_t kConfigFolder[] = L"Config";
const wchar_t kGamesFolder[] = L"Games";
const wchar_t kGamesFile[] = L"Games.xml";
// Game ids in Games.xml lie below this value; it never matches.
const int kGameIdLimit = 0x7FFF;
// Longest program file name that is read (the platform's extended path limit).
const DWORD kMaxModuleName = 32768;

// Full name of the process's program file, or empty when it cannot be read whole.
std::wstring ReadProgramFileName() {
  HMODULE program = GetModuleHandleW(nullptr);
  if (program == nullptr) return std::wstring();
  // Deep program folders are read whole by growing the buffer, never cut short.
  for (DWORD capacity = 1024; capacity <= kMaxModuleName; capacity *= 2) {
    std::vector<wchar_t> name(capacity, L'\0');
    const DWORD length = GetModuleFileNameW(program, name.data(), capacity);
    if (length == 0) return std::wstring();
    if (length < capacity) return std::wstring(name.data(), length);
  }
  return std::wstring();
}

}  // namespace

CPath::CPath() : m_valid(false) {}

CPath::CPath(const wchar_t* text) : m_text(text != nullptr ? text : L""), m_valid(false) {
  Normalize();
}

CPath::CPath(const std::wstring& text) : m_text(text), m_valid(false) { Normalize(); }

void CPath::Assign(const wchar_t* text) {
  m_text = text != nullptr ? text : L"";
  Normalize();
}

void CPath::Normalize() {
  if (!m_text.empty() && m_text.back() == kBackslash) m_text.pop_back();
  m_valid = true;
}

CPath CPath::Combine(const wchar_t* name) const {
  if (!m_valid || name == nullptr) return CPath();
  std::wstring joined = m_text;
  if (name[0] != kBackslash) joined += kBackslash;
  joined += name;
  return CPath(joined);
}

const CPath& GetModuleDirectory() {
  static CPath programFolder;
  if (programFolder.IsValid()) return programFolder;
  const std::wstring fileName = ReadProgramFileName();
  // Keep drive and directory, drop the file name: everything up to the last backslash.
  const size_t lastSeparator = fileName.find_last_of(L"\\/");
  if (lastSeparator == std::wstring::npos) return programFolder;
  programFolder.Assign(fileName.substr(0, lastSeparator + 1).c_str());
  return programFolder;
}

const CPath& GetConfigDirectory() {
  static CPath configFolder;
  if (!configFolder.IsValid()) configFolder = GetModuleDirectory().Combine(kConfigFolder);
  return configFolder;
}

CPath GetGameDirectory(uint16_t gameId) {
  const CPath gamesFile = GetConfigDirectory().Combine(kGamesFile);
  TiXmlDocument document;
  if (!LoadXmlDocument(document, gamesFile)) return CPath();
  const TiXmlNode* games = document.FirstChild("Games");
  if (games == nullptr) return CPath();
  const TiXmlNode* first = games->FirstChild("Game");
  for (const TiXmlElement* game = first != nullptr ? first->ToElement() : nullptr; game != nullptr;
       game = game->NextSiblingElement("Game")) {
    const char* idText = game->Attribute("ID");
    if (idText == nullptr) continue;
    const int id = std::atoi(idText);
    if (id >= kGameIdLimit || static_cast<uint16_t>(id) != gameId) continue;
    std::wstring folder;
    if (!Utf8ToWideString(game->Attribute("Path"), folder) || folder.empty()) return CPath();
    return GetModuleDirectory().Combine(kGamesFolder).Combine(folder);
  }
  return CPath();
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
