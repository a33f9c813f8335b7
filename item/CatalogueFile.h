// Loading a catalogue file by its wide path, so that a program folder whose name the ANSI
// code page cannot spell still loads. Any thread; no state.
#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

// The file at path through Utility::LoadXmlDocument (wide path, size cap, nesting limit), as
// UTF-8. False when it cannot be read or parsed.
bool LoadCatalogue(const wchar_t* path, TiXmlDocument& document);

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
