// Times how the room takes the logic server's updates in a room of N players on T tables of
// four seats (arguments; 2,000 on 500 by default): a packet of 100 mixed room events, a
// packet in which 50 players leave and 50 enter, and a snapshot of the whole room, each
// received, decoded and applied, against only decoding the same bytes (a large snapshot into
// records freed afterwards, as the protocol frees them); and the first
// snapshot of a room just entered (its tables made, no player yet) against a cold decode of
// it into a snapshot made for it, each call of both on fresh memory. Blocks of applying and decoding alternate after a warm-up;
// the medians of the blocks are printed as "name value" lines and the ratios. First of all it
// prints what the room keeps per player once that first snapshot is applied (working-set
// growth over the players), and the peak on the way. The bytes are built from the wire format.
//   room_update_bench.exe [players] [tables]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BlockTimer.h"
#include "room/processors/RoomDataUpdateProcessor.h"
#include "tests/support/FakeGameRoom.h"
#include "tests/support/FakeLogicServer.h"
#include "tests/support/HostUser.h"
#include "tests/support/RoomEventWire.h"

using namespace Ombra::TestSupport;
using Ombra::Bench::NowUs;
using Ombra::Bench::RunInterleaved;
using Ombra::Bench::Side;
using Ombra::Client::Lobby::LogicServer::Protocol::DecodeRoomEvents;
using Ombra::Client::Lobby::LogicServer::Protocol::DecodeViewPart;
using Ombra::Client::Lobby::LogicServer::Protocol::kMaxRoomEventsPerPacket;
using Ombra::Client::Lobby::LogicServer::Protocol::ReleaseLargeSnapshot;
using Ombra::Client::Lobby::LogicServer::Protocol::ViewPartSnapshot;
using Ombra::Client::Lobby::Room::Refactoring::PlayerRecord;
using Ombra::Client::Utility::CPacketReader;

namespace {

constexpr int kRoom = 9;
constexpr int kSelfUserId = 5000;
constexpr int kSeats = 4;
constexpr int kRounds = 7;
// Cold calls vary more (each touches fresh pages, whose cost scatters): more, shorter blocks.
constexpr int kColdRounds = 11;
constexpr int kMovers = 50;  // players that leave and enter again in one packet
constexpr int kPlayersThatOutweighTheRoom = 1000;

int g_tables = 500;
int g_players = 2000;

// Players fill the tables seat by seat; those beyond the seats stand in the room.
int SessionOf(int index) { return 1000 + index; }
int TableOf(int index) { return index < g_tables * kSeats ? 1 + index / kSeats : -1; }
uint8_t SeatOf(int index) {
  return index < g_tables * kSeats ? static_cast<uint8_t>(index % kSeats) : 255;
}
EventPlayer PlayerAt(int index) {
  const int table = TableOf(index);
  return Player(SessionOf(index), SessionOf(index), table, SeatOf(index), table < 0 ? 0 : 1);
}
// A spread of seated players, so leaves touch tables all over the room.
int Spread(int i, int count) {
  return static_cast<int>((static_cast<long long>(i) * g_players) / count);
}

// 100 events that leave the room as they found it, so the packet can be applied again:
// stand-ups and sit-downs, watching, games starting and ending, updates and states.
std::vector<uint8_t> MixedPacket() {
  std::vector<std::vector<uint8_t>> events;
  auto seated = [](int i, int count) {
    int index = Spread(i, count);
    return std::min(index, g_tables * kSeats - 1);
  };
  for (int i = 0; i < 20; ++i) {
    const int p = seated(i, 20);
    events.push_back(Event(4, SeatFields(SessionOf(p), TableOf(p), SeatOf(p))));
    events.push_back(Event(3, SitFields(SessionOf(p), TableOf(p), SeatOf(p), 100)));
  }
  for (int i = 0; i < 10; ++i) {
    const int p = seated(i, 10);
    events.push_back(Event(6, SeatFields(SessionOf(p), TableOf(p), SeatOf(p))));
    events.push_back(Event(3, SitFields(SessionOf(p), TableOf(p), SeatOf(p), 0)));
  }
  for (int i = 0; i < 10; ++i) {
    events.push_back(Event(i % 2 == 0 ? 10 : 11,
                           TableFields(static_cast<uint32_t>(1 + Spread(i / 2, 5) % g_tables))));
  }
  for (int i = 0; i < 20; ++i) events.push_back(Event(12, PlayerBytes(PlayerAt(seated(i, 20)))));
  for (int i = 0; i < 10; ++i) {
    const int p = seated(i, 10);
    events.push_back(Event(9, SeatFields(SessionOf(p), TableOf(p), SeatOf(p))));
  }
  return EventsBody(kRoom, events);
}

// 50 players leave the room, then the same 50 enter again where they were.
std::vector<uint8_t> LeaveEnterPacket() {
  std::vector<std::vector<uint8_t>> events;
  for (int i = 0; i < kMovers; ++i)
    events.push_back(Event(2, SessionFields(SessionOf(Spread(i, kMovers)))));
  for (int i = 0; i < kMovers; ++i)
    events.push_back(Event(1, PlayerBytes(PlayerAt(Spread(i, kMovers)))));
  return EventsBody(kRoom, events);
}

std::vector<uint8_t> SnapshotPacket() {
  std::vector<std::vector<uint8_t>> tables;
  std::vector<EventPlayer> players;
  for (int table = 1; table <= g_tables; ++table)
    tables.push_back(TableEntry(static_cast<uint32_t>(table), 0));
  for (int i = 0; i < g_players; ++i) players.push_back(PlayerAt(i));
  return SnapshotBody(kRoom, tables, players);
}

// Microseconds per call of run over n calls.
template <class TRun>
double PerCall(int n, TRun run) {
  const double start = NowUs();
  for (int i = 0; i < n; ++i) run();
  return (NowUs() - start) / n;
}

class Room {
 public:
  // A room just entered: its tables, no player.
  Room()
      : data(1, kRoom, 1, &identity, nullptr, "<Room PerTableSeatCount=\"4\"/>"),
        room(data),
        processor(kRoom) {
    data.CreateTables(1, g_tables);
    processor.SetGameRoom(&room);
    processor.SetModifiableRoomData(&data);  // as the game room hands its processors
    processor.SetLogicServer(&server);
  }
  ~Room() { processor.SetLogicServer(nullptr); }
  void Deliver(uint16_t command, const std::vector<uint8_t>& body) {
    server.connection.Deliver(command, body);
  }
  int Players() { return data.GetPlayerCount(); }
  int Seated() {
    int seated = 0;
    for (int t = 1; t <= g_tables; ++t) seated += data.GetTable(t)->GetSeatedCount();
    return seated;
  }

 private:
  FakeIdentity identity{kSelfUserId};
  CRoomData data;
  FakeGameRoom room;
  FakeLogicServer server;
  CRoomDataUpdateProcessor processor;
};

void PrintRatio(const char* name, const Side& path, const Side& floor) {
  std::printf("ratio rooms_%d_%s %.2f\n", g_players, name, path.median / floor.median);
}

// Applying against decoding one kind of packet; prints both medians and the ratio.
void Compare(Room& room, const char* name, uint16_t command, const std::vector<uint8_t>& packet,
             int calls) {
  std::vector<RoomEvent> slots(kMaxRoomEventsPerPacket);
  ViewPartSnapshot decoded;
  Side decode{
      "decode", [&] {
        return PerCall(calls, [&] {
          CPacketReader reader(packet.data(), packet.size());
          if (command == 0x2106) {
            DecodeRoomEvents(reader, kRoom, slots.data(), kMaxRoomEventsPerPacket, {2024, 6, 14});
          } else {
            // As the protocol does: a large snapshot's records are not kept.
            DecodeViewPart(reader, kRoom, decoded, {2024, 6, 14});
            ReleaseLargeSnapshot(decoded);
          }
        });
      }};
  Side apply{"apply", [&] { return PerCall(calls, [&] { room.Deliver(command, packet); }); }};
  RunInterleaved({&decode, &apply}, kRounds);
  std::printf("%s_bytes %u\n%s_decode_us %.1f\n%s_apply_us %.1f\n", name,
              static_cast<unsigned>(packet.size()), name, decode.median, name, apply.median);
  const std::string ratio = std::string(name) + "_apply_vs_decode";
  PrintRatio(ratio.c_str(), apply, decode);
}

// Microseconds per call of timed over n calls, each on an object of its own made just before
// (untimed) and kept in made until the comparison ends, so that no call runs on memory an
// earlier one of either side freed: every call starts cold, on fresh memory.
template <class T, class TTimed>
double PerColdCall(int n, std::vector<std::unique_ptr<T>>& made, TTimed timed) {
  double total = 0;
  for (int i = 0; i < n; ++i) {
    made.emplace_back(new T);
    const double start = NowUs();
    timed(*made.back());
    total += NowUs() - start;
  }
  return total / n;
}

// The first snapshot of a room just entered, against a cold decode of the same bytes into a
// snapshot of its own, both on fresh memory; rooms and snapshots are made and dropped
// outside the timed part.
void CompareFirstSnapshot(const std::vector<uint8_t>& packet, int calls) {
  std::vector<std::unique_ptr<ViewPartSnapshot>> decodes;
  std::vector<std::unique_ptr<Room>> rooms;
  decodes.reserve(static_cast<size_t>(calls) * (kColdRounds + 1));
  rooms.reserve(static_cast<size_t>(calls) * (kColdRounds + 1));
  Side decode{"cold_decode", [&] {
                return PerColdCall(calls, decodes, [&](ViewPartSnapshot& decoded) {
                  CPacketReader reader(packet.data(), packet.size());
                  DecodeViewPart(reader, kRoom, decoded, {2024, 6, 14});
                });
              }};
  Side first{"first", [&] {
               return PerColdCall(calls, rooms, [&](Room& room) { room.Deliver(0x2104, packet); });
             }};
  RunInterleaved({&decode, &first}, kColdRounds);
  std::printf("first_snapshot_cold_decode_us %.1f\nfirst_snapshot_apply_us %.1f\n", decode.median,
              first.median);
  PrintRatio("first_snapshot_vs_cold_decode", first, decode);
}

size_t WorkingSet(size_t PROCESS_MEMORY_COUNTERS::*field) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return counters.*field;
}

// What a room keeps per player once its first snapshot is applied, and the peak on the way
// (both over the working set before the room was made). Made first, before any other memory
// has been used, so that the process's peak is this room's.
std::unique_ptr<Room> MeasureRoomMemory(const std::vector<uint8_t>& packet) {
  const double before = static_cast<double>(WorkingSet(&PROCESS_MEMORY_COUNTERS::WorkingSetSize));
  std::unique_ptr<Room> room(new Room);
  room->Deliver(0x2104, packet);
  const double kept = static_cast<double>(WorkingSet(&PROCESS_MEMORY_COUNTERS::WorkingSetSize));
  const double peak = static_cast<double>(WorkingSet(&PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize));
  const double perPlayer = (kept - before) / g_players;
  std::printf("room_bytes_per_player %.0f\nroom_peak_bytes_per_player %.0f\n", perPlayer,
              (peak - before) / g_players);
  // A player keeps one record; a decode buffer kept for the room would add another. In a
  // small room the tables and the heap's own growth outweigh the players.
  if (g_players >= kPlayersThatOutweighTheRoom) {
    std::printf("ratio rooms_%d_kept_bytes_per_player_vs_record %.2f\n", g_players,
                perPlayer / sizeof(PlayerRecord));
  }
  return room;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_players = std::max(1, std::atoi(argv[1]));
  if (argc > 2) g_tables = std::max(2, std::atoi(argv[2]));
  const std::vector<uint8_t> snapshot = SnapshotPacket();
  std::unique_ptr<Room> filled = MeasureRoomMemory(snapshot);
  Room& room = *filled;  // every player in place
  std::printf("room_players %d\nroom_tables %d\nroom_seated %d\n", room.Players(), g_tables,
              room.Seated());
  const int snapshotCalls = std::max(1, 60000 / g_players);
  Compare(room, "events", 0x2106, MixedPacket(), 500);
  Compare(room, "leave_enter", 0x2106, LeaveEnterPacket(), 500);
  Compare(room, "snapshot", 0x2104, snapshot, snapshotCalls);
  std::printf("room_players_after %d\nroom_seated_after %d\n", room.Players(), room.Seated());
  // Everything the first snapshots and their decodes made is kept to the end of their
  // comparison: about 650 MB, 1.8 GB with 32,767 players (one call a block).
  CompareFirstSnapshot(snapshot, std::max(1, 12000 / g_players));
  return 0;
}
