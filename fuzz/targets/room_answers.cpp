// The room's answers and notices that take a byte range: enter, leave, watch, stop watching,
// status, server game data, table notice, kick, lock, player action, talk and the
// logic-server login answer (the seat answer has a target of its own). The first byte picks
// the decoder.
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "room/processors/EnterLeaveRoomProtocol.h"
#include "room/processors/MiniGameProtocol.h"
#include "room/processors/TableProtocols.h"
#include "room/processors/TalkOnTableProtocol.h"
#include "room/protocol/LoginMessages.h"

using namespace Ombra::Client::Lobby::LogicServer::Protocol;

namespace {

// The number of decoder cases in the switch below, 0 to 12, given to Select as the number of
// choices.
const unsigned kDecoders = 13;

// Checks shared by the table answers: the decoded text is never longer than the body, and none of
// the decoders routed here may add player records.
void CheckAnswer(const TableAnswer& answer, uint32_t length) {
  FUZZ_CHECK(answer.text.size() <= length);
  FUZZ_CHECK(answer.records.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OmbraFuzz::Selected in;
  if (!OmbraFuzz::Select(data, size, kDecoders, &in)) return 0;
  // The decoders take a 32-bit length.
  const uint32_t length = static_cast<uint32_t>(in.size);
  const int room = OmbraFuzz::kRoomId;
  // One TableAnswer serves cases 1 to 4; each input runs a single case, so the answer is never
  // reused between decoders.
  TableAnswer answer;
  switch (in.choice) {
    case 0: {
      const EnterAnswer enter = DecodeEnterAnswer(in.data, length, room);
      FUZZ_CHECK(enter.text.size() <= length);
      break;
    }
    case 1:
      DecodeLeaveAnswer(in.data, length, room, &answer);
      CheckAnswer(answer, length);
      break;
    case 2:
      DecodeWatchAnswer(in.data, length, room, &answer);
      CheckAnswer(answer, length);
      break;
    case 3:
      DecodeStopWatchingAnswer(in.data, length, room, &answer);
      CheckAnswer(answer, length);
      break;
    case 4:
      DecodeStatus2Answer(in.data, length, room, &answer);
      CheckAnswer(answer, length);
      break;
    case 5: {
      std::vector<std::vector<uint8_t>> items;
      // Each item must be non-empty, and together the items cannot exceed the body, so no item
      // holds more bytes than the body has.
      DecodeServerGameData(in.data, length, room, &items);
      size_t total = 0;
      for (const auto& item : items) {
        FUZZ_CHECK(!item.empty());
        total += item.size();
      }
      FUZZ_CHECK(total <= length);
      break;
    }
    case 6: {
      TableNotice notice;
      DecodeTableNotice(in.data, length, room, &notice);
      FUZZ_CHECK(notice.text.size() <= length);
      break;
    }
    case 7: {
      KickAnswer kick;
      DecodeKickAnswer(in.data, length, room, &kick);
      FUZZ_CHECK(kick.text.size() <= length);
      break;
    }
    case 8: {
      LockNotice lock;
      DecodeLockNotice(in.data, length, room, &lock);
      FUZZ_CHECK(lock.text.size() <= length);
      break;
    }
    case 9: {
      PlayerAction action;
      // The action range is checked only when the decoder accepts the body; a refused body may
      // leave the action unset.
      if (DecodePlayerAction(in.data, length, room, &action)) {
        FUZZ_CHECK(action.action >= kFirstPlayerAction && action.action <= kLastPlayerAction);
      }
      break;
    }
    case 10:
    // The talk answer and the table talk share the text check; the choice picks which decoder
    // fills talk.
    case 11: {
      TableTalk talk;
      if (in.choice == 10) {
        DecodeTalkAnswer(in.data, length, room, &talk);
      } else {
        DecodeTableTalk(in.data, length, room, &talk);
      }
      FUZZ_CHECK(talk.text.size() <= length);
      break;
    }
    case 12: {
      // The login answer is decoded without a room id and its message is bounded by the body.
      const LoginAnswer login = DecodeLoginAnswer(in.data, length);
      FUZZ_CHECK(login.message.size() <= length);
      break;
    }
  }
  return 0;
}
