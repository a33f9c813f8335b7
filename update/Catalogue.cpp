/*
 * Reads update data from XML text with TinyXML into ComponentRecord fields: the lobby's own
 * version document, the list of games with their versions, partial packages and dependences, and
 * one game's installed version and file list. Each reader returns false on a parse error or a
 * missing top element and otherwise true, keeping fields whose attributes are absent or empty.
 * PackVersion folds a version into one comparable integer, and IsSafeFileName and IsSafeServerPath
 * reject names and server paths of certain forms.
 */
#include "update/Catalogue.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <tinyxml.h>

#include "update/Folders.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

namespace {

constexpr size_t kMaxSafeNameUnits = 200;

// The standard atoi rule: leading blanks, a sign, decimal digits; 0 without digits.
// Values beyond 32 bits are clamped, then the caller cuts to its field's width.
int ReadInt(const TiXmlElement* element, const char* name) {
  const char* text = element->Attribute(name);
  if (!text) return 0;
  // strtoll stops at the first non-digit, so "12abc" reads as 12 and "abc" as 0.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ReadString(const TiXmlElement* element, const char* name, std::wstring& field) {
  const char* text = element->Attribute(name);
  // A missing or empty attribute, or one whose conversion yields nothing, leaves the field's
  // earlier value in place.
  if (!text || !*text) return;
  std::wstring wide = Utf8ToWideString(text);
  if (!wide.empty()) field = std::move(wide);
}

void ReadVersionElement(const TiXmlElement* element, ComponentVersion& version) {
  version.TypeCode = static_cast<int8_t>(ReadInt(element, "TypeCode"));
  version.Build = static_cast<int16_t>(ReadInt(element, "Build"));
  version.Major = static_cast<int8_t>(ReadInt(element, "Major"));
  version.Minor = static_cast<int8_t>(ReadInt(element, "Minor"));
  version.Private = static_cast<int8_t>(ReadInt(element, "Private"));
  version.Type = static_cast<int8_t>(ReadInt(element, "Type"));
  std::wstring name;
  ReadString(element, "DisplayName", name);
  // An absent DisplayName keeps the old one; a longer name is cut to kDisplayNameUnits - 1 units
  // so the terminator always fits.
  if (!name.empty()) {
    const size_t n = std::min<size_t>(name.size(), kDisplayNameUnits - 1);
    name.copy(version.DisplayName, n);
    version.DisplayName[n] = 0;
  }
}

void ReadPartialPackages(const TiXmlElement* list, ComponentRecord& entry) {
  // Every child element becomes a package whatever its tag, and entry.id must already be set
  // because each package copies it.
  for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
    PartialPackageInfo package;
    package.id = entry.id;
    package.version.Build = static_cast<int16_t>(ReadInt(e, "Build"));
    package.version.Major = static_cast<int8_t>(ReadInt(e, "Major"));
    package.version.Minor = static_cast<int8_t>(ReadInt(e, "Minor"));
    package.version.Private = static_cast<int8_t>(ReadInt(e, "Private"));
    ReadString(e, "PathInServer", package.PathInServer);
    ReadString(e, "InstallName", package.InstallName);
    entry.packages.push_back(std::move(package));
  }
}

void ReadDependences(const TiXmlElement* list, ComponentRecord& entry) {
  for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
    DependenceInfo dependence;
    dependence.id = static_cast<int16_t>(ReadInt(e, "ID"));
    const char* optional = e->Attribute("Optional");
    // Only the exact text "true" counts; "True" or "1" read as not optional.
    dependence.optional = (optional && std::strcmp(optional, "true") == 0) ? 1 : 0;
    entry.dependences.push_back(dependence);
  }
}

bool Parse(TiXmlDocument& document, const char* text) {
  // text must be NUL-terminated because its length comes from strlen; null text fails without
  // parsing.
  return text && Utility::ParseXmlDocument(document, text, std::strlen(text));
}

bool HasParentStep(const std::wstring& path) {
  size_t start = 0;
  // Splits on both separators: "a/../b" yields "a" then ".." and returns true, while a trailing
  // separator yields an empty last part, which never matches.
  while (start <= path.size()) {
    const size_t end = path.find_first_of(L"/\\", start);
    const std::wstring part =
        path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part == L"..") return true;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

int64_t PackVersion(const ComponentVersion* v) {
  if (!v) return 0;
  // Example: Major 3, Minor 2, Build 15, Private 7 give (302 * 10000 + 15) * 100 + 7 = 302001507,
  // so Major outweighs Minor, then Build, then Private.
  return ((static_cast<int64_t>(v->Major) * 100 + v->Minor) * 10000 + v->Build) * 100 + v->Private;
}

bool ReadVersionXml(const char* text, ComponentRecord& hall) {
  TiXmlDocument document;
  return Parse(document, text) && ReadVersionXml(document, hall);
}

bool ReadVersionXml(const TiXmlDocument& document, ComponentRecord& hall) {
  if (document.Error()) return false;
  const TiXmlElement* top = document.FirstChildElement("Version");
  if (!top) return false;
  ReadString(top, "PathInServer", hall.PathInServer);
  ReadString(top, "DisplayName", hall.Name);
  ReadString(top, "InstallerName", hall.InstallerName);
  ReadVersionElement(top, hall.LobbyVersion);
  // After this read the installed version starts out equal to the lobby version.
  hall.InstalledVersion = hall.LobbyVersion;
  return true;
}

bool ReadGamesXml(const char* text, Catalogue& catalogue) {
  TiXmlDocument document;
  return Parse(document, text) && ReadGamesXml(document, catalogue);
}

bool ReadGamesXml(const TiXmlDocument& document, Catalogue& catalogue) {
  if (document.Error()) return false;
  const TiXmlElement* games = document.FirstChildElement("Games");
  if (!games) return false;
  for (const TiXmlElement* e = games->FirstChildElement(); e; e = e->NextSiblingElement()) {
    // Elements without an ID attribute are skipped; an ID with no digits reads as 0 and is kept.
    if (!e->Attribute("ID")) continue;
    auto entry = std::make_unique<ComponentRecord>();
    entry->id = static_cast<int16_t>(ReadInt(e, "ID"));
    ReadString(e, "Path", entry->Path);
    ReadString(e, "Name", entry->Name);
    ReadString(e, "PathInServer", entry->PathInServer);
    ReadString(e, "InstallerName", entry->InstallerName);
    // Child tags are matched exactly and unknown ones ignored; a repeated version tag overwrites
    // the numbers read before it.
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      const std::string name = c->Value();
      if (name == "LatestVersion")
        ReadVersionElement(c, entry->LatestVersion);
      else if (name == "PromptVersion")
        ReadVersionElement(c, entry->PromptVersion);
      else if (name == "LobbyVersion")
        ReadVersionElement(c, entry->LobbyVersion);
      else if (name == "PermitedVersion")
        ReadVersionElement(c, entry->PermitedVersion);
      else if (name == "PartialPackage")
        ReadPartialPackages(c, *entry);
      else if (name == "Dependence")
        ReadDependences(c, *entry);
    }
    catalogue.emplace(entry->id, std::move(entry));  // a repeated id keeps the first
  }
  return true;
}

bool ReadGameXml(const char* text, ComponentRecord& entry) {
  TiXmlDocument document;
  return Parse(document, text) && ReadGameXml(document, entry);
}

bool ReadGameXml(const TiXmlDocument& document, ComponentRecord& entry) {
  if (document.Error()) return false;
  const TiXmlElement* game = document.FirstChildElement("Game");
  if (!game) return false;
  if (const TiXmlElement* version = game->FirstChildElement("GameVersion")) {
    ReadVersionElement(version, entry.InstalledVersion);
  }
  if (const TiXmlElement* files = game->FirstChildElement("Files")) {
    for (const TiXmlElement* f = files->FirstChildElement(); f; f = f->NextSiblingElement()) {
      std::wstring name;
      ReadString(f, "name", name);
      // Files with a missing or empty name are dropped, and names are appended to whatever
      // entry.files already holds.
      if (!name.empty()) entry.files.push_back(std::move(name));
    }
  }
  return true;
}

bool IsSafeFileName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxSafeNameUnits || name == L"." || name == L"..")
    return false;
  for (wchar_t c : name) {
    // Control characters and the characters Windows forbids in file names fail the check, so "a:b"
    // and "x?" are rejected.
    if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  }
  // A trailing dot or space is rejected, so "setup." and "setup " fail.
  return name.back() != L'.' && name.back() != L' ';
}

bool IsSafeServerPath(const std::wstring& path) {
  // An empty path passes; "games/../x" fails on its ".." part and "games//x" on the double slash
  // below.
  if (path.size() > kMaxSafeNameUnits || HasParentStep(path)) return false;
  for (wchar_t c : path) {
    if (c < 0x20 || c == L'\\' || c == L':' || c == L'?' || c == L'#') return false;
  }
  return path.find(L"//") == std::wstring::npos;
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
