#include "room/game/Game.h"

#include <new>
#include <utility>

#include "room/game/GameMessages.h"
#include "room/game/GameProgram.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using Utility::CGameConfig;
using Utility::CPath;
using Utility::INetworkFactory;
using Utility::ISharedMemory;

namespace {

// Flag of every write to the channel.
constexpr int kWriteFlag = 1;
// Flag of ReleaseSharedMemory.
constexpr int kReleaseFlag = 1;
// Every game's folder lies below this folder of the program folder.
constexpr wchar_t kGamesFolder[] = L"Games";

}  // namespace

CGame::CGame()
    : m_pendingBytes(0),
      m_state(kGameIdle),
      m_channel(nullptr),
      m_network(Utility::kNetworkModuleFile),
      m_roomData(nullptr),
      m_inReadyDispatch(false),
      m_flushAfterReady(false),
      m_exitPending(false) {}

CGame::~CGame() {
  CloseChannel();
  m_watcher.Stop();
  m_process.Close();
  DropPending();
}

void CGame::AddEventHandler(IGameEvent* handler) { m_handlers.Add(handler); }

void CGame::RemoveEventHandler(IGameEvent* handler) { m_handlers.Remove(handler); }

bool CGame::IsStarted() { return m_state != kGameIdle; }

bool CGame::HasChannel() { return m_channel != nullptr; }

void CGame::SetTitle(const wchar_t* title) {
  m_title = title != nullptr ? title : kDefaultGameTitle;
}

bool CGame::Start() {
  OMBRA_ASSERT_THREAD(m_thread);
  if (m_state != kGameIdle) return false;
  bool started = false;
  try {
    started = TryStart();
  } catch (const std::bad_alloc&) {
    started = false;
  }
  if (!started) FailStart();
  return started;
}

bool CGame::TryStart() {
  if (m_roomData == nullptr) return false;
  // Without a local user there is no channel name, and the game does not start.
  const std::wstring name =
      BuildChannelName(m_roomData->GetServerId(), m_roomData->GetRoomId(),
                       m_roomData->GetRoomKind(), m_roomData->GetSelfUserId());
  if (name.empty()) return false;
  m_channelName = name;
  INetworkFactory* factory = m_network.GetNetworkFactoryObject();
  if (factory == nullptr) return false;
  m_channel = factory->CreateSharedMemory();
  if (m_channel == nullptr) return false;
  m_channel->SetListener(this);
  // Create refuses a name that exists already, so no other process holds this channel.
  if (!m_channel->Create(m_channelName.c_str(), kGameChannelSize)) return false;

  const uint16_t gameId = m_roomData->GetRoomKind();
  const CGameConfig config(gameId);
  const CPath gameDirectory = Utility::GetGameDirectory(gameId);
  const CPath gamesRoot = Utility::GetModuleDirectory().Combine(kGamesFolder);
  m_programPath = ResolveGameProgram(gamesRoot, gameDirectory, config.GetExeFile());
  if (m_programPath.empty()) return false;

  m_state = kGameStarting;
  m_process.Reset(LaunchGameProgram(m_programPath, gameDirectory.GetText(), m_channelName));
  if (!m_process.IsValid()) return false;
  if (!m_watcher.Start(this, this)) {
    // Unwatched, the program would never be noticed ending; it sees the channel close.
    m_process.Close();
    return false;
  }
  return true;
}

void CGame::FailStart() {
  DropPending();
  CloseChannel();
  m_state = kGameIdle;
  m_handlers.Fire(&IGameEvent::OnGameStartFailed, Room());
}

void CGame::AbandonStart() {
  DropPending();
  WriteBareClose();
  CloseChannel();
  m_state = kGameEnded;
  SettleIfExited();
  m_handlers.Fire(&IGameEvent::OnGameStartFailed, Room());
}

void CGame::Stop() {
  OMBRA_ASSERT_THREAD(m_thread);
  if (m_state == kGameRunning) {
    FlushPending();
    WriteBareClose();
    CloseChannel();
    m_state = kGameEnded;
  } else if (m_state == kGameStarting) {
    // The channel stays open: a program that connects later is told to close at once.
    DropPending();
    m_state = kGameEnded;
  }
  SettleIfExited();
  m_handlers.Fire(&IGameEvent::OnGameStopped, Room());
}

void CGame::Close() { Stop(); }

bool CGame::SendGameMessage(int id, const void* body, uint32_t length) {
  if (m_state == kGameIdle || m_state == kGameEnded) return false;
  if (length >= kGameBodyLengthLimit || id < 0 || id >= kGameMessageIdLimit) return false;
  std::vector<uint8_t> message;
  if (!BuildGameMessage(static_cast<uint16_t>(id), body, length, &message)) return false;
  // While starting, and while earlier messages still wait, a message keeps its place in line.
  if (m_state == kGameStarting || !m_pending.empty()) return Enqueue(std::move(message));
  if (m_channel == nullptr) return false;
  WriteNow(message);  // the channel's result is not a delivery report; the game may be gone
  return true;
}

bool CGame::Enqueue(std::vector<uint8_t> message) {
  const size_t size = message.size();
  if (m_pending.size() >= kMaxPendingMessages || size > kMaxPendingBytes - m_pendingBytes)
    return false;
  try {
    m_pending.push_back(std::move(message));
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_pendingBytes += size;
  return true;
}

bool CGame::WriteNow(const std::vector<uint8_t>& message) {
  if (m_channel == nullptr) return false;
  return m_channel->Write(message.data(), static_cast<uint32_t>(message.size()), kWriteFlag);
}

void CGame::FlushPending() {
  while (!m_pending.empty()) {
    std::vector<uint8_t> message = std::move(m_pending.front());
    m_pending.pop_front();
    m_pendingBytes -= message.size();
    WriteNow(message);
  }
}

void CGame::DropPending() {
  m_pending.clear();
  m_pendingBytes = 0;
}

void CGame::CloseChannel() {
  ISharedMemory* channel = m_channel;
  m_channel = nullptr;
  if (channel == nullptr) return;
  channel->Close();
  if (INetworkFactory* factory = m_network.GetNetworkFactoryObject())
    factory->ReleaseSharedMemory(channel, kReleaseFlag);
}

void CGame::WriteBareClose() {
  std::vector<uint8_t> message;
  if (BuildGameMessage(kGameClose, nullptr, 0, &message)) WriteNow(message);
}

bool CGame::SendStartInfo(const uint8_t tableBlock[56], IPlayer* self, uint8_t mode) {
  if (!HasChannel() || (m_state != kGameStarting && m_state != kGameRunning)) return false;
  std::vector<uint8_t> body;
  std::vector<uint8_t> message;
  StartInfo info;
  info.title = m_title.c_str();
  info.configXml = m_roomData != nullptr ? m_roomData->GetConfigXml() : nullptr;
  info.mode = mode;
  info.tableBlock = tableBlock;
  info.self = self;
  if (!BuildStartInfo(info, &body) ||
      !BuildGameMessage(kGameStartInfo, body.data(), kStartInfoBodySize, &message)) {
    AbandonStart();
    return false;
  }
  m_state = kGameRunning;
  WriteNow(message);
  if (m_inReadyDispatch) {
    // The player list of the same handler goes first; the queue follows after the handlers.
    m_flushAfterReady = true;
  } else {
    FlushPending();
    m_handlers.Fire(&IGameEvent::OnStartInfoSent, Room());
  }
  return true;
}

bool CGame::SendPlayerList(IPlayer** players, uint32_t count) {
  if (count == 0) return true;
  if (players == nullptr) return false;
  std::vector<uint8_t> body;
  if (!BuildPlayerList(players, count, &body)) return false;
  if (m_state == kGameRunning && m_inReadyDispatch) {
    std::vector<uint8_t> message;
    if (!BuildGameMessage(kGamePlayerList, body.data(), static_cast<uint32_t>(body.size()),
                          &message))
      return false;
    WriteNow(message);
    return true;
  }
  return SendBody(kGamePlayerList, body);
}

bool CGame::SendBody(uint16_t id, const std::vector<uint8_t>& body) {
  return SendGameMessage(id, body.empty() ? nullptr : body.data(),
                         static_cast<uint32_t>(body.size()));
}

bool CGame::SendIfChannel(uint16_t id, const void* body, uint32_t length) {
  return HasChannel() && SendGameMessage(id, body, length);
}

bool CGame::SendRecord(uint16_t id, IPlayer* player) {
  if (!HasChannel() || player == nullptr) return false;
  const PlayerRecord* record = player->GetWritableRecord();
  if (record == nullptr) return false;
  return SendGameMessage(id, record, sizeof(PlayerRecord));
}

bool CGame::SendRecord201(IPlayer* player) { return SendRecord(kGameRecord201, player); }
bool CGame::SendRecord701(IPlayer* player) { return SendRecord(kGameRecord701, player); }

bool CGame::SendValue203(uint32_t value) {
  return HasChannel() && SendBody(kGameValue203, BuildValueBody(value));
}
bool CGame::SendValue301(uint32_t value) {
  return HasChannel() && SendBody(kGameValue301, BuildValueBody(value));
}
bool CGame::SendValue302(uint32_t value) {
  return HasChannel() && SendBody(kGameValue302, BuildValueBody(value));
}
bool CGame::SendValue702(uint32_t value) {
  return HasChannel() && SendBody(kGameValue702, BuildValueBody(value));
}
bool CGame::SendValue202(uint32_t value) {
  return HasChannel() && SendBody(kGameValue202, BuildValueBody(value));
}
bool CGame::SendSignal103() { return SendIfChannel(kGameSignal103, nullptr, 0); }
bool CGame::SendSignal401() { return SendIfChannel(kGameSignal401, nullptr, 0); }
bool CGame::SendSignal402() { return SendIfChannel(kGameSignal402, nullptr, 0); }

bool CGame::SendValueText005(uint32_t value, const wchar_t* text) {
  std::vector<uint8_t> body;
  return HasChannel() && BuildValueTextBody(value, text, &body) &&
         SendBody(kGameValueText005, body);
}

bool CGame::SendText801(const wchar_t* text) {
  std::vector<uint8_t> body;
  return BuildTextBody(text, &body) && SendBody(kGameTalkRefused, body);
}

bool CGame::EndGame(uint32_t value, uint16_t code, const wchar_t* text) {
  if (!HasChannel() || m_state != kGameRunning) {
    if (m_state == kGameStarting) {
      DropPending();
      m_state = kGameEnded;
      SettleIfExited();
    }
    return false;
  }
  const std::vector<uint8_t> body = BuildEndGameBody(value, code, text);
  std::vector<uint8_t> message;
  FlushPending();
  if (BuildGameMessage(kGameEnd, body.data(), static_cast<uint32_t>(body.size()), &message))
    WriteNow(message);
  CloseChannel();
  m_state = kGameEnded;
  SettleIfExited();
  m_handlers.Fire(&IGameEvent::OnGameStopped, Room());
  return true;
}

void CGame::OnData(const uint8_t* bytes, uint32_t length) {
  OMBRA_ASSERT_THREAD(m_thread);
  // Only whole, well-formed messages go on: the processors read the header's sizes.
  GameMessageView view;
  if (!ParseGameMessage(bytes, length, &view)) return;
  if (m_state != kGameStarting && m_state != kGameRunning) return;
  try {
    m_handlers.Fire(&IGameEvent::OnGameMessage, Room(), bytes);
  } catch (...) {
    // Nothing may unwind into the Network module; a message that could not be handled
    // (out of memory) is dropped.
  }
}

void CGame::OnPeerReady() {
  try {
    HandlePeerReady();
  } catch (...) {
    // As in OnData: the Network module's callback must return normally.
  }
}

void CGame::HandlePeerReady() {
  if (m_state == kGameEnded) {
    WriteBareClose();
    CloseChannel();
    return;
  }
  // A second "ready" from a running game does not start it again.
  if (m_state != kGameStarting) return;
  m_inReadyDispatch = true;
  m_flushAfterReady = false;
  m_handlers.Fire(&IGameEvent::OnGameReady, Room());
  m_inReadyDispatch = false;
  if (m_flushAfterReady && m_state == kGameRunning) {
    m_flushAfterReady = false;
    FlushPending();
    m_handlers.Fire(&IGameEvent::OnStartInfoSent, Room());
  }
}

void CGame::OnStateNotice() {
  if (!m_exitPending) return;  // a channel found broken: the program's end still comes
  try {
    FinishExit();
  } catch (...) {
    // As in OnData: the Network module's callback must return normally.
  }
}

void CGame::FinishExit() {
  m_exitPending = false;
  DropPending();
  CloseChannel();
  m_state = kGameIdle;
  m_handlers.Fire(&IGameEvent::OnGameExited, Room());
}

void CGame::SettleIfExited() {
  if (!m_exitPending) return;
  m_exitPending = false;
  CloseChannel();
  m_state = kGameIdle;
}

int CGame::Run(HANDLE stopEvent, HWND notifyWindow) {
  // m_process was set before the watcher started and is not changed while it runs.
  HANDLE process = m_process.Get();
  HANDLE handles[2] = {stopEvent, process};
  if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    PostMessageW(notifyWindow, kGameProcessEndedMessage, 0, reinterpret_cast<LPARAM>(process));
  }
  return 0;
}

void CGame::OnMessage(UINT message, WPARAM, LPARAM lParam) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (message != kGameProcessEndedMessage) return;
  if (m_process.IsValid() && m_process.Get() == reinterpret_cast<HANDLE>(lParam)) m_process.Close();
  m_watcher.Stop();
  if (m_state == kGameStarting || m_state == kGameRunning) {
    if (m_channel != nullptr) {
      // The exit notice can overtake the program's last messages: they are delivered first,
      // and OnStateNotice says when.
      m_exitPending = true;
      m_channel->FinishReading();
    } else {
      FinishExit();
    }
  } else if (m_state == kGameEnded) {
    // The channel of a game stopped while starting closes with its program.
    CloseChannel();
    m_state = kGameIdle;
  }
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
