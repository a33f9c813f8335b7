/*
 * Connects table talk between the host, the game program and the talk protocol. The processor owns
 * the protocol, registers it and subscribes itself as its handler in the constructor, and undoes
 * both in the destructor. Outgoing lines, whether from Talk or from a talk message of the game,
 * are copied, passed through the lazily loaded word filter and sent for the local player's table.
 * Lines the server relays and refusals it returns go to the game only when the local player sits
 * at that table.
 */
#include "room/processors/TalkOnTableProcessor.h"

#include <vector>

#include "room/game/GameMessages.h"
#include "utility/Path.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

CTalkOnTableProcessor::CTalkOnTableProcessor(int roomId)
    : m_protocol(roomId), m_utility(Utility::kUtilityModuleName), m_filter(nullptr) {
  // Registration comes before the handler is added, so the processor is subscribed before any
  // connection the base later gives the protocol.
  RegisterProtocol(&m_protocol);
  m_protocol.AddEventHandler(this);
}

CTalkOnTableProcessor::~CTalkOnTableProcessor() {
  m_protocol.RemoveEventHandler(this);
  // The protocol is a member: detach it while it still exists.
  SetLogicServer(nullptr);
}

// The filter is asked for on every call until the Utility module yields one; only then is it
// cached and its word list loaded, once. A missing or invalid word-list path leaves a cached
// filter with no list.
Utility::ISensitiveWordsFilter* CTalkOnTableProcessor::Filter() {
  if (m_filter != nullptr) return m_filter;
  Utility::GetSensitiveWordsFilterFunction get = m_utility.GetSensitiveWordsFilter();
  Utility::ISensitiveWordsFilter* filter = get != nullptr ? get() : nullptr;
  if (filter == nullptr) return nullptr;
  m_filter = filter;
  const Utility::CPath words = Utility::GetConfigDirectory().Combine(kSensitiveWordsFile);
  if (words.IsValid()) m_filter->LoadWordList(words.GetString());
  return m_filter;
}

// Without room data nothing is filtered or sent; a missing table is checked only after filtering,
// and either case returns false.
bool CTalkOnTableProcessor::Talk(const wchar_t* text) {
  IRoomData* data = GetRoomData();
  if (data == nullptr) return false;
  // The caller's text is read-only: the filter works on a copy, and the copy is what goes.
  std::wstring line = text != nullptr ? text : L"";
  if (Utility::ISensitiveWordsFilter* filter = Filter()) {
    // The filter writes into the copy's buffer; an empty line skips it.
    if (!line.empty()) filter->Filter(&line[0]);
  }
  ITable* table = data->GetSelfTable();
  if (table == nullptr) return false;
  return m_protocol.SendTalk(static_cast<uint32_t>(table->GetTableNo()), line.c_str());
}

// value1 is not used; the game gets value2 and the text packed by BuildValueTextBody, and nothing
// when packing fails.
void CTalkOnTableProcessor::OnTableTalk(int tableNo, int, int value2, const wchar_t* text) {
  IGame* game = GetGame();
  IRoomData* data = GetRoomData();
  if (game == nullptr || data == nullptr || !data->IsSelfAtTable(tableNo)) return;
  std::vector<uint8_t> body;
  if (!BuildValueTextBody(static_cast<uint32_t>(value2), text, &body)) return;
  game->SendGameMessage(kGameTableTalk, body.data(), static_cast<uint32_t>(body.size()));
}

void CTalkOnTableProcessor::OnTalkAnswer(uint16_t result, int tableNo, const wchar_t* text) {
  IGame* game = GetGame();
  IRoomData* data = GetRoomData();
  // Result 0 is not reported; any other result, for the local player's table, goes to the game as
  // text.
  if (result == 0 || game == nullptr || data == nullptr || !data->IsSelfAtTable(tableNo)) return;
  game->SendText801(text);
}

void CTalkOnTableProcessor::OnGameMessage(IGameRoom* room, const uint8_t* message) {
  GameMessageView view;
  if (room == nullptr || GetGame() == nullptr || GetRoomData() == nullptr) return;
  if (!ReadGameMessage(message, &view) || view.id != kGameTalk || view.bodyLength == 0) return;
  std::wstring line;
  // A game line takes the same path as the host's, so it is filtered and sent for the local
  // player's table too.
  if (ReadTalkLine(view.body, view.bodyLength, &line)) Talk(line.c_str());
}

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
