// GameChannel: the game program's side of a game channel: opens the shared memory by the
// name on the program's command line, says ready, sends and receives whole messages.
// Owner: the game program; one thread sends and receives. Closing unmaps everything.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hostmodules/gamechannel/MessageQueue.h"
#include "utility/ScopedHandle.h"

namespace Ombra {
namespace GameChannel {

class GameChannel {
 public:
  enum class ReceiveResult { kMessage, kTimeout, kClosed, kCorrupt };

  GameChannel() = default;
  GameChannel(const GameChannel&) = delete;
  GameChannel& operator=(const GameChannel&) = delete;

  // Opens the channel that the room created under this name.
  bool Open(const wchar_t* name);
  void Close();
  bool IsOpen() const { return m_view.Get() != nullptr; }

  // Tells the room that the game side is there.
  bool SayReady();
  // Sends one whole message, waiting up to waitMs for space; false when it cannot go.
  bool Send(const uint8_t* bytes, uint32_t length, DWORD waitMs = 2000);
  // Takes the next message, waiting up to timeoutMs.
  ReceiveResult Receive(std::vector<uint8_t>* message, DWORD timeoutMs);
  // True while the room keeps its side open.
  bool HostOpen() const;
  uint32_t MaxMessageSize() const { return m_toHost ? m_toHost->MaxMessageSize() : 0; }
  // The mapping itself, for test programs that misbehave on purpose.
  uint8_t* View() const { return m_view.Get(); }

 private:
  Client::Utility::CScopedHandle m_mapping;
  Client::Utility::CScopedView m_view;
  Client::Utility::CScopedHandle m_toGameEvent, m_toHostEvent, m_gameReadEvent, m_hostReadEvent;
  std::unique_ptr<MessageQueue> m_toGame, m_toHost;
};

}  // namespace GameChannel
}  // namespace Ombra
