// Handlers that write what they hear as short lines ("ready", "failed 4 0", "closed 7"), and
// the answers of the login that the peer sends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "room/logicserver/LogicServerInterfaces.h"
#include "room/logicserver/LogicServerManager.h"

namespace Ombra {
namespace Client {
namespace Testing {

using Lobby::LogicServer::ILogicServer;
using Lobby::LogicServer::ILogicServerEvent;
using Lobby::LogicServer::ILogicServerManagerEvent;

// Accepted: session 0x12345678, second value 9.
inline std::vector<uint8_t> AcceptedAnswer() { return {0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 9}; }
// The refusal counterpart of AcceptedAnswer, in the form the login peer sends it.
inline std::vector<uint8_t> RefusedAnswer() { return {0, 1, 0, 4, 'b', 'a', 'd', 0}; }
// Must equal the session that AcceptedAnswer carries, so a test can check that the client took the
// session from the accepted login.
constexpr uint32_t kAcceptedSession = 0x12345678;

// Keeps every event of one server as a line in log, in the order the events arrive, so a test
// compares the whole sequence with a single vector equality.
class ServerEvents : public ILogicServerEvent {
 public:
  void OnLogicServerReady(ILogicServer*) override { Add("ready"); }
  void OnLogicServerFailed(ILogicServer*, int kind, int code) override {
    Add("failed " + std::to_string(kind) + " " + std::to_string(code));
  }
  void OnLogicServerClosed(ILogicServer*, int code) override {
    Add("closed " + std::to_string(code));
  }
  void OnDirectMessage(ILogicServer*, uint16_t type, uint32_t value, const wchar_t*,
                       const char* text2, uint16_t) override {
    Add("message " + std::to_string(type) + " " + std::to_string(value) + " " + text2);
  }
  void OnDirectMessageType1(ILogicServer*, const char* text2, uint16_t) override {
    Add(std::string("type1 ") + text2);
  }
  void OnDirectMessageType4(ILogicServer*, const char* text2, uint16_t) override {
    Add(std::string("type4 ") + text2);
  }
  void OnDirectMessageType2(ILogicServer*, const wchar_t* text2) override {
    // Records only the length of the wide text, so no wide-to-narrow conversion is needed; a null
    // text counts as length 0.
    Add("type2 " + std::to_string(text2 != nullptr ? std::wstring(text2).size() : 0));
  }
  void OnDirectMessageType3(ILogicServer*, uint32_t value, const wchar_t*, const char* text2,
                            uint16_t) override {
    Add("type3 " + std::to_string(value) + " " + text2);
  }
  void OnDirectMessageType5(ILogicServer*, const char* text2, uint16_t) override {
    Add(std::string("type5 ") + text2);
  }

  // Public, so tests read the lines directly or clear them between steps.
  std::vector<std::string> log;
  // The kind of a failure report, or -1.
  int FailureKind() const {
    for (const std::string& line : log) {
      // Only the first failure line counts; stoi reads the digits and stops at the space, so
      // "failed 4 0" gives "4 0" and then 4.
      if (line.compare(0, 7, "failed ") == 0) return std::stoi(line.substr(7));
    }
    return -1;
  }

 private:
  // Every handler goes through here, which keeps one line per event.
  void Add(const std::string& line) { log.push_back(line); }
};

// Records the pool's reports keyed by server id and ignores direct messages; each hook runs after
// its line is logged, so a hook already sees its own line in log.
class PoolEvents : public ILogicServerManagerEvent {
 public:
  void OnLogicServerReady(int id, ILogicServer* server) override {
    log.push_back("ready " + std::to_string(id));
    // Not owned; it stays at the last ready server even after that server fails or closes.
    lastServer = server;
    if (onReady) onReady(id);
  }
  void OnLogicServerFailed(int id, int kind, int code) override {
    log.push_back("failed " + std::to_string(id) + " " + std::to_string(kind) + " " +
                  std::to_string(code));
    if (onFailed) onFailed(id);
  }
  void OnLogicServerClosed(int id) override {
    log.push_back("closed " + std::to_string(id));
    if (onClosed) onClosed(id);
  }
  void OnDirectMessage(int, uint16_t, uint32_t, const wchar_t*, const char*, uint16_t) override {}
  void OnDirectMessageType1(int, const char*, uint16_t) override {}
  void OnDirectMessageType4(int, const char*, uint16_t) override {}
  void OnDirectMessageType5(int, const char*, uint16_t) override {}
  void OnDirectMessageType2(int, const wchar_t*) override {}
  void OnDirectMessageType3(int, uint32_t, const wchar_t*, const char*, uint16_t) override {}

  std::vector<std::string> log;
  ILogicServer* lastServer = nullptr;
  // Each hook is optional and is skipped while empty.
  std::function<void(int)> onReady;
  std::function<void(int)> onFailed;
  std::function<void(int)> onClosed;
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
