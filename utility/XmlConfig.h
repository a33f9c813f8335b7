// XML files: every XML text the client reads goes through ParseXmlDocument, and every XML
// file through LoadXmlDocument: configuration (CXmlConfig and its kinds), Games.xml,
// Version.xml, Game.xml, LobbyConfig.xml, the item catalogues and the room configuration;
// the UI's skin files must load through it too. TinyXML parses recursively, compares each
// attribute with every earlier one of its element, and reads a multi-byte character whole
// even when a NUL ends the text inside it, so texts are size-capped, parsed by a TinyXML that
// stops at a nesting limit and at a cap on attributes per element of its own (the set-up
// patches it), and parsed from a copy that ends at the text's first NUL, padded with NULs.
// CXmlConfig is a TinyXML document loaded at construction from a path, read at once and
// destroyed by its reader (stack or member). Files are opened by their wide path, so program
// folders outside the ANSI code page work. No shared state: one thread per document.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tinyxml.h>

// The limits come from our patches of TinyXML (cmake/tinyxml/).
#ifndef TIXML_MAX_ELEMENT_DEPTH
#error "TinyXML without its nesting limit: run tools/setup.sh"
#endif
#ifndef TIXML_MAX_ELEMENT_ATTRIBUTES
#error "TinyXML without its cap on attributes per element: run tools/setup.sh"
#endif

#include "utility/Path.h"

namespace Ombra {
namespace Client {
namespace Utility {

// Texts and files larger than this are refused (bytes).
constexpr size_t kMaxXmlBytes = 16u << 20;
// Elements nested deeper than this stop TinyXML's parse (TIXML_ERROR_NESTING_TOO_DEEP): its
// parser recurses once per level.
constexpr int kMaxXmlDepth = TIXML_MAX_ELEMENT_DEPTH;
// An element with more attributes than this stops TinyXML's parse
// (TIXML_ERROR_TOO_MANY_ATTRIBUTES): the widest element of the files read here has ten.
constexpr int kMaxXmlAttributes = TIXML_MAX_ELEMENT_ATTRIBUTES;
// NULs after the text: more than the longest UTF-8 sequence TinyXML copies and steps over.
constexpr size_t kXmlPadding = 8;

// Parses the bytes [text, text + length) into document. No NUL is needed; the text ends at
// its first NUL, if any, and nothing after it is parsed. False, with the document's error flag
// set, for a null text, more than kMaxXmlBytes, nesting deeper than kMaxXmlDepth, an element
// with more than kMaxXmlAttributes attributes or a text that does not parse.
bool ParseXmlDocument(TiXmlDocument& document, const char* text, size_t length,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// The bytes of a file, as LoadXmlDocument parses them: CR LF and lone CR become LF, as
// TinyXML's own file loading does, then as ParseXmlDocument.
bool ParseXmlFileBytes(TiXmlDocument& document, const char* bytes, size_t length,
                       TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Reads the file at path (at most kMaxXmlBytes) and parses its bytes as above. False, with the
// document's error flag set, when the path is not valid or the file cannot be opened, read or
// parsed.
bool LoadXmlDocument(TiXmlDocument& document, const CPath& path,
                     TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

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
