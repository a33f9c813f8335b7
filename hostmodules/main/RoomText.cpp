/*
 * Turns a room's players and tables into one-line text for the demo's output. DescribePlayer joins
 * the player's name, session and user ids with a state taken from its flags, and adds the table
 * and seat when the player sits on a seat or watches a table. DescribeTable runs two visitors over
 * the table, one for the seats and one for the watchers; each collects names into a
 * comma-separated string. It then joins those strings with the table number and whether the table
 * is playing. A player without a name prints as "?".
 */
#include "hostmodules/main/RoomText.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

using Refactoring::IPlayer;
using Refactoring::IPlayerDetail;

// Only the first flag that holds counts, in this order, so a disconnected player that is also
// playing reads "disconnected", and a playing player who also sits reads "playing".
const wchar_t* StateOf(IPlayerDetail* player) {
  if (player->IsDisconnected()) return L"disconnected";
  if (player->IsPlaying()) return L"playing";
  if (player->IsWatching()) return L"watching";
  if (player->IsSitting()) return L"sitting";
  return L"idle";
}

class CSeatLister final : public Refactoring::IPlayerOnSeatVisitor {
 public:
  bool Visit(uint8_t seat, IPlayer* player) override {
    // An empty seat comes as a null player and adds no text, but still returns true like a filled
    // seat.
    if (player == nullptr) return true;
    text += (text.empty() ? L"" : L", ") + std::wstring(L"seat ") + std::to_wstring(seat) + L" " +
            (player->GetName() ? player->GetName() : L"?");
    return true;
  }
  std::wstring text;
};

class CWatcherLister final : public Refactoring::IPlayerVisitor {
 public:
  bool Visit(IPlayer* player) override {
    text +=
        (text.empty() ? L"" : L", ") + std::wstring(player->GetName() ? player->GetName() : L"?");
    return true;
  }
  std::wstring text;
};

}  // namespace

std::wstring DescribePlayer(IPlayerDetail* player) {
  std::wstring text = std::wstring(player->GetName() ? player->GetName() : L"?") + L" (session " +
                      std::to_wstring(player->GetSessionId()) + L", user " +
                      std::to_wstring(player->GetUserId()) + L"): " + StateOf(player);
  // The table and seat numbers are added only for a player on a seat or watching a table; anyone
  // else gets the state alone.
  if (player->IsOnSeat() || player->IsWatchingTable()) {
    text += L" at table " + std::to_wstring(player->GetTableNo()) + L" seat " +
            std::to_wstring(player->GetSeatNo());
  }
  return text;
}

std::wstring DescribeTable(Refactoring::ITableDetail* table) {
  CSeatLister seats;
  table->VisitSeats(&seats);
  CWatcherLister watchers;
  table->VisitWatchers(&watchers);
  std::wstring text = L"table " + std::to_wstring(table->GetTableNo()) + L": " +
                      (seats.text.empty() ? std::wstring(L"no one seated") : seats.text);
  if (!watchers.text.empty()) text += L"; watched by " + watchers.text;
  if (table->IsPlaying()) text += L"; playing";
  return text;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
