// DemoGame.exe "<channel name>": the demo's game program. It opens the room's game channel,
// says ready, prints the start information and the player list it receives, sends a notice,
// a line of table talk and a piece of game data, prints the answers to the talk and the data
// as they come, and ends on its own (or at once on the room's close message). It reads the messages with its
// own small decoder, as a game program of another vendor would.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostmodules/gamechannel/GameChannel.h"
#include "tests/support/HangGuard.h"

namespace {

using Ombra::GameChannel::GameChannel;

constexpr uint32_t kHeaderSize = 16;
constexpr uint16_t kStartInfo = 0x002;
constexpr uint16_t kPlayerList = 0x003;
constexpr uint16_t kClose = 0x502;
constexpr uint16_t kEnd = 0x503;
constexpr uint16_t kServerData = 0x602;
constexpr uint16_t kTalkRefused = 0x801;
constexpr uint16_t kTableTalk = 0x804;
constexpr uint16_t kNotice = 0xB02;
constexpr uint16_t kTalk = 0x803;
constexpr uint16_t kGameData = 0x601;
// Longest wait for each awaited message (the start information and player list, then the
// answers to the demo's own messages); they come at once unless something went wrong. A hang
// guard, scaled like every wait of the demo and the tests.
const DWORD kAwaitMs = Ombra::TestSupport::HangGuardMs(15000);
constexpr size_t kPlayerFormSize = 141;
constexpr size_t kNameBytes = 32;

// Big-endian reader over one body; reads past the end give zeros and clear ok.
struct Reader {
  const uint8_t* at;
  size_t left;
  bool ok = true;
  uint32_t Take(size_t width) {
    if (left < width) return ok = false, 0;
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | at[i];
    at += width, left -= width;
    return value;
  }
  const uint8_t* Skip(size_t width) {
    if (left < width) return ok = false, nullptr;
    const uint8_t* start = at;
    at += width, left -= width;
    return start;
  }
  std::string Text() {
    const uint32_t field = Take(2);
    if (field == 0) return std::string();
    const uint8_t* bytes = Skip(field);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), field - 1) : std::string();
  }
};

// The hall starts the program without its own standard output, so every line also goes to
// DemoGame.log in the working directory (the game's folder) and to the debugger output.
void Say(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  std::fputs(line, stdout);
  OutputDebugStringA(line);
  if (FILE* log = std::fopen("DemoGame.log", "a")) {
    std::fputs(line, log);
    std::fclose(log);
  }
}

uint32_t LittleEndian32(const uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

std::vector<uint8_t> Message(uint16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> m(kHeaderSize + body.size(), 0);
  const uint32_t total = static_cast<uint32_t>(m.size());
  std::memcpy(m.data(), &total, 4);
  m[4] = kHeaderSize;
  m[6] = static_cast<uint8_t>(id), m[7] = static_cast<uint8_t>(id >> 8);
  if (!body.empty()) std::memcpy(m.data() + kHeaderSize, body.data(), body.size());
  return m;
}

std::vector<uint8_t> PacketString(const std::string& text) {
  std::vector<uint8_t> out{static_cast<uint8_t>((text.size() + 1) >> 8),
                           static_cast<uint8_t>(text.size() + 1)};
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return out;
}

// One player form: u32 user id, then blocks {tag, length, bytes} up to the end tag.
void PrintPlayer(const char* label, const uint8_t* form, size_t length) {
  Reader r{form, length};
  const uint32_t userId = r.Take(4);
  std::string name;
  uint32_t tableNo = 0, seat = 0;
  for (uint32_t tag = r.Take(1); r.ok && tag != 0; tag = r.Take(1)) {
    const uint32_t blockLength = r.Take(1);
    Reader block{r.Skip(blockLength), blockLength};
    if (!r.ok) break;
    if (tag == 2) {
      block.Take(4);
      const uint8_t* field = block.Skip(kNameBytes);
      if (field)
        name.assign(reinterpret_cast<const char*>(field),
                    strnlen(reinterpret_cast<const char*>(field), kNameBytes));
    } else if (tag == 8) {
      tableNo = block.Take(4), seat = block.Take(1);
    }
  }
  Say("demo game: %s: user %u \"%s\" at table %u seat %u\n", label, userId, name.c_str(), tableNo,
      seat);
}

void PrintStartInfo(const uint8_t* body, size_t length) {
  Reader r{body, length};
  const uint32_t sections = r.Take(1);
  for (uint32_t i = 0; i < sections && r.ok; ++i) {
    const uint32_t tag = r.Take(1);
    if (tag == 5) {
      Say("demo game: title \"%s\"\n", r.Text().c_str());
      continue;
    }
    const uint32_t size = r.Take(4);
    const uint8_t* section = r.Skip(tag == 2 ? kPlayerFormSize : size);
    if (!section) break;
    if (tag == 3) Say("demo game: room configuration of %u bytes\n", size);
    if (tag == 4) Say("demo game: mode %u (1 seated, 2 watching, 3 replay)\n", section[0]);
    if (tag == 1)
      Say("demo game: server %u room %u table %u seat %u\n", LittleEndian32(section + 4),
          LittleEndian32(section + 12), LittleEndian32(section + 16), section[20]);
    if (tag == 2) PrintPlayer("self", section, kPlayerFormSize);
  }
}

// Prints one message from the room; false when it tells the game to close.
bool Show(const std::vector<uint8_t>& m) {
  if (m.size() < kHeaderSize) return true;
  const uint16_t id = static_cast<uint16_t>(m[6] | (m[7] << 8));
  const uint8_t* body = m.data() + kHeaderSize;
  const size_t length = m.size() - kHeaderSize;
  Say("demo game: received 0x%03x (%u bytes)\n", id, static_cast<unsigned>(m.size()));
  if (id == kStartInfo) PrintStartInfo(body, length);
  if (id == kPlayerList && length >= 2) {
    const size_t count = (body[0] << 8) | body[1];
    for (size_t i = 0; i < count && 2 + i * kPlayerFormSize + kPlayerFormSize <= length; ++i) {
      PrintPlayer("player", body + 2 + i * kPlayerFormSize, kPlayerFormSize);
    }
  }
  if (id == kTableTalk) {
    Reader r{body, length};
    r.Take(4);
    Say("demo game: table talk \"%s\"\n", r.Text().c_str());
  }
  if (id == kTalkRefused) {
    Reader r{body, length};
    Say("demo game: talk refused: \"%s\"\n", r.Text().c_str());
  }
  if (id == kServerData)
    Say("demo game: game data of %u bytes from the server\n", static_cast<unsigned>(length));
  return id != kClose && id != kEnd;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    Say("usage: DemoGame <channel name>\n");
    return 2;
  }
  GameChannel channel;
  if (!channel.Open(argv[1]) || !channel.SayReady()) {
    Say("demo game: cannot open the game channel\n");
    return 3;
  }
  Say("demo game: channel open, waiting for the start information\n");
  std::vector<uint8_t> m;
  auto idOf = [&m] { return m.size() >= 8 ? static_cast<uint16_t>(m[6] | (m[7] << 8)) : 0; };
  // The room sends the start information and then the player list, right after ready.
  bool started = false, listed = false;
  while (!(started && listed) &&
         channel.Receive(&m, kAwaitMs) == GameChannel::ReceiveResult::kMessage) {
    if (!Show(m)) return 0;
    started = started || idOf() == kStartInfo;
    listed = listed || idOf() == kPlayerList;
  }
  if (!started) {
    Say("demo game: no start information\n");
    return 4;
  }
  const std::string data = "demo move";
  channel.Send(Message(kNotice, {}).data(), kHeaderSize);
  const std::vector<uint8_t> talk = Message(kTalk, PacketString("hello table"));
  channel.Send(talk.data(), static_cast<uint32_t>(talk.size()));
  const std::vector<uint8_t> move =
      Message(kGameData, std::vector<uint8_t>(data.begin(), data.end()));
  channel.Send(move.data(), static_cast<uint32_t>(move.size()));
  Say("demo game: sent a notice, a line of talk and a move\n");
  // The server answers the talk (relayed back, or refused) and the move (its game data).
  bool talkAnswered = false, dataAnswered = false;
  while (!(talkAnswered && dataAnswered) &&
         channel.Receive(&m, kAwaitMs) == GameChannel::ReceiveResult::kMessage) {
    if (!Show(m)) return 0;
    talkAnswered = talkAnswered || idOf() == kTableTalk || idOf() == kTalkRefused;
    dataAnswered = dataAnswered || idOf() == kServerData;
  }
  Say("demo game: game over, ending\n");
  return 0;
}
