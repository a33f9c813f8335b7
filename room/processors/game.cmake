# The game and table processors: the game rule processor with its table-action and
# table-notification processors, the talk-on-table processor, and their protocols.
add_library(room_processors_game STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MiniGameProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableProtocols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalkOnTableProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableActionProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameRuleProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalkOnTableProcessor.cpp)
ombra_target(room_processors_game)
target_link_libraries(room_processors_game PUBLIC ombra_room_framework room_game room_model ombra_room_protocol ombra_utility)

# The game parts of every room (the game and the room-data update, game-rule and talk
# processors) and their maker, MakeRoomGameParts, for the room manager.
add_library(room_game_parts STATIC ${CMAKE_CURRENT_LIST_DIR}/RoomGameParts.cpp)
ombra_target(room_game_parts)
target_link_libraries(room_game_parts PUBLIC room_processors_game room_processors_events room_game)
