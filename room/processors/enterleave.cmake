# Entering and leaving a room: the enter/leave protocol and the basic rule processor.
add_library(ombra_room_processors STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EnterLeaveRoomProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasicRoomRuleProcessor.cpp)
ombra_target(ombra_room_processors)
target_link_libraries(ombra_room_processors PUBLIC ombra_room_framework room_model ombra_room_protocol)
