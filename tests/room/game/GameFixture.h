// Shared pieces of the game tests that run a real game program: a message pump, the room data
// of a test room with its local player, a recorder of IGameEvent, and the script and log files
// of ScriptedGame.exe in the test program folder's Games\Scripted.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "room/game/GameProgram.h"
#include "room/logicserver/IGame.h"
#include "room/model/RoomData.h"
#include "tests/support/HostUser.h"
#include "tests/support/MessagePump.h"
#include "utility/Path.h"

namespace GameTest {

namespace Room = Ombra::Client::Lobby::Room::Refactoring;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kScriptedGame = 7;  // Games\Scripted
constexpr uint16_t kOutsideGame = 8;   // its ExeFile leaves the game folder
constexpr uint16_t kNotExeGame = 9;    // its ExeFile is Game.xml
constexpr uint16_t kMissingGame = 10;  // its ExeFile does not exist
constexpr uint16_t kDemoGame = 11;     // Games\Demo: the demo's own game program
constexpr uint16_t kEscapedGame = 12;  // its Path climbs out of Games
constexpr uint16_t kUnlistedGame = 99;

// Pumps this thread's messages until done() holds or timeoutMs passed; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000) {
  return Ombra::TestSupport::PumpUntil(done, timeoutMs);
}
using Ombra::TestSupport::FakeIdentity;
using Ombra::TestSupport::PumpFor;

// A decoded record of a player at a table.
inline Room::PlayerRecord MakePlayer(int sessionId, int userId, const wchar_t* name, int tableNo,
                                     uint8_t seat, uint8_t status = Room::kStatusSeated) {
  Room::PlayerRecord r = {};
  r.Size = sizeof(Room::PlayerRecord);
  r.UserId = userId;
  wcsncpy(r.Name, name, 62);
  wcsncpy(r.NickName, name, 62);
  r.SessionId = sessionId;
  r.TableNo = tableNo;
  r.SeatNo = seat;
  r.Status = status;
  r.SeatValue = 100 + seat;
  r.BirthDate = 19900615;
  r.GameValue1 = sessionId;
  return r;
}

// Test user ids are unique per test, so parallel tests never share a channel name.
inline int UniqueUserId() {
  return static_cast<int>(GetCurrentProcessId() % 100000) * 1000 +
         static_cast<int>(GetTickCount64() % 1000);
}

inline std::wstring GameFolder(const wchar_t* path = L"Scripted") {
  return Ombra::Client::Utility::GetModuleDirectory().Combine(L"Games").Combine(path).GetText();
}

inline void WriteScript(const std::wstring& channelName, const std::string& script) {
  const std::wstring base = GameFolder() + L"\\" + channelName;
  DeleteFileW((base + L".log").c_str());
  FILE* file = _wfopen((base + L".script").c_str(), L"wb");
  if (file == nullptr) return;
  std::fwrite(script.data(), 1, script.size(), file);
  std::fclose(file);
}

// Removes a test's script and log (a program that still holds its log keeps it).
inline void RemoveScriptFiles(const std::wstring& channelName) {
  const std::wstring base = GameFolder() + L"\\" + channelName;
  DeleteFileW((base + L".script").c_str());
  DeleteFileW((base + L".log").c_str());
}

// The messages the game program received, in order.
inline std::vector<Bytes> ReadLog(const std::wstring& channelName) {
  std::vector<Bytes> messages;
  FILE* file = _wfopen((GameFolder() + L"\\" + channelName + L".log").c_str(), L"rb");
  if (file == nullptr) return messages;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    Bytes m;
    for (size_t i = start; i + 1 < end; i += 2)
      m.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    messages.push_back(m);
  }
  return messages;
}

inline uint16_t IdOf(const Bytes& m) {
  return m.size() >= 8 ? static_cast<uint16_t>(m[6] | (m[7] << 8)) : 0;
}

// Records the game's events in order, with the ids of the game messages.
class CGameEventRecorder : public Room::IGameEvent {
 public:
  void OnGameReady(Room::IGameRoom*) override {
    Note("ready");
    if (onReady) onReady();
  }
  void OnGameStartFailed(Room::IGameRoom*) override { Note("startfailed"); }
  void OnGameNotice(Room::IGameRoom*) override { Note("notice"); }
  void OnGameStopped(Room::IGameRoom*) override { Note("stopped"); }
  void OnGameExited(Room::IGameRoom*) override { Note("exited"); }
  void OnGameMessage(Room::IGameRoom*, const uint8_t* message) override {
    uint32_t total = 0;
    std::memcpy(&total, message, 4);
    messages.emplace_back(message, message + total);
    Note("message");
    if (onMessage) onMessage();
  }
  void OnStartInfoSent(Room::IGameRoom*) override { Note("startinfosent"); }

  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }

  std::vector<std::string> events;
  std::vector<Bytes> messages;
  std::function<void()> onReady;
  std::function<void()> onMessage;

 private:
  void Note(const char* event) { events.push_back(event); }
};

}  // namespace GameTest
