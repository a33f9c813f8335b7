// One game channel mapping that the game program scribbles on: the input is the mapping
// (headers and data of both queues), then messages to write. The room's side reads what
// the "to host" queue holds and writes to the "to game" queue, never outside the mapping.
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "hostmodules/gamechannel/ChannelLayout.h"
#include "hostmodules/gamechannel/MessageQueue.h"

using namespace Ombra::GameChannel;

namespace {

// Small, so that wrapping records are common; the layout does not depend on the size.
const uint32_t kMappingSize = 256;
const int kMaxSteps = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the mapping, so that any access beyond it meets the allocator's guard.
  std::unique_ptr<uint8_t[]> mapping(new uint8_t[kMappingSize]);
  std::memset(mapping.get(), 0, kMappingSize);
  const size_t taken = size < kMappingSize ? size : kMappingSize;
  std::memcpy(mapping.get(), data, taken);
  MessageQueue toHost(mapping.get(), kOffsetToHostQueue, ToHostPlace(kMappingSize));
  MessageQueue toGame(mapping.get(), kOffsetToGameQueue, ToGamePlace(kMappingSize));
  const uint32_t largest = toHost.MaxMessageSize();
  std::vector<uint8_t> message;
  for (int i = 0; i < kMaxSteps; ++i) {
    const MessageQueue::Result result = toHost.Read(&message);
    if (result != MessageQueue::Result::kOk) break;
    FUZZ_CHECK(message.size() <= largest);
  }
  // The rest of the input as messages: one length byte, then that many bytes.
  const uint8_t* next = data + taken;
  size_t left = size - taken;
  for (int i = 0; i < kMaxSteps && left > 0; ++i) {
    const size_t length = next[0] < left - 1 ? next[0] : left - 1;
    toGame.Write(next + 1, static_cast<uint32_t>(length));
    next += 1 + length;
    left -= 1 + length;
  }
  return 0;
}
