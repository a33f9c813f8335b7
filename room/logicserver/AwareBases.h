// The base classes through which a room hands its parts to its processors. A processor
// combines those it needs by multiple inheritance; each base keeps one borrowed pointer and
// passes every set operation on to the sub-objects its owner added in its constructor (its
// own embedded parts). The room owns all parts and sets or clears them; a base never owns
// what it points at. UI thread only.
#pragma once

#include <vector>

#include "room/logicserver/GameRoomInterfaces.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Sub-objects of one aware interface, in the order they were added.
template <class I>
class TSubAwareSupport {
 public:
  void AddSubAware(I* sub) {
    if (sub != nullptr) m_subs.push_back(sub);
  }
  template <class TCall>
  void ForEachSub(TCall call) const {
    for (I* sub : m_subs) call(sub);
  }

 private:
  std::vector<I*> m_subs;  // not owned
};

// I extends IGameRoomAware.
template <class I>
class TGameRoomAwareBase : public I {
 public:
  void SetGameRoom(IGameRoom* room) override {
    m_gameRoom = room;
    m_roomSubs.ForEachSub([room](IGameRoomAware* sub) { sub->SetGameRoom(room); });
  }
  IGameRoom* GetGameRoom() const { return m_gameRoom; }

 protected:
  void AddSubGameRoomAware(IGameRoomAware* sub) { m_roomSubs.AddSubAware(sub); }

 private:
  IGameRoom* m_gameRoom = nullptr;  // not owned
  TSubAwareSupport<IGameRoomAware> m_roomSubs;
};

// I extends IRoomProcessor.
template <class I>
class TRoomProcessorBase : public TGameRoomAwareBase<I> {
 public:
  void Enable() override { m_enabled = true; }
  void Disable() override { m_enabled = false; }
  bool IsEnabled() const { return m_enabled; }

 private:
  bool m_enabled = false;
};

class CRoomDataAwareBase : public IRoomDataAware {
 public:
  void SetRoomData(IRoomData* roomData) override;
  IRoomData* GetRoomData() const { return m_roomData; }

 protected:
  void AddSubRoomDataAware(IRoomDataAware* sub) { m_subs.AddSubAware(sub); }

 private:
  IRoomData* m_roomData = nullptr;  // not owned
  TSubAwareSupport<IRoomDataAware> m_subs;
};

class CRoomDataModifierBase : public IRoomDataModifier {
 public:
  void SetModifiableRoomData(IModifiableRoomData* roomData) override;
  IModifiableRoomData* GetModifiableRoomData() const { return m_roomData; }

 protected:
  void AddSubRoomDataModifier(IRoomDataModifier* sub) { m_subs.AddSubAware(sub); }

 private:
  IModifiableRoomData* m_roomData = nullptr;  // not owned
  TSubAwareSupport<IRoomDataModifier> m_subs;
};

// Registers its IGameEvent with the game it is given and removes it again when it is given
// another game or destroyed, so the game must outlive the processor (the room sees to it).
// The events do nothing here; processors override those they need.
class CGameAwareBase : public IGameAware, public IGameEvent {
 public:
  ~CGameAwareBase();
  // Null does nothing.
  void SetGame(IGame* game) override;
  IGame* GetGame() const { return m_game; }

  void OnGameReady(IGameRoom*) override {}
  void OnGameStartFailed(IGameRoom*) override {}
  void OnGameNotice(IGameRoom*) override {}
  void OnGameStopped(IGameRoom*) override {}
  void OnGameExited(IGameRoom*) override {}
  void OnGameMessage(IGameRoom*, const uint8_t*) override {}
  void OnStartInfoSent(IGameRoom*) override {}

 protected:
  void AddSubGameAware(IGameAware* sub) { m_subs.AddSubAware(sub); }

 private:
  IGame* m_game = nullptr;  // not owned
  TSubAwareSupport<IGameAware> m_subs;
};

// Holds the room's logic server, listens to it and keeps the owner's protocols attached to
// its connection. The protocols are unregistered from the connection whenever the server is
// closed, replaced, cleared (SetLogicServer(null)) or the base is destroyed, always while
// the connection is still held: the room clears its processors' server before its server
// can be released, so nothing here touches a released connection.
class CLogicServerAwareBase : public ILogicServerAware, public ILogicServerEvent {
 public:
  ~CLogicServerAwareBase();
  // Detaches from a different earlier server first; a non-null server gets this object's
  // handler and the protocols. Passed on to the sub-objects, null too.
  void SetLogicServer(ILogicServer* server) override;
  ILogicServer* GetLogicServer() const { return m_server; }

  void OnLogicServerReady(ILogicServer*) override {}
  void OnLogicServerFailed(ILogicServer*, int, int) override {}
  // The stored server closed: forget it and detach the protocols.
  void OnLogicServerClosed(ILogicServer* server, int code) override;
  void OnDirectMessage(ILogicServer*, uint16_t, uint32_t, const wchar_t*, const char*,
                       uint16_t) override {}
  void OnDirectMessageType1(ILogicServer*, const char*, uint16_t) override {}
  void OnDirectMessageType4(ILogicServer*, const char*, uint16_t) override {}
  void OnDirectMessageType2(ILogicServer*, const wchar_t*) override {}
  void OnDirectMessageType3(ILogicServer*, uint32_t, const wchar_t*, const char*,
                            uint16_t) override {}
  void OnDirectMessageType5(ILogicServer*, const char*, uint16_t) override {}

 protected:
  // In the owner's constructor: a protocol attached whenever a server is set.
  void RegisterProtocol(Client::Protocol::IProtocol* protocol);
  void AddSubLogicServerAware(ILogicServerAware* sub) { m_subs.AddSubAware(sub); }
  // True when server is the one held (compared by id, as the server reports itself).
  bool IsOwnServer(ILogicServer* server) const;

 private:
  // Removes the handler from the held server, unregisters and detaches every protocol.
  void ForgetLogicServer();

  ILogicServer* m_server = nullptr;                       // not owned
  std::vector<Client::Protocol::IProtocol*> m_protocols;  // the owner's
  TSubAwareSupport<ILogicServerAware> m_subs;
};

class CSensitiveWordsFilterAwareBase : public Utility::ISensitiveWordsFilterAware {
 public:
  void SetSensitiveWordsFilter(Utility::ISensitiveWordsFilter* filter) override {
    m_filter = filter;
  }
  Utility::ISensitiveWordsFilter* GetSensitiveWordsFilter() const { return m_filter; }

 private:
  Utility::ISensitiveWordsFilter* m_filter = nullptr;  // the Utility module's
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
