// CTalkOnTableProcessor: talk at the local player's table. A line from the host (Talk) or the
// game program (game message 0x803) is filtered with the Utility module's sensitive-word
// filter and sent for the local player's table (0x220C); lines the server relays for that
// table go to the game program (0x804), and a refused line comes back to it as text (0x801).
// Owner: the room's parts (built and destroyed with the room). UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "room/logicserver/AwareBases.h"
#include "room/processors/TalkOnTableProtocol.h"
#include "utility/DllLoader.h"
#include "utility/ListenerRegistry.h"
#include "utility/UtilityModule.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

using LogicServer::Protocol::CTalkOnTableProtocol;
using LogicServer::Protocol::ITalkOnTableProtocolEvent;

// Handlers of the talk processor: no event of this system reaches them.
class ITalkOnTableEvent {};

class ITalkOnTableProcessor : public IRoomProcessor {
 public:
  virtual void AddEventHandler(ITalkOnTableEvent* handler, int group) = 0;  // 3
  virtual void RemoveEventHandler(ITalkOnTableEvent* handler) = 0;          // 4
  // 5: sends the filtered line for the local player's table; false without a table or when
  // the request could not be sent.
  virtual bool Talk(const wchar_t* text) = 0;
};

// File of the word list in the configuration folder.
constexpr wchar_t kSensitiveWordsFile[] = L"SensitiveWords.xml";

class CTalkOnTableProcessor : public TRoomProcessorBase<ITalkOnTableProcessor>,
                              public CLogicServerAwareBase,
                              public CRoomDataAwareBase,
                              public CGameAwareBase,
                              public ITalkOnTableProtocolEvent {
 public:
  explicit CTalkOnTableProcessor(int roomId);
  ~CTalkOnTableProcessor();
  CTalkOnTableProcessor(const CTalkOnTableProcessor&) = delete;
  CTalkOnTableProcessor& operator=(const CTalkOnTableProcessor&) = delete;

  void AddEventHandler(ITalkOnTableEvent* handler, int group) override {
    m_handlers.Add(handler, group);
  }
  void RemoveEventHandler(ITalkOnTableEvent* handler) override { m_handlers.Remove(handler); }
  bool Talk(const wchar_t* text) override;

  // ITalkOnTableProtocolEvent
  void OnTableTalk(int tableNo, int value1, int value2, const wchar_t* text) override;
  void OnTalkAnswer(uint16_t result, int tableNo, const wchar_t* text) override;

  // IGameEvent
  void OnGameMessage(IGameRoom* room, const uint8_t* message) override;

 private:
  // The Utility module's filter with its word list, loaded on first use; null without the
  // module (lines then go unfiltered), asked for again next time.
  Utility::ISensitiveWordsFilter* Filter();

  CTalkOnTableProtocol m_protocol;
  Utility::TListenerRegistry<ITalkOnTableEvent> m_handlers;
  Utility::CDllLoader m_utility;
  Utility::ISensitiveWordsFilter* m_filter;  // the Utility module's; never released
};

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
