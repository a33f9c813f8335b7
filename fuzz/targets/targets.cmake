# One line per fuzz target: its source targets/<name>.cpp and the product code it drives.
# Another component adds its target here (see fuzz/README.md).
fuzz_target(room_events fuzz_room)
fuzz_target(room_snapshot fuzz_room)
fuzz_target(room_answers fuzz_room)
fuzz_target(server_messages fuzz_server_messages)
fuzz_target(room_seat_answer fuzz_room)
fuzz_target(player_record fuzz_room)
fuzz_target(room_config fuzz_room)
fuzz_target(game_messages fuzz_room)
fuzz_target(packet_buffer fuzz_utility)
fuzz_target(utf8 fuzz_utility)
# A run of an input at the nesting limit or the attribute cap costs forty times a small
# document's and more: TinyXML looks for the document through every parent of each node, and
# compares each attribute with every earlier one of its element. The committed inputs that pin
# findings there would take nearly every run; weighted by their run time, the runs go mostly to
# the small documents of the seeds, while those inputs are still replayed and varied.
fuzz_target(xml_document fuzz_utility OPTIONS -entropic_scale_per_exec_time=1)
fuzz_target(network_frames fuzz_network)
fuzz_target(http_response fuzz_network)
fuzz_target(channel_queue fuzz_channel)
fuzz_target(download_history fuzz_update)
fuzz_target(update_catalogue fuzz_update)
fuzz_target(item_catalogue fuzz_item)
fuzz_target(capture_chunks fuzz_capture)
fuzz_target(channel_pieces fuzz_video_channel)
fuzz_target(flash_bridge fuzz_skinwork)
