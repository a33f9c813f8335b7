// Times how the room takes the logic server's updates, in a room of 2,000 players on 500
// tables of four seats: a packet of 100 room events and a snapshot of the whole room, each
// received, decoded and applied, against only decoding the same bytes. Prints one
// "name value" line per figure and the ratios. The bytes are built from the wire format.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "room/processors/RoomDataUpdateProcessor.h"
#include "tests/support/FakeGameRoom.h"
#include "tests/support/FakeLogicServer.h"
#include "tests/support/HostUser.h"
#include "tests/support/RoomEventWire.h"

using namespace Ombra::TestSupport;
using Ombra::Client::Lobby::LogicServer::Protocol::DecodeRoomEvents;
using Ombra::Client::Lobby::LogicServer::Protocol::DecodeViewPart;
using Ombra::Client::Lobby::LogicServer::Protocol::kMaxRoomEventsPerPacket;
using Ombra::Client::Lobby::LogicServer::Protocol::ViewPartSnapshot;
using Ombra::Client::Utility::CPacketBuffer;

namespace {

constexpr int kRoom = 9;
constexpr int kSelfUserId = 5000;
constexpr int kTables = 500;
constexpr int kSeats = 4;
constexpr int kPlayers = kTables * kSeats;
constexpr int kRounds = 7;  // the median of these is reported

int SessionOf(int table, int seat) { return 1000 + (table - 1) * kSeats + seat; }

// 100 events that leave the room as they found it, so the packet can be applied again:
// stand-ups and sit-downs, watching, games starting and ending, updates and states.
std::vector<uint8_t> EventPacket() {
  std::vector<std::vector<uint8_t>> events;
  for (int i = 0; i < 20; ++i) {
    const int table = 1 + i * 25;
    events.push_back(Event(4, SeatFields(SessionOf(table, 1), table, 1)));
    events.push_back(Event(3, SitFields(SessionOf(table, 1), table, 1, 100)));
  }
  for (int i = 0; i < 10; ++i) {
    const int table = 2 + i * 40;
    events.push_back(Event(6, SeatFields(SessionOf(table, 3), table, 3)));
    events.push_back(Event(3, SitFields(SessionOf(table, 3), table, 3, 0)));
  }
  for (int i = 0; i < 10; ++i) {
    events.push_back(Event(i % 2 == 0 ? 10 : 11, TableFields(static_cast<uint32_t>(3 + (i / 2) * 90))));
  }
  for (int i = 0; i < 20; ++i) {
    const int table = 4 + i * 20;
    events.push_back(Event(12, PlayerBytes(Player(SessionOf(table, 0), SessionOf(table, 0), table, 0, 1))));
  }
  for (int i = 0; i < 10; ++i) {
    events.push_back(Event(9, SeatFields(SessionOf(5 + i * 30, 2), 5 + i * 30, 2)));
  }
  return EventsBody(kRoom, events);
}

std::vector<uint8_t> SnapshotPacket() {
  std::vector<std::vector<uint8_t>> tables;
  std::vector<EventPlayer> players;
  for (int table = 1; table <= kTables; ++table) {
    tables.push_back(TableEntry(static_cast<uint32_t>(table), 0));
    for (int seat = 0; seat < kSeats; ++seat) {
      players.push_back(Player(SessionOf(table, seat), SessionOf(table, seat), table, static_cast<uint8_t>(seat), 1));
    }
  }
  return SnapshotBody(kRoom, tables, players);
}

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Microseconds per call of run, median of kRounds rounds of n calls.
template <class TRun>
double PerCall(int n, TRun run) {
  std::vector<double> rounds;
  for (int r = 0; r < kRounds; ++r) {
    const double start = Now();
    for (int i = 0; i < n; ++i) run();
    rounds.push_back((Now() - start) / n);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[kRounds / 2];
}

class Room {
 public:
  Room() : data(1, kRoom, 1, &identity, nullptr, "<Room PerTableSeatCount=\"4\"/>"), room(data), processor(kRoom) {
    data.CreateTables(1, kTables);
    std::vector<uint8_t> body = SnapshotPacket();
    processor.SetGameRoom(&room);
    processor.SetModifiableRoomData(&room);
    processor.SetLogicServer(&server);
    Deliver(0x2104, body);  // every player seated
  }
  ~Room() { processor.SetLogicServer(nullptr); }
  void Deliver(uint16_t command, const std::vector<uint8_t>& body) { server.connection.Deliver(command, body); }
  int Players() { return data.GetPlayerCount(); }
  int Seated() {
    int seated = 0;
    for (int t = 1; t <= kTables; ++t) seated += data.GetTable(t)->GetSeatedCount();
    return seated;
  }

 private:
  FakeIdentity identity{kSelfUserId};
  CRoomData data;
  FakeGameRoom room;
  FakeLogicServer server;
  CRoomDataUpdateProcessor processor;
};

}  // namespace

int main() {
  Room room;
  std::printf("room_players %d\nroom_seated %d\n", room.Players(), room.Seated());
  const std::vector<uint8_t> events = EventPacket();
  const std::vector<uint8_t> snapshot = SnapshotPacket();
  std::printf("events_packet_bytes %u\nsnapshot_packet_bytes %u\n", static_cast<unsigned>(events.size()),
              static_cast<unsigned>(snapshot.size()));

  // The reader takes writable memory; it only reads these copies.
  std::vector<uint8_t> eventsCopy = events;
  std::vector<uint8_t> snapshotCopy = snapshot;
  std::vector<RoomEvent> slots(kMaxRoomEventsPerPacket);
  const double eventsParse = PerCall(2000, [&] {
    CPacketBuffer reader(eventsCopy.data(), eventsCopy.size());
    DecodeRoomEvents(reader, kRoom, slots.data(), kMaxRoomEventsPerPacket, {2024, 6, 14});
  });
  const double eventsApply = PerCall(2000, [&] { room.Deliver(0x2106, events); });

  ViewPartSnapshot decoded;
  const double snapshotParse = PerCall(30, [&] {
    CPacketBuffer reader(snapshotCopy.data(), snapshotCopy.size());
    DecodeViewPart(reader, kRoom, decoded, {2024, 6, 14});
  });
  const double snapshotApply = PerCall(30, [&] { room.Deliver(0x2104, snapshot); });

  std::printf("events_parse_us %.1f\nevents_apply_us %.1f\n", eventsParse, eventsApply);
  std::printf("snapshot_parse_us %.1f\nsnapshot_apply_us %.1f\n", snapshotParse, snapshotApply);
  std::printf("ratio events apply/parse: %.2f\nratio snapshot apply/parse: %.2f\n", eventsApply / eventsParse,
              snapshotApply / snapshotParse);
  std::printf("room_players_after %d\nroom_seated_after %d\n", room.Players(), room.Seated());
  return 0;
}
