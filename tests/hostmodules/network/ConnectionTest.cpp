// Logic-server connections of Network.dll against the real logic-server peer on loopback.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/hostmodules/network/NetworkTestSupport.h"
#include "tests/peers/PeerSockets.h"
#include "tests/peers/logicserver/LogicServerPeer.h"

namespace ConnectionTestCases {
using namespace Ombra;
using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::INetworkConnection;
using NetworkTests::PumpFor;
using NetworkTests::PumpUntil;
using Peers::LogicServerPeer;
using Peers::PeerFrame;

namespace {

// Reason that OnClosed must carry when a frame is malformed.
constexpr int kReasonMalformedFrame = 1;  // documented in hostmodules/network/README.md

// One delivered packet: the command taken from header bytes 6-7, a copy of the 24-byte header, and
// a copy of the body.
struct Received {
  uint16_t command;
  std::vector<uint8_t> header;
  std::vector<uint8_t> body;
};

// Records events and packets, checks the thread, and runs an optional action inside callbacks.
class Recorder : public NetworkTests::CallbackLog, public IBaseProtocolEvent, public IProtocol {
 public:
  void OnConnected(INetworkConnection* c) override { Note("connected"); }
  // lastReason is set before Note, so an action run by Note and any later assertion both see the
  // reason.
  void OnConnectFailed(INetworkConnection* c, int reason) override {
    lastReason = reason;
    Note("connect failed");
  }
  void OnClosed(INetworkConnection* c, int reason) override {
    lastReason = reason;
    Note("closed");
  }
  void OnOtherNotice(INetworkConnection*, int, int) override {}
  void Attach(INetworkConnection*) override {}
  // Copies 24 header bytes, the header size that GetHeaderSize is checked to report.
  void OnReceive(const uint8_t* header, const uint8_t* body, uint32_t length) override {
    packets.push_back({static_cast<uint16_t>(header[6] | (header[7] << 8)),
                       std::vector<uint8_t>(header, header + 24),
                       std::vector<uint8_t>(body, body + length)});
    Note("packet");
  }

  std::vector<Received> packets;
  // -100 tells "no reason reported yet" apart from the 0 of a plain close.
  int lastReason = -100;
};

// Byte i is seed + i, wrapping at 256, so bodies of different seeds differ.
LogicServerPeer::Bytes Body(size_t size, uint8_t seed) {
  LogicServerPeer::Bytes body(size);
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(seed + i);
  return body;
}

// Sets only command and body; BuildFrame fills in the rest of the header.
LogicServerPeer::Bytes FrameBytes(uint16_t command, const LogicServerPeer::Bytes& body) {
  PeerFrame frame;
  frame.command = command;
  frame.body = body;
  return Peers::BuildFrame(frame);
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, module.Factory());
    connection = module.Factory()->CreateConnection();
    ASSERT_NE(nullptr, connection);
    connection->AddEventHandler(&recorder);
  }
  void TearDown() override { Release(); }
  // Nulling connection makes Release safe to call twice, for example once from a callback and
  // again in TearDown. It also lets tests wait for a release made inside a callback.
  void Release() {
    if (connection) module.Factory()->ReleaseConnection(connection, 1);
    connection = nullptr;
  }
  void Register(IProtocol* protocol, std::vector<uint16_t> ids) {
    connection->RegisterProtocol(protocol, ids.data(), static_cast<uint32_t>(ids.size()));
  }
  // Tests queue the peer's script before calling this, so the peer knows what to do once it
  // accepts. Connect then targets its loopback port.
  bool ConnectToPeer() {
    peer.Start();
    return connection->Connect(L"127.0.0.1", peer.Port());
  }
  bool WaitEvent(const std::string& what, DWORD ms = 10000) {
    return PumpUntil([&] { return recorder.Has(what); }, ms);
  }

  NetworkTests::NetworkModule module;
  INetworkConnection* connection = nullptr;
  Recorder recorder;
  LogicServerPeer peer;
};

// Connect must return before any callback. The connected and packet events come only while the
// creating thread pumps, on that thread.
TEST_F(ConnectionTest, PushedFrameArrivesOnCreatingThreadWithCommandAtOffsetSix) {
  Register(&recorder, {0x2106});
  peer.Accept().Push(0x2106, Body(300, 1)).WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  EXPECT_TRUE(recorder.events.empty()) << "no callback from inside Connect";
  ASSERT_TRUE(PumpUntil([&] { return recorder.packets.size() == 1; }));
  EXPECT_EQ(Client::Utility::kConnectionConnected, connection->GetState());
  EXPECT_EQ(0x2106, recorder.packets[0].command);
  EXPECT_EQ(Body(300, 1), recorder.packets[0].body);
  EXPECT_EQ(24u, connection->GetHeaderSize());
  EXPECT_FALSE(recorder.wrongThread);
  EXPECT_EQ((std::vector<std::string>{"connected", "packet"}), recorder.events);
}

// Connect succeeds at once. The refusal comes later as connect failed with a nonzero reason, and
// the connection returns to idle.
TEST_F(ConnectionTest, RefusedConnectReportsFailureAfterConnectReturns) {
  Peers::RefusingPort closed;
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", closed.Port()));
  EXPECT_TRUE(recorder.events.empty());
  ASSERT_TRUE(WaitEvent("connect failed"));
  EXPECT_NE(0, recorder.lastReason);
  EXPECT_EQ(Client::Utility::kConnectionIdle, connection->GetState());
  EXPECT_FALSE(recorder.wrongThread);
}

// A null or empty host and port 0 are refused at once. A second Connect is refused while the first
// one is under way.
TEST_F(ConnectionTest, ConnectRefusesBadArgumentsAndSecondAttempt) {
  EXPECT_FALSE(connection->Connect(nullptr, 80));
  EXPECT_FALSE(connection->Connect(L"", 80));
  EXPECT_FALSE(connection->Connect(L"127.0.0.1", 0));
  peer.Accept().WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  EXPECT_FALSE(connection->Connect(L"127.0.0.1", peer.Port()));
}

TEST_F(ConnectionTest, UnresolvableHostReportsConnectFailed) {
  // The .invalid top-level domain never resolves. The long wait allows for slow resolver failures.
  ASSERT_TRUE(connection->Connect(L"no-such-host.invalid", 5000));
  ASSERT_TRUE(WaitEvent("connect failed", 30000));
}

// Three frames in one stream, written in pieces of the given size (0: all at once).
class ConnectionReassembly : public ConnectionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ConnectionReassembly, FramesSplitOrMergedArriveWholeAndInOrder) {
  Register(&recorder, {0x2001, 0x2106});
  LogicServerPeer::Bytes stream;
  // Byte-sized pieces stay short; large pieces also cross the module's 64 KB read size.
  const size_t large = GetParam() != 0 && GetParam() < 100 ? 2000 : 70000;
  const std::vector<LogicServerPeer::Bytes> bodies = {Body(1, 10), Body(300, 20), Body(large, 30)};
  for (size_t i = 0; i < bodies.size(); ++i) {
    LogicServerPeer::Bytes f = FrameBytes(i == 1 ? 0x2001 : 0x2106, bodies[i]);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // Only the middle frame is 0x2001, so its command is checked separately below.
  peer.Accept().SendRaw(stream, GetParam(), GetParam() == 1 ? 0 : 1).WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(PumpUntil([&] { return recorder.packets.size() == 3; }, 30000));
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i], recorder.packets[i].body) << i;
  EXPECT_EQ(0x2001, recorder.packets[1].command);
}

// 0 sends the stream at once and 1 sends it byte by byte. 23 and 25 fall just short of and just
// past the 24-byte header; 4096 sends large pieces.
INSTANTIATE_TEST_SUITE_P(Pieces, ConnectionReassembly, ::testing::Values(0, 1, 7, 23, 25, 4096));

struct MalformedCase {
  const char* name;
  size_t offset;  // byte of a valid header to overwrite
  std::vector<uint8_t> value;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class ConnectionMalformed : public ConnectionTest,
                            public ::testing::WithParamInterface<MalformedCase> {};

// The stream is good, bad, good. Only the first good frame may arrive; the bad one closes the
// connection with reason 1, so the last good frame is never delivered. The peer must see the close
// without error.
TEST_P(ConnectionMalformed, ClosesWithReasonAndDeliversNothingAfterTheGoodFrame) {
  Register(&recorder, {0x2106});
  LogicServerPeer::Bytes good = FrameBytes(0x2106, Body(8, 1));
  LogicServerPeer::Bytes bad = FrameBytes(0x2106, Body(40, 2));
  for (size_t i = 0; i < GetParam().value.size(); ++i)
    bad[GetParam().offset + i] = GetParam().value[i];
  LogicServerPeer::Bytes stream = good;
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), good.begin(), good.end());
  peer.Accept().SendRaw(stream).WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(WaitEvent("closed"));
  EXPECT_EQ(kReasonMalformedFrame, recorder.lastReason);
  ASSERT_EQ(1u, recorder.packets.size());
  EXPECT_EQ(Body(8, 1), recorder.packets[0].body);
  EXPECT_EQ(Client::Utility::kConnectionIdle, connection->GetState());
  EXPECT_TRUE(peer.WaitDone(10000));
  EXPECT_EQ("", peer.Error());
}

// Each case overwrites bytes of the bad frame at the given offset: byte 0, byte 2, the 16-bit
// header size at 4 (set to 20, below 24), and the 32-bit length at 8. The length is set to 23
// (below the header), to a large value, or to 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Frames, ConnectionMalformed,
    ::testing::Values(MalformedCase{"BadMagic", 0, {'X'}}, MalformedCase{"BadVersion", 2, {9}},
                      MalformedCase{"BadHeaderSize", 4, {20, 0}},
                      MalformedCase{"LengthBelowHeader", 8, {23, 0, 0, 0}},
                      MalformedCase{"LengthAboveLimit", 8, {0xA2, 0xFF, 0x3F, 0x40}},
                      MalformedCase{"LengthHuge", 8, {0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// Five bytes, fewer than one header, still end in reason 1 rather than the 0 of a plain peer
// close, and nothing is delivered.
TEST_F(ConnectionTest, GarbageBeforeAnyFrameClosesTheConnection) {
  Register(&recorder, {0x2106});
  peer.Accept().SendRaw({'G', 'E', 'T', ' ', '/'}).WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(WaitEvent("closed"));
  EXPECT_EQ(kReasonMalformedFrame, recorder.lastReason);
  EXPECT_TRUE(recorder.packets.empty());
}

// A close by the peer right after accepting gives connected then closed, with reason 0.
TEST_F(ConnectionTest, PeerCloseReportsClosedWithReasonZero) {
  peer.Accept().Close();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(WaitEvent("closed"));
  EXPECT_EQ(0, recorder.lastReason);
  EXPECT_EQ((std::vector<std::string>{"connected", "closed"}), recorder.events);
}

// Send fails before a connection exists. Inside the connected callback, the 3-byte body follows 24
// bytes left for the header. The peer must receive 1, 2, 3 even though buffer[24] is changed right
// after Send, so Send cannot keep the caller's buffer.
TEST_F(ConnectionTest, SendCarriesIdsAndOptionsAndCopiesTheBuffer) {
  EXPECT_FALSE(connection->Send(0x2001, nullptr, 0, 0, 0, 24)) << "not connected yet";
  peer.Accept().Expect(0x2001).Expect(0x2105).WaitClosed();
  connection->SetUserId(777);
  recorder.action = [&](const std::string& what) {
    if (what != "connected") return;
    connection->SetSessionId(0xA1B2C3D4);
    std::vector<uint8_t> buffer(24 + 3, 0xEE);
    buffer[24] = 1, buffer[25] = 2, buffer[26] = 3;
    EXPECT_TRUE(connection->Send(0x2001, buffer.data(), 3, 7, 0x01020304, 24));
    buffer[24] = 9;  // the caller's again
    EXPECT_TRUE(connection->Send(0x2105, buffer.data(), 0, 0, 0, 24));
  };
  ASSERT_TRUE(ConnectToPeer());
  // Waits for at least the two expected frames before copying what the peer received.
  ASSERT_TRUE(PumpUntil([&] { return peer.Received().size() >= 2; }));
  const std::vector<PeerFrame> got = peer.Received();
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), got[0].body);
  // Option and option value come from the 4th and 5th Send arguments. The session and user ids
  // come from the setters called before Send.
  EXPECT_EQ(7, got[0].option);
  EXPECT_EQ(0x01020304u, got[0].optionValue);
  EXPECT_EQ(0xA1B2C3D4u, got[0].sessionId);
  EXPECT_EQ(777u, got[0].userId);
  EXPECT_TRUE(got[1].body.empty());
}

// a takes 0x2101 and 0x2102, b only 0x2102, c only 0x2300. 0x9999 has no protocol, so a gets three
// packets, b one and c none.
TEST_F(ConnectionTest, PacketReachesEveryProtocolOfItsIdAndNoOther) {
  Recorder a, b, c;
  Register(&a, {0x2101, 0x2102});
  Register(&b, {0x2102});
  Register(&c, {0x2300});
  // The last frame comes after the one of no protocol: once it is delivered, so is that one.
  peer.Accept()
      .Push(0x2102, Body(4, 0))
      .Push(0x2101, Body(4, 0))
      .Push(0x9999, Body(4, 0))
      .Push(0x2101, Body(4, 1))
      .WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(PumpUntil([&] { return a.packets.size() == 3; }));
  EXPECT_EQ(0x2102, a.packets[0].command);
  EXPECT_EQ(0x2101, a.packets[1].command);
  ASSERT_EQ(1u, b.packets.size());
  EXPECT_TRUE(c.packets.empty());
}

// second is registered for the same id after recorder. Releasing inside recorder's first packet
// must keep second from getting that packet or the next one.
TEST_F(ConnectionTest, ReleaseInsideReceiveStopsAllFurtherCallbacks) {
  Recorder second;
  Register(&recorder, {0x2106});
  Register(&second, {0x2106});
  recorder.action = [&](const std::string& what) {
    if (what == "packet") Release();
  };
  peer.Accept().Push(0x2106, Body(4, 0)).Push(0x2106, Body(4, 0)).WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(PumpUntil([&] { return connection == nullptr; }));
  PumpFor(300);
  EXPECT_EQ(1u, recorder.packets.size());
  EXPECT_TRUE(second.packets.empty());
  EXPECT_TRUE(peer.WaitDone(10000)) << "the peer saw the connection close";
  EXPECT_EQ("", peer.Error());
}

// Closing inside connected drops the frame already pushed, and the state returns to idle. The
// peer's second accept then serves a new Connect, and only its Body(4, 1) may arrive.
TEST_F(ConnectionTest, CloseInsideConnectedStopsCallbacksAndAllowsANewConnect) {
  Register(&recorder, {0x2106});
  recorder.action = [&](const std::string& what) {
    if (what == "connected") connection->Close();
  };
  peer.Accept()
      .Push(0x2106, Body(4, 0))
      .WaitClosed()
      .Accept()
      .Push(0x2106, Body(4, 1))
      .WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(WaitEvent("connected"));
  PumpFor(300);
  EXPECT_EQ((std::vector<std::string>{"connected"}), recorder.events);
  EXPECT_EQ(Client::Utility::kConnectionIdle, connection->GetState());
  // Cleared so the new connection is not closed again in its own connected callback.
  recorder.action = nullptr;
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", peer.Port()));
  ASSERT_TRUE(PumpUntil([&] { return recorder.packets.size() == 1; }));
  EXPECT_EQ(Body(4, 1), recorder.packets[0].body) << "a frame of the closed connection came";
}

// second is removed as an event handler before it hears connected, and unregistered as a protocol
// before it gets the first packet. So second must record nothing at all.
TEST_F(ConnectionTest, UnregisterAndRemoveInsideCallbackSkipTheOthers) {
  Recorder second;
  Register(&recorder, {0x2106});
  Register(&second, {0x2106});
  connection->AddEventHandler(&second);
  recorder.action = [&](const std::string& what) {
    if (what == "connected") connection->RemoveEventHandler(&second);
    if (what == "packet") connection->UnregisterProtocol(&second);
  };
  // A second frame follows: what the first would still give the others came before it.
  peer.Accept().Push(0x2106, Body(4, 0)).Push(0x2106, Body(4, 1)).WaitClosed();
  ASSERT_TRUE(ConnectToPeer());
  ASSERT_TRUE(PumpUntil([&] { return recorder.packets.size() == 2; }));
  EXPECT_TRUE(second.events.empty());
}

}  // namespace

namespace {

// The module is loaded, used and freed twice in a row. The connection is released before
// NetworkModule leaves scope at the end of each pass, and each load must still report an event for
// a refused connect.
TEST(NetworkModuleLoading, ModuleFreedAndLoadedAgainStillReports) {
  Peers::RefusingPort closed;
  for (int load = 0; load < 2; ++load) {
    NetworkTests::NetworkModule module;
    ASSERT_NE(nullptr, module.Factory());
    INetworkConnection* connection = module.Factory()->CreateConnection();
    ASSERT_NE(nullptr, connection) << "load " << load;
    Recorder recorder;
    connection->AddEventHandler(&recorder);
    ASSERT_TRUE(connection->Connect(L"127.0.0.1", closed.Port()));
    EXPECT_TRUE(PumpUntil([&] { return !recorder.events.empty(); })) << "load " << load;
    module.Factory()->ReleaseConnection(connection, 1);
  }
}

}  // namespace

}  // namespace ConnectionTestCases
