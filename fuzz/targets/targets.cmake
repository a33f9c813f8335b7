# One line per fuzz target: its source targets/<name>.cpp and the product code it drives.
# Another component adds its target here (see fuzz/README.md).
fuzz_target(room_events fuzz_room)
fuzz_target(room_snapshot fuzz_room)
fuzz_target(room_answers fuzz_room)
fuzz_target(server_messages fuzz_server_messages)
fuzz_target(room_seat_answer fuzz_room
  PENDING "a player count beyond the body gives zero-filled players")
fuzz_target(player_record fuzz_room)
fuzz_target(room_config fuzz_room
  PENDING "TinyXML reads past the text, mended by the one XML loading function")
fuzz_target(game_messages fuzz_room)
fuzz_target(packet_buffer fuzz_utility)
fuzz_target(utf8 fuzz_utility)
fuzz_target(network_frames fuzz_network)
fuzz_target(http_response fuzz_network)
fuzz_target(channel_queue fuzz_channel)
fuzz_target(download_history fuzz_update)
fuzz_target(update_catalogue fuzz_update
  PENDING "TinyXML reads past the text, mended by the one XML loading function")
fuzz_target(item_catalogue fuzz_item
  PENDING "TinyXML reads past the text, mended by the one XML loading function")
fuzz_target(capture_chunks fuzz_capture)
fuzz_target(channel_pieces fuzz_video_channel)
fuzz_target(flash_bridge fuzz_skinwork)
