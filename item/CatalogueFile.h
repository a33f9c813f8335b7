// Reading a catalogue file by its wide path, so that a program folder whose name the ANSI
// code page cannot spell still loads. Any thread; no state.
#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

// Largest catalogue file read, in bytes; the real files are a few hundred kilobytes.
const std::size_t kMaxCatalogueBytes = 16 * 1024 * 1024;

// The whole file at path into bytes. False when it cannot be opened or read or is larger
// than kMaxCatalogueBytes.
bool ReadCatalogueFile(const wchar_t* path, std::string& bytes);

// ReadCatalogueFile, then ParseCatalogue.
bool LoadCatalogue(const wchar_t* path, TiXmlDocument& document);

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
