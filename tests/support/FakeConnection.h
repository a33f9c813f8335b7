// An INetworkConnection played in memory for tests of the protocol layer without sockets: it
// records what the protocols register and send, and hands bodies to the registered protocols
// as the network module does (a header with the command at offset 6). Owned by the test (or
// its FakeLogicServer), used on the test's thread; protocols must unregister before it goes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "utility/NetworkModule.h"

namespace Ombra {
namespace TestSupport {

class FakeConnection : public Client::Utility::INetworkConnection {
 public:
  using IProtocol = Client::Protocol::IProtocol;

  struct Sent {
    uint16_t command;
    std::vector<uint8_t> header;  // the space reserved in front of the body
    std::vector<uint8_t> body;
    uint8_t option;
    uint32_t optionValue;
  };

  bool Connect(const wchar_t*, uint16_t) override { return false; }
  void Reserved1() override {}
  void Close() override {}
  int GetState() override { return state; }
  void Reserved4() override {}
  void Reserved5() override {}
  uint32_t GetHeaderSize() override { return headerSize; }
  void Reserved7() override {}
  bool Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t option,
            uint32_t optionValue, uint32_t size) override {
    if (!acceptSends) return false;
    sent.push_back(Sent{command, std::vector<uint8_t>(buffer, buffer + size),
                        std::vector<uint8_t>(buffer + size, buffer + size + bodyLength), option,
                        optionValue});
    return true;
  }
  void AddEventHandler(Client::Protocol::IBaseProtocolEvent*) override {}
  void RemoveEventHandler(Client::Protocol::IBaseProtocolEvent*) override {}
  void RegisterProtocol(IProtocol* protocol, const uint16_t* ids, uint32_t count) override {
    std::vector<uint16_t>& commands = registered[protocol];
    commands.insert(commands.end(), ids, ids + count);
  }
  void UnregisterProtocol(IProtocol* protocol) override { registered.erase(protocol); }
  void SetSessionId(uint32_t) override {}
  void Reserved14() override {}
  void SetUserId(uint32_t) override {}
  void Reserved16() override {}
  void Configure(int) override {}

  // Hands a body to one protocol, registered or not.
  void Deliver(IProtocol& protocol, uint16_t command, const std::vector<uint8_t>& body) {
    const std::vector<uint8_t> header = Header(command);
    protocol.OnReceive(header.data(), body.empty() ? nullptr : body.data(),
                       static_cast<uint32_t>(body.size()));
  }

  // Hands a body to every protocol registered for the command (one that an earlier one
  // unregistered on the way is skipped); false when none is.
  bool Deliver(uint16_t command, const std::vector<uint8_t>& body) {
    std::vector<IProtocol*> targets;
    for (const auto& entry : registered) {
      for (uint16_t id : entry.second) {
        if (id == command) {
          targets.push_back(entry.first);
          break;
        }
      }
    }
    for (IProtocol* protocol : targets) {
      if (registered.count(protocol) != 0) Deliver(*protocol, command, body);
    }
    return !targets.empty();
  }

  size_t CountSent(uint16_t command) const {
    size_t count = 0;
    for (const Sent& request : sent) count += request.command == command ? 1 : 0;
    return count;
  }

  int state = Client::Utility::kConnectionConnected;
  uint32_t headerSize = 24;
  bool acceptSends = true;
  std::map<IProtocol*, std::vector<uint16_t>> registered;
  std::vector<Sent> sent;

 private:
  // Filled with a pattern: only the command at offset 6 is the protocols' to read.
  std::vector<uint8_t> Header(uint16_t command) const {
    std::vector<uint8_t> header(headerSize < 8 ? 8 : headerSize, 0xCC);
    header[6] = static_cast<uint8_t>(command);
    header[7] = static_cast<uint8_t>(command >> 8);
    return header;
  }
};

}  // namespace TestSupport
}  // namespace Ombra
