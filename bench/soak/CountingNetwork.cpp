/*
 * Exports GetNetworkFactoryObject, which gives the client a CountingFactory wrapped around the
 * real module's factory, and GetNetworkObjectCounts, which lets a host read the counters shared by
 * this file. RealFactory finds this module's folder from the address of counts, loads the real
 * module from that folder and calls its factory export once. The first GetNetworkFactoryObject
 * call builds the wrapper on top of that factory. A create that returns non-null raises its alive
 * count (connections and channels also raise a made count), and a release of a non-null object
 * lowers the alive count before it is forwarded.
 */
#include "bench/soak/CountingNetwork.h"

#include <windows.h>

#include <string>

#include "utility/ExportAs.h"
#include "utility/NetworkModule.h"

namespace {

using Ombra::Bench::NetworkObjectCounts;
using namespace Ombra::Client::Utility;

// Zero at load; GetNetworkObjectCounts hands out this address, so a reader sees the live values.
NetworkObjectCounts counts = {};

// Forwards every slot to the real factory and counts the objects of slots 2/3 and 6/7.
class CountingFactory : public INetworkFactory {
 public:
  explicit CountingFactory(INetworkFactory* real) : m_real(real) {}
  void Reserved0() override { m_real->Reserved0(); }
  void Reserved1() override { m_real->Reserved1(); }
  INetworkConnection* CreateConnection() override {
    INetworkConnection* connection = m_real->CreateConnection();
    if (connection != nullptr) {
      ++counts.connectionsMade;
      ++counts.connectionsAlive;
    }
    return connection;
  }
  // A null pointer is forwarded but not counted, so the alive count stays in step with creates
  // that returned non-null.
  void ReleaseConnection(INetworkConnection* connection, int flag) override {
    if (connection != nullptr) --counts.connectionsAlive;
    m_real->ReleaseConnection(connection, flag);
  }
  void Reserved4() override { m_real->Reserved4(); }
  void Reserved5() override { m_real->Reserved5(); }
  ISharedMemory* CreateSharedMemory() override {
    ISharedMemory* memory = m_real->CreateSharedMemory();
    if (memory != nullptr) {
      ++counts.channelsMade;
      ++counts.channelsAlive;
    }
    return memory;
  }
  void ReleaseSharedMemory(ISharedMemory* memory, int flag) override {
    if (memory != nullptr) --counts.channelsAlive;
    m_real->ReleaseSharedMemory(memory, flag);
  }
  void Reserved8() override { m_real->Reserved8(); }
  void Reserved9() override { m_real->Reserved9(); }
  INetworkDownloader* CreateDownloader() override {
    INetworkDownloader* downloader = m_real->CreateDownloader();
    // Only an alive count is kept for downloaders; none of them adds to a made count.
    if (downloader != nullptr) ++counts.downloadersAlive;
    return downloader;
  }
  void Reserved11() override { m_real->Reserved11(); }
  void ReleaseDownloader(INetworkDownloader* downloader, int flag) override {
    if (downloader != nullptr) --counts.downloadersAlive;
    m_real->ReleaseDownloader(downloader, flag);
  }

 private:
  INetworkFactory* m_real;  // a static object of the real module, which stays loaded
};

// The real module beside this one; loaded once and kept to the end of the process.
INetworkFactory* RealFactory() {
  // The lambda runs on the first call only; a failure is kept as nullptr, so later calls never
  // retry.
  static INetworkFactory* factory = []() -> INetworkFactory* {
    HMODULE self = nullptr;
    // The address of counts lies inside this module, so this yields the module's own handle
    // without changing its reference count.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&counts), &self)) {
      return nullptr;
    }
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the path was cut off.
    if (length == 0 || length >= path.size()) return nullptr;
    // Keeps everything up to and including the last backslash, so "a\\b\\Network.dll" becomes
    // "a\\b\\".
    path.resize(path.find_last_of(L'\\') + 1);
    HMODULE real = LoadLibraryW((path + Ombra::Bench::kRealNetworkModule).c_str());
    auto get = FindExport<GetNetworkFactoryObjectFn>(real, kNetworkFactoryExport);
    return get != nullptr ? get() : nullptr;
  }();
  return factory;
}

}  // namespace

extern "C" INetworkFactory* GetNetworkFactoryObject() {
  // Built on the first call and never deleted. Both RealFactory calls return the same cached
  // pointer, and with no real factory every call returns nullptr.
  static CountingFactory* counting =
      RealFactory() != nullptr ? new CountingFactory(RealFactory()) : nullptr;
  return counting;
}

extern "C" const NetworkObjectCounts* GetNetworkObjectCounts() { return &counts; }
