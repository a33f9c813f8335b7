// An INetworkConnection that records what the protocols register and send, for tests of the
// protocol layer without sockets.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "utility/NetworkModule.h"

namespace Ombra {
namespace Client {
namespace Testing {

class FakeConnection : public Utility::INetworkConnection {
 public:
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
  bool Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t option, uint32_t optionValue,
            uint32_t size) override {
    sent.push_back(Sent{command, std::vector<uint8_t>(buffer, buffer + size),
                        std::vector<uint8_t>(buffer + size, buffer + size + bodyLength), option, optionValue});
    return true;
  }
  void AddEventHandler(Protocol::IBaseProtocolEvent*) override {}
  void RemoveEventHandler(Protocol::IBaseProtocolEvent*) override {}
  void RegisterProtocol(Protocol::IProtocol* protocol, const uint16_t* ids, uint32_t count) override {
    registered[protocol] = std::vector<uint16_t>(ids, ids + count);
  }
  void UnregisterProtocol(Protocol::IProtocol* protocol) override { registered.erase(protocol); }
  void SetSessionId(uint32_t) override {}
  void Reserved14() override {}
  void SetUserId(uint32_t) override {}
  void Reserved16() override {}
  void Configure(int) override {}

  // Delivers a body as the module does: a header with the command at offset 6.
  void Deliver(Protocol::IProtocol& protocol, uint16_t command, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> header(24, 0xCC);
    header[6] = static_cast<uint8_t>(command);
    header[7] = static_cast<uint8_t>(command >> 8);
    protocol.OnReceive(header.data(), body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()));
  }

  int state = Utility::kConnectionConnected;
  uint32_t headerSize = 24;
  std::map<Protocol::IProtocol*, std::vector<uint16_t>> registered;
  std::vector<Sent> sent;
};

}  // namespace Testing
}  // namespace Client
}  // namespace Ombra
