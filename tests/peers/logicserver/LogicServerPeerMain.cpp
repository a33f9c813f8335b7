// LogicServerPeer.exe [--port N] <script file>: runs a logic-server peer script (README.md).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/peers/logicserver/LogicServerPeer.h"

using Ombra::Peers::LogicServerPeer;
using Ombra::Peers::PeerFrame;

namespace {

// Each pair of characters is parsed in base 16, so "0a20" gives 0x0A and 0x20. A pair such as "0g"
// leaves end on 'g' and is rejected, and so is an odd length. An empty text gives no bytes and
// succeeds. Bytes are appended to out, which is not cleared first.
bool ParseHex(const std::string& text, LogicServerPeer::Bytes* out) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
    if (*end != 0) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// Base 0 reads "0x2001" as hex, "010" as octal and "10" as decimal. Text that is not a number
// gives 0.
unsigned long Number(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 0); }

// Each line is a keyword followed by at most four words, and missing words stay empty. "on" lines
// go into rules, not to the peer, so several lines for one command add answers, where a direct
// call to On would replace them. An unknown keyword or bad hex returns false.
bool ParseLine(const std::string& line, LogicServerPeer& peer,
               std::map<uint16_t, std::vector<PeerFrame>>& rules) {
  std::istringstream in(line);
  std::string word, a, b, c, d;
  in >> word >> a >> b >> c >> d;
  // Blank lines and lines starting with # are skipped.
  if (word.empty() || word[0] == '#') return true;
  LogicServerPeer::Bytes bytes;
  if (word == "accept")
    peer.Accept();
  else if (word == "expect")
    peer.Expect(a == "any" ? 0 : static_cast<uint16_t>(Number(a)));
  else if (word == "push" && ParseHex(b, &bytes))
    peer.Push(static_cast<uint16_t>(Number(a)), bytes);
  else if (word == "raw" && ParseHex(a, &bytes))
    peer.SendRaw(bytes, Number(b), Number(c));
  else if (word == "delay")
    peer.Delay(Number(a));
  else if (word == "flood" && ParseHex(c, &bytes))
    peer.Flood(static_cast<uint16_t>(Number(a)), bytes, Number(b));
  else if (word == "close")
    peer.Close();
  else if (word == "waitclosed")
    peer.WaitClosed();
  else if (word == "serve")
    peer.Serve();
  else if (word == "echo")
    peer.EchoAll();
  else if (word == "repeat")
    peer.Repeat();
  else if (word == "timeout")
    peer.StepTimeout(Number(a));
  else if (word == "on" && ParseHex(c, &bytes)) {
    PeerFrame answer;
    answer.command = static_cast<uint16_t>(Number(b));
    answer.body = bytes;
    answer.delayMs = Number(d);
    // "on 0x2001 0x2002 0a0b 100" answers command 0x2001 with a 0x2002 frame whose body is 0A 0B,
    // after 100 ms.
    rules[static_cast<uint16_t>(Number(a))].push_back(answer);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 0;
  const char* script = nullptr;
  // When several bare arguments are given, the last one becomes the script.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--port" && i + 1 < argc)
      port = static_cast<uint16_t>(Number(argv[++i]));
    else
      script = argv[i];
  }
  // Without a script the empty path fails to open, which leads to the usage message.
  std::ifstream file(script ? script : "");
  if (!file) {
    std::fprintf(stderr, "usage: LogicServerPeer [--port N] <script file>\n");
    return 2;
  }
  LogicServerPeer peer(port);
  if (!peer.IsListening()) {
    std::fprintf(stderr, "cannot listen on port %u\n", port);
    return 1;
  }
  std::map<uint16_t, std::vector<PeerFrame>> rules;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    // The trailing carriage return is dropped so that files with CRLF line endings parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ParseLine(line, peer, rules)) {
      std::fprintf(stderr, "%s:%d: cannot read \"%s\"\n", script, number, line.c_str());
      return 2;
    }
  }
  // The rules are handed over only after every line is read, so each command gets all of its
  // answers in one call.
  for (auto& rule : rules) peer.On(rule.first, rule.second);
  std::printf("listening on port %u\n", peer.Port());
  std::fflush(stdout);
  peer.Start();
  // The script gets no overall time limit; the loop simply polls in 1-second waits until it ends.
  while (!peer.WaitDone(1000)) {
  }
  for (const PeerFrame& frame : peer.Received()) {
    std::printf("received command 0x%04x, %u body bytes\n", frame.command,
                static_cast<unsigned>(frame.body.size()));
  }
  const std::string error = peer.Error();
  if (!error.empty()) std::printf("script failed: %s\n", error.c_str());
  // The exit code is 0 on success and 1 on a script or listen failure; usage and parse errors
  // return 2 earlier.
  return error.empty() ? 0 : 1;
}
