/*
 * Turns parsed configuration documents into connection settings: time-outs that can only grow from
 * their defaults, a candidate port list led by the configured port, and a server table keyed by
 * id. The parameterless forms load the named file through CCommonConfig and parse it the same way.
 */
#include "room/logicserver/LogicServerSettings.h"

#include "utility/Utf8.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace LogicServer {

namespace {

constexpr uint16_t kFallbackPorts[] = {443, 80, 8000};

void ReadLongerTimeout(const TiXmlElement& element, const char* name, uint32_t& timeoutMs) {
  // Example: with the default 15000, an attribute of 10000 leaves 15000 and 30000 raises it to
  // 30000; a missing, non-numeric or negative value changes nothing.
  int value = 0;
  if (element.QueryIntAttribute(name, &value) == TIXML_SUCCESS &&
      value > static_cast<int>(timeoutMs)) {
    timeoutMs = static_cast<uint32_t>(value);
  }
}

// A UTF-8 attribute as UTF-16; empty when missing or not valid UTF-8.
std::wstring WideAttribute(const TiXmlElement& element, const char* name) {
  std::wstring text;
  const char* value = element.Attribute(name);
  // The clear makes a failed conversion yield empty, whatever the converter left in text.
  if (value == nullptr || !Utility::Utf8ToWideString(value, text)) text.clear();
  return text;
}

}  // namespace

LogicServerTimeouts ReadLogicServerTimeouts(const TiXmlDocument& lobbyConfig) {
  LogicServerTimeouts timeouts;
  // A parse error or a missing LobbyConfig/Config/LogicServer element keeps the defaults.
  if (lobbyConfig.Error()) return timeouts;
  const TiXmlElement* element = TiXmlHandle(const_cast<TiXmlDocument*>(&lobbyConfig))
                                    .FirstChild("LobbyConfig")
                                    .FirstChild("Config")
                                    .FirstChild("LogicServer")
                                    .ToElement();
  if (element == nullptr) return timeouts;
  ReadLongerTimeout(*element, "ConnectTimeout", timeouts.connectMs);
  ReadLongerTimeout(*element, "LoginTimeout", timeouts.loginMs);
  return timeouts;
}

LogicServerTimeouts ReadLogicServerTimeouts() {
  Utility::CCommonConfig config(L"LobbyConfig.xml");
  return ReadLogicServerTimeouts(config);
}

std::vector<uint16_t> BuildCandidatePorts(uint16_t configuredPort) {
  // Example: 8000 gives {8000, 443, 80} and 0 gives {0, 443, 80, 8000}; the configured port always
  // stays first, even 0.
  std::vector<uint16_t> ports{configuredPort};
  for (uint16_t port : kFallbackPorts) {
    if (port != configuredPort) ports.push_back(port);
  }
  return ports;
}

ServerTable ReadServerTable(const TiXmlDocument& logicServerConfig) {
  ServerTable table;
  if (logicServerConfig.Error()) return table;
  const TiXmlElement* servers = logicServerConfig.FirstChildElement("Servers");
  if (servers == nullptr) return table;
  for (const TiXmlElement* server = servers->FirstChildElement("Server"); server != nullptr;
       server = server->NextSiblingElement("Server")) {
    ServerEntry entry;
    entry.name = WideAttribute(*server, "Name");
    entry.ip = WideAttribute(*server, "IP");
    // An entry needs a valid UTF-8 IP and a numeric ID; Name may be missing and then comes out
    // empty.
    if (entry.ip.empty()) continue;
    if (server->QueryIntAttribute("ID", &entry.id) != TIXML_SUCCESS) continue;
    int port = 0;
    // A missing Port, or one outside 0..65535 such as 70000, leaves the port at 0.
    if (server->QueryIntAttribute("Port", &port) == TIXML_SUCCESS && port >= 0 && port <= 0xFFFF) {
      entry.port = static_cast<uint16_t>(port);
    }
    table.emplace(entry.id, entry);  // an id already in the table keeps its first entry
  }
  return table;
}

ServerTable ReadServerTable() {
  Utility::CCommonConfig config(L"LogicServer.xml");
  return ReadServerTable(config);
}

}  // namespace LogicServer
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
