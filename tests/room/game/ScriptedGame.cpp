// ScriptedGame.exe "<channel name>": a game program for the room's tests. It opens the game
// channel, runs the script "<channel name>.script" of its working directory (the game folder)
// and writes every message it receives, in hex, as one line of "<channel name>.log" there.
// Script lines:
//   ready              say ready
//   recv N             receive N messages (10 s each)
//   send ID HEX        send a well-formed message with this id and body
//   raw HEX            send these bytes as one message, whatever they hold
//   untilclose         receive until the room closes the channel or sends 0x502 / 0x503
//   echo               send every message back (unlogged) until the room closes or sends 0x502 / 0x503
//   gate               wait (30 s at most) until the test sets the event "<channel name>_Go"
//   sleep MS | exit CODE
// Exit codes: 0 done, 2 usage, 3 channel not opened, 4 a step failed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostmodules/gamechannel/GameChannel.h"
#include "tests/support/HangGuard.h"

namespace {

using Ombra::GameChannel::GameChannel;
using Bytes = std::vector<uint8_t>;

// Hang guards (tests/support/HangGuard.h): how long the program waits for the room's next message
// and for the test's go.
const DWORD kReceiveTimeoutMs = Ombra::TestSupport::HangGuardMs(10000);
const DWORD kGateTimeoutMs = Ombra::TestSupport::HangGuardMs(30000);

Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

Bytes Message(uint16_t id, const Bytes& body) {
  Bytes m(16 + body.size(), 0);
  const uint32_t total = static_cast<uint32_t>(m.size());
  std::memcpy(m.data(), &total, 4);
  m[4] = 16;
  m[6] = static_cast<uint8_t>(id), m[7] = static_cast<uint8_t>(id >> 8);
  if (!body.empty()) std::memcpy(m.data() + 16, body.data(), body.size());
  return m;
}

class Logger {
 public:
  // Appends: a program started again under the same name adds to the same log.
  explicit Logger(const std::wstring& path) : m_file(_wfopen(path.c_str(), L"ab")) {}
  ~Logger() {
    if (m_file) std::fclose(m_file);
  }
  void Write(const Bytes& m) {
    if (!m_file) return;
    for (uint8_t b : m) std::fprintf(m_file, "%02x", b);
    std::fprintf(m_file, "\n");
    std::fflush(m_file);
  }

 private:
  FILE* m_file;
};

uint16_t IdOf(const Bytes& m) {
  return m.size() >= 8 ? static_cast<uint16_t>(m[6] | (m[7] << 8)) : 0;
}

bool Step(GameChannel& channel, Logger& log, const std::wstring& name, const std::string& line,
          int* exitCode, bool* finished) {
  std::istringstream in(line);
  std::string word, a, b;
  in >> word >> a >> b;
  if (word.empty() || word[0] == '#') return true;
  if (word == "ready") return channel.SayReady();
  if (word == "send") {
    const Bytes m = Message(static_cast<uint16_t>(std::strtoul(a.c_str(), nullptr, 0)), Hex(b));
    return channel.Send(m.data(), static_cast<uint32_t>(m.size()));
  }
  if (word == "raw") {
    const Bytes m = Hex(a);
    return channel.Send(m.data(), static_cast<uint32_t>(m.size()));
  }
  if (word == "recv") {
    for (unsigned long i = 0, n = std::strtoul(a.c_str(), nullptr, 0); i < n; ++i) {
      Bytes m;
      if (channel.Receive(&m, kReceiveTimeoutMs) != GameChannel::ReceiveResult::kMessage)
        return false;
      log.Write(m);
    }
    return true;
  }
  if (word == "untilclose") {
    for (;;) {
      Bytes m;
      const GameChannel::ReceiveResult r = channel.Receive(&m, kReceiveTimeoutMs);
      if (r == GameChannel::ReceiveResult::kClosed) return true;
      if (r != GameChannel::ReceiveResult::kMessage) return false;
      log.Write(m);
      if (IdOf(m) == 0x502 || IdOf(m) == 0x503) return true;
    }
  }
  if (word == "echo") {
    for (;;) {
      Bytes m;
      const GameChannel::ReceiveResult r = channel.Receive(&m, kReceiveTimeoutMs);
      if (r == GameChannel::ReceiveResult::kClosed) return true;
      if (r != GameChannel::ReceiveResult::kMessage) return false;
      if (IdOf(m) == 0x502 || IdOf(m) == 0x503) return true;
      if (!channel.Send(m.data(), static_cast<uint32_t>(m.size()))) return false;
    }
  }
  if (word == "gate") {
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, (name + L"_Go").c_str());
    const bool opened = go != nullptr && WaitForSingleObject(go, kGateTimeoutMs) == WAIT_OBJECT_0;
    if (go != nullptr) CloseHandle(go);
    return opened;
  }
  if (word == "sleep") return Sleep(std::strtoul(a.c_str(), nullptr, 0)), true;
  if (word == "exit") {
    *exitCode = std::atoi(a.c_str());
    *finished = true;
    return true;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring name = argv[1];
  GameChannel channel;
  if (!channel.Open(name.c_str())) return 3;
  Logger log(name + L".log");
  std::ifstream script((name + L".script").c_str());
  int exitCode = 0;
  bool finished = false;
  for (std::string line; !finished && std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Step(channel, log, name, line, &exitCode, &finished)) return 4;
  }
  return exitCode;
}
