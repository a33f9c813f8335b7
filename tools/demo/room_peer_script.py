#!/usr/bin/env python3
"""Writes the logic-server peer's script for the demo room (tests/peers/README.md gives the
script language). The bodies are built here from the logic server's wire layout
(big-endian integers, packet strings, the variable-length player record), not from the
client's code.

The demo room: server 1, room 1 (kind 7), tables 1 to 8; the local user 1001 "demo" gets
session 501. After the enter answer the server pushes a stream of room events (players
enter, sit down at table 2, start and end a game, one leaves), then answers the table
commands of the local player at table 1 seat 0 and of the demo game until the client
closes the connection. The stream goes out once the client asked to sit down: by then the
client listens to the room's events, so it sees each message arrive, and no pause is
needed."""
import struct
import sys

ROOM_ID = 1
FIRST_TABLE, LAST_TABLE = 1, 8
SELF_USER, SELF_SESSION = 1001, 501
DEMO_TABLE, DEMO_SEAT = 1, 0
NO_TABLE = 0xFFFFFFFF

# Command numbers of the logic server.
LOGIN, ENTER_ROOM, ROOM_EVENTS, PLAYER_STATE = 0x2001, 0x2101, 0x2106, 0x220B
SIT_DOWN, LEAVE_TABLE, GAME_DATA, GAME_DATA_ANSWER = 0x2201, 0x2202, 0x2205, 0x2207
REPLAY, TALK, TALK_RELAYED = 0x2209, 0x220C, 0x220D

# Room event types.
PLAYER_ENTERED, PLAYER_LEFT, SIT, STAND_UP, WATCH = 1, 2, 3, 4, 5
GAME_STARTED, GAME_ENDED = 10, 11


def u8(v): return struct.pack(">B", v)
def u16(v): return struct.pack(">H", v)
def u32(v): return struct.pack(">I", v & 0xFFFFFFFF)


def text(s):
    """A packet string: u16 length (UTF-8 bytes + 1, 0 when empty), the bytes, a 0."""
    if not s:
        return u16(0)
    b = s.encode("utf-8")
    return u16(len(b) + 1) + b + b"\0"


def player(user, name, session, table=NO_TABLE, seat=0, status=0, seat_value=0):
    """The player record: u16 length, then profile, position and trailer fields."""
    f = u32(user) + text(name) + text(name) + u16(0) + u32(0) + u32(19900615) + u8(0) + text("")
    f += u32(0) * 7                      # profile values
    f += u32(session) + u32(table)
    if table != NO_TABLE:
        f += u8(seat) + u8(status)
        if status not in (0, 4):
            f += u32(seat_value)
    f += u32(0) * 7                      # room and game values
    f += u32(0)                          # trailer
    return u16(len(f)) + f


def event(sequence, kind, fields):
    return u32(sequence) + u8(kind) + u16(len(fields)) + fields


def events(*items):
    return u32(ROOM_ID) + u16(len(items)) + b"".join(items)


def seat_answer():
    """Sit-down and replay answer: the local player at table 1 seat 0, status 1."""
    me = player(SELF_USER, "demo", SELF_SESSION, DEMO_TABLE, DEMO_SEAT, 1, 100)
    return u16(0) + u8(0) + u32(ROOM_ID) + u32(DEMO_TABLE) + u8(DEMO_SEAT) + u32(100) + u8(1) + me


bob = player(2001, "bob", 601)
carol = player(2002, "carol", 602)
dave = player(2003, "dave", 603)

login = u16(0) + u32(SELF_SESSION) + u32(0)
enter = (u16(0) + u8(0) + u32(ROOM_ID) + u32(FIRST_TABLE) + u32(LAST_TABLE)
         + player(SELF_USER, "demo", SELF_SESSION) + u16(0) + u32(0))
stream = [
    events(event(1, PLAYER_ENTERED, bob), event(2, PLAYER_ENTERED, carol)),
    events(event(3, SIT, u32(601) + u32(2) + u8(0) + u32(50)), event(4, SIT, u32(602) + u32(2) + u8(1) + u32(50))),
    events(event(5, PLAYER_ENTERED, dave), event(6, WATCH, u32(603) + u32(2) + u8(0)), event(7, GAME_STARTED, u32(2))),
]
# Pushed after the local player left the table: the game at table 2 ends and dave goes. One
# packet: the demo host waits for it before it closes the room (hostmodules/main/RoomDemo.h).
# It comes a while after the answer to the leave, as a server's later events do, so a host
# that closed the room at the answer would never show them.
AFTER_LEAVE_DELAY_MS = 500
after_leave = events(event(8, GAME_ENDED, u32(2)), event(9, STAND_UP, u32(601) + u32(2) + u8(0)),
                     event(10, PLAYER_LEFT, u32(603)))
game_data = u32(ROOM_ID) + u32(0) + u16(1) + u32(0) + u32(2) + b"ok"
talk = u32(ROOM_ID) + u32(DEMO_TABLE) + u32(0) + u32(0) + text("welcome to the table")
left = u16(0) + u32(ROOM_ID) + u32(0)

out = sys.stdout
w = lambda line: out.write(line + "\n")
w("# The demo room's logic server (written by tools/demo/room_peer_script.py).")
w("timeout 20000")
w(f"on {REPLAY:#06x} {REPLAY:#06x} {seat_answer().hex()}")
w(f"on {GAME_DATA:#06x} {GAME_DATA_ANSWER:#06x} {game_data.hex()}")
w(f"on {TALK:#06x} {TALK_RELAYED:#06x} {talk.hex()}")
w(f"on {LEAVE_TABLE:#06x} {LEAVE_TABLE:#06x} {left.hex()}")
w(f"on {LEAVE_TABLE:#06x} {ROOM_EVENTS:#06x} {after_leave.hex()} {AFTER_LEAVE_DELAY_MS}")
w("accept")
w(f"expect {LOGIN:#06x}")
w(f"push {LOGIN:#06x} {login.hex()}")
w(f"expect {PLAYER_STATE:#06x}")
w(f"expect {ENTER_ROOM:#06x}")
w(f"push {ENTER_ROOM:#06x} {enter.hex()}")
w(f"expect {SIT_DOWN:#06x}")
for body in stream:
    w(f"push {ROOM_EVENTS:#06x} {body.hex()}")
w(f"push {SIT_DOWN:#06x} {seat_answer().hex()}")
w("serve")
