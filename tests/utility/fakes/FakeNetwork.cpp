// Network.dll stand-in: one factory that makes recording connections.
#include <windows.h>

#include "tests/utility/fakes/FakeModules.h"
#include "utility/NetworkModule.h"

using namespace Ombra::Client::Utility;
using Ombra::Client::Protocol::IBaseProtocolEvent;
using Ombra::Client::Protocol::IProtocol;
using OmbraTest::FakeNetworkRecord;

namespace {

// The one record that every fake connection and the factory write to. FakeNetworkGetRecord hands
// it out so the test can read counts and set state and failCreate.
FakeNetworkRecord g_record;

// Only Close, GetState and Configure touch the record. Connect and Send always report failure, and
// the rest do nothing.
class FakeConnection final : public INetworkConnection {
 public:
  bool Connect(const wchar_t*, uint16_t) override { return false; }
  void Reserved1() override {}
  void Close() override { ++g_record.closed; }
  int GetState() override { return g_record.state; }
  void Reserved4() override {}
  void Reserved5() override {}
  uint32_t GetHeaderSize() override { return 0; }
  void Reserved7() override {}
  bool Send(uint16_t, const uint8_t*, uint32_t, uint8_t, uint32_t, uint32_t) override {
    return false;
  }
  void AddEventHandler(IBaseProtocolEvent*) override {}
  void RemoveEventHandler(IBaseProtocolEvent*) override {}
  void RegisterProtocol(IProtocol*, const uint16_t*, uint32_t) override {}
  void UnregisterProtocol(IProtocol*) override {}
  void SetSessionId(uint32_t) override {}
  void Reserved14() override {}
  void SetUserId(uint32_t) override {}
  void Reserved16() override {}
  void Configure(int value) override {
    ++g_record.configured;
    g_record.configureValue = value;
  }
};

class FakeFactory : public INetworkFactory {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  // With failCreate set the call gives null and the created count is left unchanged.
  INetworkConnection* CreateConnection() override {
    if (g_record.failCreate) return nullptr;
    ++g_record.created;
    return new FakeConnection;
  }
  // Counts the release, keeps its flag and deletes the connection. The cast assumes the connection
  // came from CreateConnection.
  void ReleaseConnection(INetworkConnection* connection, int flag) override {
    ++g_record.released;
    g_record.releaseFlag = flag;
    delete static_cast<FakeConnection*>(connection);
  }
  void Reserved4() override {}
  void Reserved5() override {}
  // Shared memory and downloaders are never made: callers get null.
  ISharedMemory* CreateSharedMemory() override { return nullptr; }
  void ReleaseSharedMemory(ISharedMemory*, int) override {}
  void Reserved8() override {}
  void Reserved9() override {}
  INetworkDownloader* CreateDownloader() override { return nullptr; }
  void Reserved11() override {}
  void ReleaseDownloader(INetworkDownloader*, int) override {}
};

FakeFactory g_factory;

}  // namespace

// Returns the static factory, so no ownership passes and every call gives the same object.
extern "C" __declspec(dllexport) INetworkFactory* __cdecl GetNetworkFactoryObject() {
  return &g_factory;
}
extern "C" __declspec(dllexport) FakeNetworkRecord* __cdecl FakeNetworkGetRecord() {
  return &g_record;
}
