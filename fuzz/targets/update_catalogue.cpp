// The component catalogue's XML: Version.xml, Games.xml and Game.xml. The first byte picks
// the reader; the rest is the document text (up to its first NUL, as a loaded file would be).
#include <string>

#include "FuzzInput.h"
#include "update/Catalogue.h"

using namespace Ombra::Client::Lobby::Update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, 3, &in)) return 0;
  const std::string text(reinterpret_cast<const char*>(in.data), in.size);
  switch (in.choice) {
    case 0: {
      ComponentRecord hall;
      ReadVersionXml(text.c_str(), hall);
      break;
    }
    case 1: {
      Catalogue catalogue;
      ReadGamesXml(text.c_str(), catalogue);
      for (const auto& entry : catalogue) {
        FUZZ_CHECK(entry.second != nullptr);
        for (const auto& package : entry.second->packages) {
          if (!package.InstallName.empty()) (void)IsSafeFileName(package.InstallName);
        }
      }
      break;
    }
    case 2: {
      ComponentRecord entry;
      ReadGameXml(text.c_str(), entry);
      break;
    }
  }
  return 0;
}
