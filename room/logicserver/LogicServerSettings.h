// What a logic-server connection and the pool read from the configuration: the time-outs of
// Config\LobbyConfig.xml, the candidate ports of a configured port, and the server table of
// Config\LogicServer.xml. Pure functions over parsed documents; the file-reading forms open
// the files under the configuration folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "room/protocol/HeartBeatProtocol.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

using Protocol::kHeartBeatPeriodMs;

// ms; configuration can only make them longer.
constexpr uint32_t kDefaultConnectTimeoutMs = 15000;
constexpr uint32_t kDefaultLoginTimeoutMs = 15000;

struct LogicServerTimeouts {
  uint32_t connectMs = kDefaultConnectTimeoutMs;
  uint32_t loginMs = kDefaultLoginTimeoutMs;
  // Not configurable: the heartbeat period of a logged-in connection. Tests shorten it.
  uint32_t heartBeatPeriodMs = kHeartBeatPeriodMs;
};

// LobbyConfig/Config/LogicServer ConnectTimeout and LoginTimeout, each used only when it is a
// number above the default.
LogicServerTimeouts ReadLogicServerTimeouts(const TiXmlDocument& lobbyConfig);
LogicServerTimeouts ReadLogicServerTimeouts();  // Config\LobbyConfig.xml

// The configured port, then 443, 80 and 8000, each once.
std::vector<uint16_t> BuildCandidatePorts(uint16_t configuredPort);

struct ServerEntry {
  int id = 0;
  std::wstring ip;
  uint16_t port = 0;  // 0 when missing or out of range
  std::wstring name;
};
typedef std::map<int, ServerEntry> ServerTable;

// Servers/Server elements with IP and ID; the first entry of an id stays.
ServerTable ReadServerTable(const TiXmlDocument& logicServerConfig);
ServerTable ReadServerTable();  // Config\LogicServer.xml

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
