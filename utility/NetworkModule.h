// NetworkModule.h: what the client calls on the hall's outside module "Network.dll", and
// the callback interfaces that module calls back.
//
// Every interface here crosses the module boundary: pure virtual functions in a fixed slot
// order, reserved slots kept in place, no virtual destructor. Objects are made and freed by
// the module through INetworkFactory. Callbacks arrive on the thread that created the object.
#pragma once

#include <cstdint>

namespace Ombra {
namespace Client {
namespace Utility {
class INetworkConnection;
}  // namespace Utility

namespace Protocol {

// Connection events; registered on a connection with AddEventHandler.
class IBaseProtocolEvent {
 public:
  virtual void OnConnected(Utility::INetworkConnection* connection) = 0;                  // 0
  virtual void OnConnectFailed(Utility::INetworkConnection* connection, int reason) = 0;  // 1
  virtual void OnClosed(Utility::INetworkConnection* connection, int reason) = 0;         // 2
  // 3: a notice whose three values the connection defines; nobody needs to react to it.
  virtual void OnOtherNotice(Utility::INetworkConnection* connection, int kind, int value) = 0;
};

// A receiver of packets by command id; registered on a connection with RegisterProtocol.
class IProtocol {
 public:
  virtual void Attach(Utility::INetworkConnection* connection) = 0;  // 0
  // 1: header is the connection's frame header (command id: little-endian u16 at offset 6).
  virtual void OnReceive(const uint8_t* header, const uint8_t* body, uint32_t bodyLength) = 0;
};

}  // namespace Protocol

namespace Utility {

// Connection states returned by INetworkConnection::GetState.
enum NetworkConnectionState : int {
  kConnectionIdle = 0,
  kConnectionConnecting = 1,
  kConnectionConnected = 2,  // the only state in which Send succeeds
};

// One TCP connection to a logic server.
class INetworkConnection {
 public:
  // 0: starts connecting; true = started, the outcome comes later through OnConnected or
  // OnConnectFailed (never from inside this call).
  virtual bool Connect(const wchar_t* address, uint16_t port) = 0;
  virtual void Reserved1() = 0;          // 1
  virtual void Close() = 0;              // 2
  virtual int GetState() = 0;            // 3: NetworkConnectionState
  virtual void Reserved4() = 0;          // 4
  virtual void Reserved5() = 0;          // 5
  virtual uint32_t GetHeaderSize() = 0;  // 6: bytes reserved before each body
  virtual void Reserved7() = 0;          // 7
  // 8: buffer = headerSize bytes of header space followed by bodyLength bytes of body.
  // The connection copies what it needs; the buffer is the caller's again on return.
  virtual bool Send(uint16_t command, const uint8_t* buffer, uint32_t bodyLength, uint8_t option,
                    uint32_t optionValue, uint32_t headerSize) = 0;
  virtual void AddEventHandler(Protocol::IBaseProtocolEvent* handler) = 0;     // 9
  virtual void RemoveEventHandler(Protocol::IBaseProtocolEvent* handler) = 0;  // 10
  // 11: packets whose command id is in ids[0..count) reach the protocol.
  virtual void RegisterProtocol(Protocol::IProtocol* protocol, const uint16_t* ids,
                                uint32_t count) = 0;
  virtual void UnregisterProtocol(Protocol::IProtocol* protocol) = 0;  // 12
  virtual void SetSessionId(uint32_t sessionId) = 0;                   // 13
  virtual void Reserved14() = 0;                                       // 14
  virtual void SetUserId(uint32_t userId) = 0;                         // 15
  virtual void Reserved16() = 0;                                       // 16
  virtual void Configure(int value) = 0;                               // 17: the client passes 0
};

// Events of a shared-memory channel.
class ISharedMemoryListener {
 public:
  virtual void OnData(const uint8_t* bytes, uint32_t length) = 0;  // 0: one whole message
  // 1: nothing more comes from the game: a queue was found scribbled on, or what the game
  // wrote before it ended was all delivered (after FinishReading).
  virtual void OnStateNotice() = 0;
  virtual void OnPeerReady() = 0;  // 2: the game side opened the channel
};

// A named shared-memory channel to a game program in another process.
class ISharedMemory {
 public:
  virtual void SetListener(ISharedMemoryListener* listener) = 0;  // 0
  // 1: the game program has ended: every message it wrote is still delivered, in order,
  // then OnStateNotice (once); nothing is reported from inside the call.
  virtual void FinishReading() = 0;
  virtual bool Write(const uint8_t* bytes, uint32_t length, int flag) = 0;  // 2: one whole message
  virtual void Reserved3() = 0;                                             // 3
  virtual bool Create(const wchar_t* name, uint32_t size) = 0;  // 4: false if the name exists
  virtual void Close() = 0;                                     // 5
};

// Events of file downloads.
class IDownloadEvent {
 public:
  virtual void OnProgress(int taskId, int done, int total) = 0;  // 0
  virtual void OnComplete(int taskId, int unused) = 0;           // 1
  virtual void OnError(int taskId, int code, int a, int b) = 0;  // 2: code 416 = range refused
};

// HTTP file downloads.
class INetworkDownloader {
 public:
  virtual void Reserved0() = 0;  // 0
  // 1: host is "name" or "name:port"; returns 0 when started and writes the task id.
  virtual int Start(IDownloadEvent* events, const wchar_t* host, const wchar_t* remotePath,
                    const wchar_t* localPath, const wchar_t* host2, int* taskId, int resume) = 0;
  virtual void Cancel(int taskId) = 0;  // 2: any id accepted
};

// The module's factory, returned by the export GetNetworkFactoryObject.
class INetworkFactory {
 public:
  virtual void Reserved0() = 0;                                                  // 0
  virtual void Reserved1() = 0;                                                  // 1
  virtual INetworkConnection* CreateConnection() = 0;                            // 2
  virtual void ReleaseConnection(INetworkConnection* connection, int flag) = 0;  // 3
  virtual void Reserved4() = 0;                                                  // 4
  virtual void Reserved5() = 0;                                                  // 5
  virtual ISharedMemory* CreateSharedMemory() = 0;                               // 6
  virtual void ReleaseSharedMemory(ISharedMemory* memory, int flag) = 0;         // 7
  virtual void Reserved8() = 0;                                                  // 8
  virtual void Reserved9() = 0;                                                  // 9
  virtual INetworkDownloader* CreateDownloader() = 0;                            // 10
  virtual void Reserved11() = 0;                                                 // 11
  virtual void ReleaseDownloader(INetworkDownloader* downloader, int flag) = 0;  // 12
};

// The module's file name and its export: extern "C" INetworkFactory* GetNetworkFactoryObject().
constexpr const wchar_t kNetworkModuleFile[] = L"Network.dll";
constexpr const char kNetworkFactoryExport[] = "GetNetworkFactoryObject";
typedef INetworkFactory* (*GetNetworkFactoryObjectFn)();

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
