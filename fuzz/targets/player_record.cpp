// The variable-length player record, alone and as a counted list.
#include <vector>

#include "FuzzInput.h"
#include "room/model/PlayerRecordReader.h"

using namespace Ombra::Client::Lobby::Room::Refactoring;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same fixed date on every run, so an input decodes the same way whatever day the fuzzer
  // runs.
  const LocalDate today = {2024, 6, 15};
  {
    Ombra::Client::Utility::CPacketReader buffer(data, size);
    PlayerRecord record = {};
    // One record from the start of the input; the byte count it returns must lie between 0 and the
    // input size.
    const int read = ReadPlayerRecord(buffer, &record, today);
    FUZZ_CHECK(read >= 0 && static_cast<size_t>(read) <= size);
    FUZZ_CHECK(buffer.GetPosition() <= size);
  }
  if (size >= 2) {
    // u16 count, then records.
    Ombra::Client::Utility::CPacketReader buffer(data, size);
    uint16_t count = 0;
    // The count comes from the first two bytes; the list reader may stop early, so fewer records
    // than count pass, but never more.
    buffer.ReadU16(count);
    std::vector<PlayerRecord> records;
    ReadPlayerRecordList(buffer, count, &records, today);
    FUZZ_CHECK(records.size() <= count);
    FUZZ_CHECK(buffer.GetPosition() <= size);
  }
  return 0;
}
