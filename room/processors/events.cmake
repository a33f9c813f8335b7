# Room events, view-part snapshots and the room-data update processor that owns them.
add_library(room_processors_events STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RoomEventProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoomEventProccessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPartProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPartSnapshotUpdater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoomDataUpdateProcessor.cpp)
ombra_target(room_processors_events)
target_link_libraries(room_processors_events PUBLIC ombra_room_framework room_model ombra_room_protocol ombra_utility)
