// download.his images: the records that decode encode back to an image that decodes to the
// same records.
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "update/DownloadHistory.h"

using namespace Ombra::Client::Lobby::Update;

namespace {

// Compares each of the seven version fields, so the round trip check fails if any single one
// changes.
bool SameVersion(const ComponentVersion& a, const ComponentVersion& b) {
  return a.Major == b.Major && a.Minor == b.Minor && a.Private == b.Private && a.Type == b.Type &&
         a.TypeCode == b.TypeCode && a.Reserved == b.Reserved && a.Build == b.Build;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<DownloadHistoryRecord> records = DecodeHistory(data, size);
  // Every name DecodeHistory accepts must already be within kHistoryMaxNameUnits.
  for (const auto& record : records) FUZZ_CHECK(record.fileName.size() <= kHistoryMaxNameUnits);
  const std::vector<uint8_t> image = EncodeHistory(records);
  // Decoding the re-encoded image must give back the same count and, record by record in order,
  // the same id, name, kind and version.
  const std::vector<DownloadHistoryRecord> again = DecodeHistory(image.data(), image.size());
  FUZZ_CHECK(again.size() == records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    FUZZ_CHECK(again[i].id == records[i].id);
    FUZZ_CHECK(again[i].fileName == records[i].fileName);
    FUZZ_CHECK(again[i].kind == records[i].kind);
    FUZZ_CHECK(SameVersion(again[i].version, records[i].version));
  }
  return 0;
}
