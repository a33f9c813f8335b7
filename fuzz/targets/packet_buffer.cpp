// The packet buffer's readers driven by a script: the first byte is the number of steps, the
// next bytes the steps, the rest the packet. The cursor never leaves the packet, and every
// text read writes back to the same text.
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "utility/PacketBuffer.h"
#include "utility/Utf8.h"

using Ombra::Client::Utility::CPacketBuffer;

namespace {

const size_t kMaxSteps = 32;

// A text read from the packet is written to a packet string and read back unchanged.
void CheckRoundTrip(const wchar_t* text) {
  const int field = CPacketBuffer::StringFieldSize(text);
  FUZZ_CHECK(field >= 2);
  std::vector<uint8_t> bytes(static_cast<size_t>(field));
  CPacketBuffer writer(bytes.data(), bytes.size());
  const int written = writer.WriteString(text);
  if (written == 0) return;  // too long for a packet string
  FUZZ_CHECK(writer.IsOk() && writer.GetPosition() == bytes.size());
  CPacketBuffer reader(bytes.data(), bytes.size());
  const wchar_t* again = reader.ReadString();
  FUZZ_CHECK(again != nullptr && std::wcscmp(again, text) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t steps = data[0] % (kMaxSteps + 1);
  if (size < 1 + steps) return 0;
  const uint8_t* script = data + 1;
  // The packet in memory of its own, so that a read past its end meets the allocator's guard.
  const size_t packetSize = size - 1 - steps;
  std::unique_ptr<uint8_t[]> packet(new uint8_t[packetSize > 0 ? packetSize : 1]);
  std::memcpy(packet.get(), script + steps, packetSize);
  CPacketBuffer reader(packet.get(), packetSize);
  wchar_t small[8];
  wchar_t large[300];
  uint8_t raw[64];
  for (size_t i = 0; i < steps; ++i) {
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    switch (script[i] & 7) {
      case 0:
        reader.ReadU8(u8);
        break;
      case 1:
        reader.ReadU16(u16);
        break;
      case 2:
        reader.ReadU32(u32);
        break;
      case 3: {
        const wchar_t* text = reader.ReadString();
        if (text != nullptr) CheckRoundTrip(text);
        break;
      }
      case 4: {
        const int used = reader.ReadStringTo(small, 8);
        if (used > 2) FUZZ_CHECK(std::wcslen(small) < 8);
        break;
      }
      case 5: {
        const int used = reader.ReadStringTo(large, 300);
        if (used > 2) FUZZ_CHECK(std::wcslen(large) < 300);
        break;
      }
      case 6:
        reader.ReadBytes((script[i] >> 3) + 1u, raw);
        break;
      case 7:
        (void)reader.GetCursor();
        break;
    }
    FUZZ_CHECK(reader.GetPosition() <= packetSize);
  }
  return 0;
}
