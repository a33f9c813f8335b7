// Writes the seed corpus of every target into <output>/<target>/: well-formed inputs built by
// the tests' own wire builders (tests/support) and the product's encoders, plus the test data
// files of the XML readers. Usage: fuzz_seeds <output folder> <repository root>.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostmodules/gamechannel/ChannelLayout.h"
#include "hostmodules/gamechannel/MessageQueue.h"
#include "hostmodules/network/Frame.h"
#include "room/game/GameMessages.h"
#include "tests/support/RoomEventWire.h"
#include "tests/support/WireRecord.h"
#include "update/DownloadHistory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Ombra::TestSupport::CWire;
namespace Wire = Ombra::TestSupport;

// Every room record, event list and answer written below carries this id in its room field.
const uint32_t kRoom = 7;  // OmbraFuzz::kRoomId
// Set by main before any seed is written; Write places each target's folder under it.
std::string output;
// Sticky: any failed write or data-file read sets it, writing goes on so the other seeds still
// appear, and main turns it into exit code 1.
bool failed = false;

// Creates <output>/<target> on every call and ignores mkdir's result, so an existing folder is
// fine; if the folder cannot be made, the open fails and the stream check below flags it.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = output + "/" + target;
  mkdir(folder.c_str(), 0755);
  // Truncating replaces a seed of the same name left by an earlier run rather than appending to
  // it.
  std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The stream's state covers both the open and the write, so either failure only sets the flag.
  if (!file) failed = true;
}

// A choice of -1 writes the text alone; 0 to 255 puts that byte in front for targets that read a
// leading byte first, so WriteText(t, n, "x", 16) writes the bytes 16 and 'x'.
void WriteText(const std::string& target, const std::string& name, const std::string& text,
               int choice = -1) {
  Bytes bytes;
  if (choice >= 0) bytes.push_back(static_cast<uint8_t>(choice));
  bytes.insert(bytes.end(), text.begin(), text.end());
  Write(target, name, bytes);
}

// The room answers differ first in this one byte, then in the fields that follow.
Bytes Prefixed(uint8_t first, const Bytes& rest) {
  Bytes bytes{first};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// Reads the whole file as bytes; if it cannot be opened the result is empty and the flag is set,
// and the caller still writes a seed of just its leading byte.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) failed = true;
  return text.str();
}

void RoomSeeds() {
  Wire::WirePlayer longTexts;
  longTexts.textFlags = 0xC0;
  Write("player_record", "player", Wire::WirePlayer().Encode());
  Write("player_record", "player_long_texts", longTexts.Encode());
  // A u16 count of 2, then the default record and the flagged one back to back.
  Write("player_record", "list_of_two",
        CWire().U16(2).Append(Wire::WirePlayer().Encode()).Append(longTexts.Encode()).bytes);

  using Wire::Event;
  // All five events name player 11 at table 2, so the sequence stays about one seat from start to
  // end.
  Write("room_events", "enter_sit_leave",
        Wire::EventsBody(
            kRoom,
            {Event(1, Wire::PlayerBytes(Wire::Player(11, 1011))),
             Event(3, Wire::SitFields(11, 2, 1, 500)), Event(4, Wire::SeatFields(11, 2, 1)),
             Event(13, Wire::LeaveTableFields(11, 2, "bye")), Event(2, Wire::SessionFields(11))}));
  // Four events, all on table 3.
  Write("room_events", "tables",
        Wire::EventsBody(kRoom, {Event(7, Wire::TableFields(3)), Event(10, Wire::TableFields(3)),
                                 Event(11, Wire::TableFields(3)), Event(8, Wire::TableFields(3))}));
  Write("room_snapshot", "two_tables_two_players",
        Wire::SnapshotBody(kRoom, {Wire::TableEntry(1, 0), Wire::TableEntry(2, 1, 4)},
                           {Wire::Player(21, 2021, 1, 0, 1), Wire::Player(22, 2022)}));

  const Bytes record = Wire::WirePlayer().Encode();
  // Enter answer: result, u8, room, first and last table, own record, skipped bytes, flags, blocks.
  Write("room_answers", "enter_accepted",
        Prefixed(0, CWire()
                        .U16(0)
                        .U8(0)
                        .U32(kRoom)
                        .U32(1)
                        .U32(40)
                        .Append(record)
                        .U16(3)
                        .Zeros(3)
                        .U32(1)
                        .Zeros(32)
                        .bytes));
  // Against the accepted seed, a nonzero result u16 puts a text after the room id in place of the
  // tables and the record.
  Write("room_answers", "enter_refused",
        Prefixed(0, CWire().U16(5).U8(0).U32(kRoom).Text("room full").bytes));
  Write("room_answers", "leave_refused",
        Prefixed(1, CWire().U16(3).U32(kRoom).U32(0).Text("no").bytes));
  Write("room_answers", "watch", Prefixed(2, CWire().U16(0).U32(kRoom).U32(4).U8(1).bytes));
  Write("room_answers", "game_data",
        Prefixed(5, CWire().U32(kRoom).U16(2).U16(3).Zeros(3).U16(1).U8(9).bytes));
  Write("room_answers", "talk",
        Prefixed(11, CWire().U32(kRoom).U32(4).U32(1).U32(2).Text("hello").bytes));
  Write("room_answers", "login_refused", Prefixed(12, CWire().U16(1).Text("bad password").bytes));
  Write("room_answers", "player_action",
        Prefixed(9, CWire().U32(kRoom).U32(4).U8(1).U8(1).Append(record).bytes));
  // Result 0 is followed by the seat fields and the own record; the refused seed below keeps the
  // same fields but ends with a text instead.
  Write("room_seat_answer", "seated_with_player",
        CWire().U16(0).U8(0).U32(kRoom).U32(4).U8(1).U32(500).U8(1).Append(record).bytes);
  Write("room_seat_answer", "refused",
        CWire().U16(2).U8(0).U32(kRoom).U32(4).U8(1).U32(0).Text("taken").bytes);

  // XML text with no leading byte, unlike the catalogue seeds.
  WriteText("room_config", "room",
            "<Room PerTableSeatCount=\"6\" TableConfigSet=\"3\" no_replay=\"1\" GroupID=\"g1\"/>");
}

void GameSeeds() {
  using namespace Ombra::Client::Lobby::Room::Refactoring;
  Bytes message;
  Bytes body;
  BuildTextBody(L"good game", &body);
  BuildGameMessage(kGameTalk, body.data(), static_cast<uint32_t>(body.size()), &message);
  Write("game_messages", "talk", message);
  const Bytes kick = BuildValueBody(1);
  BuildGameMessage(kGameKick, kick.data(), 4, &message);
  message.insert(message.end(), {0, 0, 0, 2});
  // A kick with no body: null pointer and length zero.
  BuildGameMessage(kGameKick, nullptr, 0, &message);
  const uint8_t leave = 1;
  BuildGameMessage(kGameLeave, &leave, 1, &message);
  Write("game_messages", "leave", message);

  // A mapping whose "to host" queue holds two messages, then two messages to write.
  namespace Channel = Ombra::GameChannel;
  // Both queues live in this one 256-byte buffer at their own offsets and must be initialized
  // before the first Write.
  Bytes mapping(256, 0);
  Channel::MessageQueue toHost(mapping.data(), Channel::kOffsetToHostQueue,
                               Channel::ToHostPlace(256));
  Channel::MessageQueue toGame(mapping.data(), Channel::kOffsetToGameQueue,
                               Channel::ToGamePlace(256));
  toHost.Initialize();
  toGame.Initialize();
  // The built message bytes go in as one queue message and "abc" as a second.
  toHost.Write(message.data(), static_cast<uint32_t>(message.size()));
  toHost.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
  // Bytes after the 256-byte mapping, each a length byte then that many bytes: 5 and "hello", then
  // 2 and "ok".
  mapping.insert(mapping.end(), {5, 'h', 'e', 'l', 'l', 'o', 2, 'o', 'k'});
  Write("channel_queue", "two_messages", mapping);
}

void NetworkSeeds() {
  using namespace Ombra::Network;
  Bytes stream{7};  // pieces of 8 bytes
  // Each frame is a header made for its body length, then that many 0x5A bytes: 1 + 3 ×
  // kFrameHeaderSize + 45 bytes in all.
  for (uint32_t body : {0u, 5u, 40u}) {
    FrameFields fields;
    fields.command = 0x2106;
    fields.sessionId = 501;
    uint8_t header[kFrameHeaderSize];
    WriteFrameHeader(header, fields, body);
    stream.insert(stream.end(), header, header + kFrameHeaderSize);
    stream.insert(stream.end(), body, 0x5A);
  }
  Write("network_frames", "three_frames", stream);

  // The range 0-9 and Content-Length 10 both match the ten body bytes.
  WriteText("http_response", "partial_content",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/100\r\nContent-Length: "
            "10\r\n\r\n0123456789",
            16);
  // The second chunk's size 1a is hex for 26, the alphabet's length; it carries an extension
  // ";x=y", and the zero chunk is followed by a trailer line "A: b".
  WriteText(
      "http_response", "chunked",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
      "chunked\r\n\r\n5\r\nhello\r\n1a;x=y\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nA: b\r\n\r\n",
      3);
  // A request path rather than a response, with spaces and a bare % at the end.
  WriteText("http_response", "path", "/games/Cards 2/cards setup.exe?x=1&y=%", 0);
}

void UpdateSeeds(const std::string& root) {
  using namespace Ombra::Client::Lobby::Update;
  DownloadHistoryRecord installer;
  installer.id = 7;
  installer.fileName = L"cards.exe";
  installer.version.Major = 2;
  installer.version.Build = 300;
  // Copied from the installer so both records share its version; only id, name and kind change.
  DownloadHistoryRecord partial = installer;
  partial.id = 0;
  partial.fileName = L"hall_patch.zip";
  partial.kind = kKindPartial;
  Write("download_history", "two_records", EncodeHistory({installer, partial}));

  // Leading byte 0 is the version entry, 1 the games list, 2 a single game; the demo files below
  // reuse bytes 1 and 2.
  WriteText("update_catalogue", "version",
            "<Version PathInServer=\"/hall/\" DisplayName=\"Hall\" InstallerName=\"hall.exe\" "
            "Major=\"3\" Minor=\"1\"/>",
            0);
  // Game 7 depends on 8 (optional) and 8 depends on 7, so the list holds a dependency cycle.
  WriteText("update_catalogue", "games",
            "<Games><Game ID=\"7\" Path=\"Cards\" Name=\"Cards\" PathInServer=\"/cards/\" "
            "InstallerName=\"cards.exe\">"
            "<LatestVersion Major=\"9\" Minor=\"0\"/><Dependence ID=\"8\" Optional=\"1\"/>"
            "<PartialPackage ID=\"1\" PathInServer=\"/p/\" InstallName=\"p.zip\"/></Game>"
            "<Game ID=\"8\" Path=\"Dice\"><Dependence ID=\"7\"/></Game></Games>",
            1);
  // A missing demo file still yields a seed of the leading byte alone and sets the flag.
  WriteText("update_catalogue", "demo_games", ReadFile(root + "/tools/demo/game/Games.xml"), 1);
  WriteText("update_catalogue", "game",
            "<Game><GameVersion Major=\"1\"/><Files><File Name=\"a.dll\"/></Files></Game>", 2);
  WriteText("update_catalogue", "demo_game", ReadFile(root + "/tools/demo/game/Game.xml"), 2);
  // One seed per test data file, named after it, with no leading byte.
  for (const char* file : {"items.xml", "goods.xml", "charms.xml"}) {
    WriteText("item_catalogue", file, ReadFile(root + "/tests/item/data/" + file));
  }
}

// Small documents for the XML parser, each a few hundred bytes at most, which together reach
// each of its constructs: the declaration, a comment, DOCTYPE and other markup it keeps as
// unknown, CDATA, character and entity references, quoted and unquoted attributes, an empty
// element, a byte-order mark, CR LF and lone CR line ends and bytes of the legacy code page.
// The first byte picks the encoding (default, UTF-8, legacy) and, from 3 on, the file's road.
// The committed inputs (fuzz/corpus/xml_document) reach the nesting limit and the attribute cap,
// which takes thousands of bytes: each of their runs costs tens of these.
void XmlSeeds() {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<!-- the demo room --><!DOCTYPE Room><?skin name?>\n"
      "<Room ID=\"7\" Name='a &amp; b' Kind=3>\n"
      "  <Table No=\"1\">text &lt;&#65;&#x42;&quot;&apos;&gt;</Table>\n"
      "  <![CDATA[<raw> & ]]><Empty/>\n"
      "</Room>\n";
  // The same text under each leading byte from 0 to 5, so every encoding and every road meets it.
  for (int choice = 0; choice < 6; ++choice) {
    WriteText("xml_document", "document_" + std::to_string(choice), document, choice);
  }
  // Byte 4 with a byte-order mark and both CR LF and lone CR line ends.
  WriteText("xml_document", "file_bom_line_ends",
            "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Games>\r<Game ID=\"1\" "
            "Name=\"\xE6\xB8\xB8\"/>\r\n</Games>\r\n",
            4);
  // Byte 2 is the legacy encoding in the order given above, so these bytes, not valid UTF-8, sit
  // beside the reference &#233;.
  WriteText("xml_document", "legacy_bytes", "<r a=\"\xE9\">\xE9\xE8 &#233;</r>", 2);
}

void UtilitySeeds() {
  // Steps: u8, u16, u32, string, string into 8, string into 300, bytes, cursor.
  Bytes packet{7, 0, 1, 2, 3, 4, 5, 6};
  // The fields follow the first steps' order; the second text is longer than 8 bytes and holds
  // non-ASCII characters.
  const Bytes fields = CWire()
                           .U8(1)
                           .U16(2)
                           .U32(3)
                           .Text("hello")
                           .Text("a longer text, é and 游戏")
                           .Text("x")
                           .U32(9)
                           .bytes;
  packet.insert(packet.end(), fields.begin(), fields.end());
  Write("packet_buffer", "fields", packet);
  // Plain ASCII mixed with UTF-8 sequences of two, three and four bytes.
  WriteText("utf8", "mixed", "plain, \xC3\xA9, \xE6\xB8\xB8\xE6\x88\x8F, \xF0\x9F\x98\x80");
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly two arguments; anything else prints the usage and exits with 2.
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <output folder> <repository root>\n");
    return 2;
  }
  output = argv[1];
  // If this folder cannot be made, every Write fails and the run ends with 1.
  mkdir(output.c_str(), 0755);
  RoomSeeds();
  GameSeeds();
  NetworkSeeds();
  // Only the update seeds read data files, so only they need the repository root.
  UpdateSeeds(argv[2]);
  UtilitySeeds();
  XmlSeeds();
  if (failed) std::fprintf(stderr, "fuzz_seeds: a seed could not be written or a data file read\n");
  // Exit 1 when any seed or data file failed, even though the other seeds were written.
  return failed ? 1 : 0;
}
