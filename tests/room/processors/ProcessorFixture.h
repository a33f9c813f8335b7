// The room around the game processors in tests: a logic server whose connection is a real
// Network.dll connection to the logic-server peer, the real CGame with ScriptedGame.exe, and
// a recorder of the host's IGameRuleEvent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "room/game/Game.h"
#include "room/processors/GameRuleProcessor.h"
#include "room/processors/TalkOnTableProcessor.h"
#include "tests/room/game/GameFixture.h"
#include "tests/peers/logicserver/LogicServerPeer.h"
#include "tests/support/FakeGameRoom.h"
#include "tests/support/WireRecord.h"
#include "utility/DllLoader.h"
#include "utility/ListenerRegistry.h"

namespace GameTest {

using namespace Ombra::Client::Lobby::Room::Refactoring;
using Ombra::Client::Lobby::LogicServer::ILogicServerEvent;
using Ombra::Client::Utility::INetworkConnection;
using Ombra::Peers::LogicServerPeer;
using Ombra::Peers::PeerFrame;
using Ombra::TestSupport::CWire;
using Ombra::TestSupport::FakeGameRoom;
using Ombra::TestSupport::WirePlayer;

constexpr int kServerId = 1;
constexpr int kRoomId = 2;
constexpr int kTableNo = 3;

// ILogicServer over one Network.dll connection; closing on the server side is reported as
// OnLogicServerClosed.
class CTestLogicServer : public ILogicServer, public Ombra::Client::Protocol::IBaseProtocolEvent {
 public:
  // Loads Network.dll and makes one connection. If the factory or the connection cannot be had,
  // the pointer stays null and Connect returns false.
  CTestLogicServer() : m_network(L"Network.dll") {
    m_factory = m_network.GetNetworkFactoryObject();
    if (m_factory != nullptr) m_connection = m_factory->CreateConnection();
    if (m_connection != nullptr) m_connection->AddEventHandler(this);
  }
  // Cleans up only when a connection was made: it unregisters first, then closes the connection
  // and hands it back to the factory that made it.
  ~CTestLogicServer() {
    if (m_connection == nullptr) return;
    m_connection->RemoveEventHandler(this);
    m_connection->Close();
    m_factory->ReleaseConnection(m_connection, 1);
  }
  // True only when the connect call starts and OnConnected is seen while messages are pumped.
  bool Connect(uint16_t port) {
    return m_connection != nullptr && m_connection->Connect(L"127.0.0.1", port) &&
           PumpUntil([this] { return m_connected; });
  }
  // Set by OnClosed, so a test can see that the peer closed the connection.
  bool closed = false;

  void AddEventHandler(ILogicServerEvent* handler) override { m_handlers.Add(handler); }
  void RemoveEventHandler(ILogicServerEvent* handler) override { m_handlers.Remove(handler); }
  // The rest of the interface is fixed: server id kServerId, session 0, and player-state and
  // profile updates refused.
  int GetId() override { return kServerId; }
  uint32_t GetSessionId() override { return 0; }
  INetworkConnection* GetConnection() override { return m_connection; }
  bool SetPlayerState(uint8_t, uint32_t) override { return false; }
  bool UpdatePlayerInfo(Ombra::Client::Lobby::LogicServer::IUserProfile*,
                        Ombra::Client::Lobby::LogicServer::IUserPropertyStore*, uint8_t) override {
    return false;
  }

  void OnConnected(INetworkConnection*) override { m_connected = true; }
  void OnConnectFailed(INetworkConnection*, int) override {}
  // A close is passed to every registered handler as OnLogicServerClosed with reason 0.
  void OnClosed(INetworkConnection*, int) override {
    closed = true;
    m_handlers.Fire(&ILogicServerEvent::OnLogicServerClosed, static_cast<ILogicServer*>(this), 0);
  }
  void OnOtherNotice(INetworkConnection*, int, int) override {}

 private:
  Ombra::Client::Utility::CDllLoader m_network;
  Ombra::Client::Utility::INetworkFactory* m_factory = nullptr;
  INetworkConnection* m_connection = nullptr;
  bool m_connected = false;
  Ombra::Client::Utility::TListenerRegistry<ILogicServerEvent> m_handlers;
};

// The host's rule-event handler: the names of the events in order, with their values.
class CRuleEventRecorder : public IGameRuleEvent {
 public:
  // Each callback appends only its event name, so tests compare the order of events.
  void OnSitDownSucceeded(IGameRoom*, ITable* table, uint8_t seat) override {
    Note("sitdown", table ? table->GetTableNo() : -1, seat);
  }
  void OnSitDownResult74(IGameRoom*, const wchar_t*) override { Note("result74"); }
  void OnSitDownFailed(IGameRoom*, int tableNo, uint8_t, int result, const wchar_t* text) override {
    Note("sitdownfailed", tableNo, result);
    lastText = text;
  }
  void OnReplaySucceeded(IGameRoom*, ITable*, uint8_t) override { Note("replay"); }
  void OnReplayFailed(IGameRoom*, int, uint8_t, int, const wchar_t*) override {
    Note("replayfailed");
  }
  void OnLeftTable(IGameRoom*) override { Note("left"); }
  void OnLeaveTableFailed(IGameRoom*, uint16_t, const wchar_t*) override { Note("leavefailed"); }
  void OnWatchSucceeded(IGameRoom*, ITable*, uint8_t) override { Note("watch"); }
  void OnWatchFailed(IGameRoom*, int, uint8_t, uint16_t, const wchar_t*) override {
    Note("watchfailed");
  }
  void OnStoppedWatching(IGameRoom*) override { Note("stoppedwatching"); }
  void OnStopWatchingFailed(IGameRoom*, int, uint16_t, const wchar_t*) override {
    Note("stopwatchingfailed");
  }
  void OnStatus2Succeeded(IGameRoom*) override { Note("status2"); }
  void OnStatus2Failed(IGameRoom*, uint16_t, const wchar_t*) override { Note("status2failed"); }
  void OnGameReady(IGameRoom*) override { Note("gameready"); }
  void OnGameStartFailed(IGameRoom*) override { Note("gamestartfailed"); }
  void OnGameExited(IGameRoom*) override { Note("gameexited"); }
  void OnGameNotice(IGameRoom*) override { Note("gamenotice"); }
  void Reserved17() override {}
  void OnTableNotice(IGameRoom*, uint32_t value, uint16_t value2, const char*) override {
    Note("tablenotice", static_cast<int>(value), value2);
  }

  // Counts how many times an event name was recorded, which lets a wait poll for an event such as
  // "left".
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& e : events) n += e == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> events;
  // Text of the latest sit-down failure; only OnSitDownFailed sets it.
  std::wstring lastText;

 private:
  // a and b are dropped, so two events with the same name but different values record alike.
  void Note(const char* name, int a = 0, int b = 0) {
    events.push_back(name);
    (void)a, (void)b;
  }
};

// Frames of the peer's answers.
inline PeerFrame Frame(uint16_t command, const std::vector<uint8_t>& body) {
  PeerFrame frame;
  frame.command = command;
  frame.body = body;
  return frame;
}

// A sit-down or replay answer accepting seat `seat` at kTableNo, with the table's players.
inline std::vector<uint8_t> SeatAccepted(uint8_t seat, const std::vector<WirePlayer>& players) {
  // Result 0, a zero byte, the room id, kTableNo, the seat, then 100 + seat as a 32-bit value (101
  // for seat 1). A one-byte player count follows, which wraps past 255, and then each player's
  // encoding.
  CWire wire;
  wire.U16(0)
      .U8(0)
      .U32(kRoomId)
      .U32(kTableNo)
      .U8(seat)
      .U32(100 + seat)
      .U8(static_cast<uint8_t>(players.size()));
  for (const WirePlayer& player : players) wire.Append(player.Encode());
  return wire.bytes;
}

// Result 0, the room id, then extra.
inline std::vector<uint8_t> Accepted(uint32_t extra = 0) {
  return CWire().U16(0).U32(kRoomId).U32(extra).bytes;
}

}  // namespace GameTest
