// Shared by the fuzz targets: the room id the seeds carry, and the checks a target makes
// beyond "no crash" (a broken promise of a decoder aborts like a sanitizer finding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace OmbraFuzz {

// The room every room seed is for; another id is simply a dropped packet.
constexpr int kRoomId = 7;

// Aborts with the broken promise, so libFuzzer saves the input as a crash.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)

// The first byte chooses among count decoders; the rest is their input.
struct Selected {
  unsigned choice;
  const uint8_t* data;
  size_t size;
};
inline bool Select(const uint8_t* data, size_t size, unsigned count, Selected* out) {
  if (size == 0) return false;
  *out = {static_cast<unsigned>(data[0] % count), data + 1, size - 1};
  return true;
}

// Walks a run of records, each behind a one-byte length times scale (so that one byte reaches
// the largest record); a last record cut short is given as it is.
template <typename Record>
void ForEachRecord(const uint8_t* data, size_t size, size_t scale, Record record) {
  size_t at = 0;
  while (at < size) {
    size_t length = static_cast<size_t>(data[at]) * scale;
    ++at;
    if (length > size - at) length = size - at;
    record(data + at, length);
    at += length;
  }
}

}  // namespace OmbraFuzz
