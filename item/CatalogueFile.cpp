#include "item/CatalogueFile.h"

#include <windows.h>

#include <tinyxml.h>

#include "item/CatalogueFormat.h"
#include "utility/ScopedHandle.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

namespace {

using Utility::CScopedHandle;

// ReadFile moves at most this much per call.
const DWORD kReadChunkBytes = 1024 * 1024;

}  // namespace

bool ReadCatalogueFile(const wchar_t* path, std::string& bytes) {
  if (!path) return false;
  CScopedHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > kMaxCatalogueBytes) {
    return false;
  }
  bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD wanted = left < kReadChunkBytes ? static_cast<DWORD>(left) : kReadChunkBytes;
    DWORD read = 0;
    if (!ReadFile(file.Get(), &bytes[done], wanted, &read, nullptr)) return false;
    if (read == 0) break;  // the file shrank while we read it
    done += read;
  }
  bytes.resize(done);
  return true;
}

bool LoadCatalogue(const wchar_t* path, TiXmlDocument& document) {
  std::string bytes;
  return ReadCatalogueFile(path, bytes) && ParseCatalogue(bytes.data(), bytes.size(), document);
}

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
