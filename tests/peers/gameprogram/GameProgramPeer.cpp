// GameProgramPeer.exe <channel name> [script file]: a game program for tests and the demo.
// It opens the game channel by name and follows the script (README.md); without a script it
// says ready, prints every message, and ends on the room's close message (0x502 or 0x503).
// Messages are built here from the 16-byte game message header, not from the room's code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostmodules/gamechannel/ChannelLayout.h"
#include "hostmodules/gamechannel/GameChannel.h"
#include "tests/support/HangGuard.h"

using Ombra::GameChannel::GameChannel;
using Ombra::TestSupport::HangGuardMs;

namespace {

constexpr uint16_t kMessageStop = 0x502;
constexpr uint16_t kMessageEnd = 0x503;
constexpr uint32_t kMessageHeaderSize = 16;
// ms, idle: a hang guard (scaled) of each wait for the room, whose tests take a second or two.
constexpr DWORD kRoomWaitMs = 30000;

// Exit codes: 0 script done, 2 usage, 3 channel not opened, 4 a step failed.
constexpr int kExitUsage = 2;
constexpr int kExitNoChannel = 3;
constexpr int kExitStepFailed = 4;

std::vector<uint8_t> Message(uint16_t id, const std::vector<uint8_t>& body) {
  const uint32_t total = kMessageHeaderSize + static_cast<uint32_t>(body.size());
  std::vector<uint8_t> m(total, 0);
  for (int i = 0; i < 4; ++i) m[i] = static_cast<uint8_t>(total >> (8 * i));
  m[4] = kMessageHeaderSize;
  m[6] = static_cast<uint8_t>(id);
  m[7] = static_cast<uint8_t>(id >> 8);
  if (!body.empty()) std::memcpy(m.data() + kMessageHeaderSize, body.data(), body.size());
  return m;
}

uint16_t IdOf(const std::vector<uint8_t>& m) {
  return m.size() >= 8 ? static_cast<uint16_t>(m[6] | (m[7] << 8)) : 0;
}

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

unsigned long Number(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 0); }

bool Fail(const std::string& why) {
  std::printf("game: step failed: %s\n", why.c_str());
  return false;
}

// Runs one script line; false ends the program with kExitStepFailed.
bool Step(GameChannel& channel, const std::string& line, bool* finished, int* exitCode) {
  std::istringstream in(line);
  std::string word, a, b;
  in >> word >> a >> b;
  if (word.empty() || word[0] == '#') return true;
  if (word == "ready") return channel.SayReady() || Fail("ready");
  if (word == "send") {
    const std::vector<uint8_t> m = Message(static_cast<uint16_t>(Number(a)), Hex(b));
    return channel.Send(m.data(), static_cast<uint32_t>(m.size())) || Fail("send " + a);
  }
  if (word == "sendsize" || word == "refusesize") {
    // A body of the given size with a counting pattern; refusesize expects the send to fail.
    std::vector<uint8_t> body(Number(b));
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> m = Message(static_cast<uint16_t>(Number(a)), body);
    const bool sent = channel.Send(m.data(), static_cast<uint32_t>(m.size()));
    return sent == (word == "sendsize") || Fail(word + " " + b);
  }
  if (word == "expect") {
    std::vector<uint8_t> m;
    if (channel.Receive(&m, HangGuardMs(kRoomWaitMs)) != GameChannel::ReceiveResult::kMessage)
      return Fail("expect " + a);
    std::printf("game: received 0x%04x, %u bytes\n", IdOf(m), static_cast<unsigned>(m.size()));
    return IdOf(m) == Number(a) || Fail("expect " + a);
  }
  if (word == "echo") {
    // Sends every message back until the room's close message arrives (not echoed).
    for (;;) {
      std::vector<uint8_t> m;
      const GameChannel::ReceiveResult r = channel.Receive(&m, HangGuardMs(kRoomWaitMs));
      if (r == GameChannel::ReceiveResult::kClosed) return true;
      if (r != GameChannel::ReceiveResult::kMessage) return Fail("echo");
      if (IdOf(m) == kMessageStop || IdOf(m) == kMessageEnd) return true;
      if (!channel.Send(m.data(), static_cast<uint32_t>(m.size()))) return Fail("echo send");
    }
  }
  if (word == "print") {
    for (;;) {
      std::vector<uint8_t> m;
      const GameChannel::ReceiveResult r = channel.Receive(&m, INFINITE);
      if (r != GameChannel::ReceiveResult::kMessage) return true;
      std::printf("game: received 0x%04x, %u bytes\n", IdOf(m), static_cast<unsigned>(m.size()));
      std::fflush(stdout);
      if (IdOf(m) == kMessageStop || IdOf(m) == kMessageEnd) return true;
    }
  }
  if (word == "corrupt") {
    // Scribbles on the header of the queue towards the room.
    auto* header = reinterpret_cast<volatile uint32_t*>(channel.View() +
                                                        Ombra::GameChannel::kOffsetToHostQueue);
    header[2] = 0xFFFFFFF1u;    // write position far outside the queue
    return channel.SayReady();  // wakes the room's watcher
  }
  if (word == "corruptrecord") {
    // A record whose length runs past what was written.
    auto* header = reinterpret_cast<volatile uint32_t*>(channel.View() +
                                                        Ombra::GameChannel::kOffsetToHostQueue);
    const uint32_t offset = header[0], capacity = header[1], write = header[2];
    auto* data = channel.View() + offset;
    const uint32_t huge = 0x00100000u;
    std::memcpy(data + write, &huge, 4);
    header[2] = (write + 8) % capacity;
    return channel.SayReady();
  }
  if (word == "waitclose") {
    const ULONGLONG deadline = GetTickCount64() + HangGuardMs(kRoomWaitMs);
    while (channel.HostOpen() && GetTickCount64() < deadline) Sleep(20);
    return !channel.HostOpen() || Fail("waitclose");
  }
  if (word == "sleep") return Sleep(Number(a)), true;
  if (word == "exit") {
    *exitCode = static_cast<int>(Number(a));
    *finished = true;
    return true;
  }
  return Fail("unknown step \"" + word + "\"");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: GameProgramPeer <channel name> [script file]\n");
    return kExitUsage;
  }
  GameChannel channel;
  if (!channel.Open(argv[1])) {
    std::printf("game: cannot open the channel\n");
    return kExitNoChannel;
  }
  std::vector<std::string> lines;
  if (argc >= 3) {
    std::ifstream file(argv[2]);
    if (!file) return kExitUsage;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  } else {
    lines = {"ready", "print"};
  }
  bool finished = false;
  int exitCode = 0;
  for (const std::string& line : lines) {
    if (!Step(channel, line, &finished, &exitCode)) return kExitStepFailed;
    if (finished) break;
  }
  std::printf("game: done\n");
  return exitCode;
}
