// Bounds of Network.dll towards peers that do not behave: a game program that writes without
// pause or never reads, and a server that sends faster than the owner thread delivers. The
// owner thread never waits on them, and neither side's queue in between grows without end.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "hostmodules/network/SharedMemoryChannel.h"
#include "tests/hostmodules/network/ChannelFixture.h"
#include "tests/hostmodules/network/NetworkTestSupport.h"
#include "tests/peers/logicserver/LogicServerPeer.h"

namespace BoundsTestCases {
using namespace Ombra;
using Client::Protocol::IBaseProtocolEvent;
using Client::Protocol::IProtocol;
using Client::Utility::INetworkConnection;
using Client::Utility::ISharedMemory;
using Client::Utility::ISharedMemoryListener;
using NetworkTests::PumpUntil;
using NetworkTests::TestEvent;

namespace {

constexpr uint32_t kRoomChannelSize = 0x200000;
// Hang guards (ms, idle; scaled by OMBRA_TIME_SCALE): of a whole flood or exchange (a few
// seconds), of a notice that a delivery the peer sent is waiting (a round trip), and of a
// timer falling due (USER_TIMER_MINIMUM).
constexpr DWORD kLongWaitMs = 60000;
constexpr DWORD kNoticeWaitMs = 10000;
constexpr DWORD kTimerDueWaitMs = 10000;
// A message posted to the owner thread while deliveries wait runs after a batch or two of
// them; a timer due by then runs soon after (when the system has seen it expire).
constexpr uint32_t kFewBatches = 64;
constexpr uint32_t kManyBatches = 512;

uint32_t SequenceAt(const uint8_t* bytes, size_t length, size_t offset) {
  if (length < offset + 4) return 0xFFFFFFFFu;
  const uint8_t* p = bytes + offset;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// A game message (id 0x601) whose body starts with a big-endian sequence number.
std::vector<uint8_t> GameMessage(uint32_t sequence) {
  std::vector<uint8_t> m(20, 0);
  m[0] = 20;
  m[4] = 16;
  m[6] = 0x01;
  m[7] = 0x06;
  for (int i = 0; i < 4; ++i) m[16 + i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
  return m;
}

// Counts messages in order; notes how many had arrived when the thread's timer first fired.
class SequenceRecorder : public ISharedMemoryListener, public IBaseProtocolEvent, public IProtocol {
 public:
  // Game channel.
  void OnData(const uint8_t* bytes, uint32_t length) override {
    Count(SequenceAt(bytes, length, 16));
  }
  void OnStateNotice() override { broken = true; }
  void OnPeerReady() override { ready = true; }
  // Connection.
  void OnConnected(INetworkConnection*) override { connected = true; }
  void OnConnectFailed(INetworkConnection*, int) override { broken = true; }
  void OnClosed(INetworkConnection*, int) override { closed = true; }
  void OnOtherNotice(INetworkConnection*, int, int) override {}
  void Attach(INetworkConnection*) override {}
  void OnReceive(const uint8_t*, const uint8_t* body, uint32_t length) override {
    Count(SequenceAt(body, length, 0));
  }

  void Count(uint32_t sequence) {
    if (sequence != received) outOfOrder = true;
    ++received;
  }

  uint32_t received = 0;
  bool outOfOrder = false;
  bool ready = false, broken = false, connected = false, closed = false;
};

// A timer and a posted message of the test's own window that record the count seen when
// they first run.
SequenceRecorder* g_timerRecorder = nullptr;
uint32_t g_receivedAtTimer = 0;
bool g_timerFired = false;
uint32_t g_receivedAtPost = 0;
bool g_postRan = false;
constexpr UINT_PTR kTestTimer = 1;
VOID CALLBACK OnTestTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  if (!g_timerFired) {
    g_timerFired = true;
    g_receivedAtTimer = g_timerRecorder->received;
  }
  KillTimer(window, id);
}
LRESULT CALLBACK OnTestPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
  g_postRan = true;
  g_receivedAtPost = g_timerRecorder->received;
  return 0;
}

HWND TestWindow() {
  static HWND window = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &OnTestPost;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OmbraBoundsTestPost";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
  }();
  return window;
}

// Arms a timer and returns once it is due, to wait among the thread's messages: once the
// system has its message ready in the thread's queue (the test window's timer alone is looked
// at, not the module's).
void ArmDueTimer(SequenceRecorder* recorder) {
  g_timerRecorder = recorder;
  g_timerFired = false;
  SetTimer(TestWindow(), kTestTimer, USER_TIMER_MINIMUM, &OnTestTimer);
  const ULONGLONG deadline = GetTickCount64() + TestSupport::HangGuardMs(kTimerDueWaitMs);
  MSG due;
  while (!PeekMessageW(&due, TestWindow(), WM_TIMER, WM_TIMER, PM_NOREMOVE | PM_NOYIELD) &&
         GetTickCount64() < deadline) {
    Sleep(1);
  }
}

// Arms a timer that is due at once and posts a message, both to wait among the thread's
// messages behind what the module has queued.
void ArmDueTimerAndPost(SequenceRecorder* recorder) {
  g_postRan = false;
  ArmDueTimer(recorder);
  PostMessageW(TestWindow(), WM_APP, 0, 0);
}

// What PumpAnsweringPeer saw of the thread's timer.
struct AnsweredPump {
  uint32_t noticesMissing = 0;  // answers whose notice never came
  uint32_t timerRuns = 0;
  uint32_t longestTimerWait = 0;  // deliveries between a timer falling due and its run
};

// Pumps the thread's messages until `total` deliveries came to the recorder, a peer answering
// each one at once: `answer(n)` makes the peer send delivery n, outside any message, and the
// queue is looked at only once a posted message (the notice of that delivery) waits. So a
// notice always waits when a delivery returns, each carries one quick delivery, and the
// thread's posted messages never run out. From `armAt` deliveries on (first calls are slow) a
// due timer waits among them, armed again each time it ran.
AnsweredPump PumpAnsweringPeer(SequenceRecorder* recorder, uint32_t total, uint32_t armAt,
                               const std::function<void(uint32_t)>& answer) {
  AnsweredPump seen;
  uint32_t answered = 0, armedAt = 0;
  bool armed = false;
  const ULONGLONG deadline = GetTickCount64() + TestSupport::HangGuardMs(kLongWaitMs);
  while (recorder->received < total && GetTickCount64() < deadline) {
    if (armed && g_timerFired) {
      armed = false;
      ++seen.timerRuns;
      seen.longestTimerWait = std::max(seen.longestTimerWait, g_receivedAtTimer - armedAt);
    }
    if (answered == recorder->received) {
      if (!armed && answered >= armAt) {
        ArmDueTimer(recorder);
        armed = true;
        armedAt = answered;
      }
      answer(answered++);
      const ULONGLONG noticeDeadline = GetTickCount64() + TestSupport::HangGuardMs(kNoticeWaitMs);
      while ((HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE) == 0) {
        if (GetTickCount64() > noticeDeadline) {
          ++seen.noticesMissing;
          break;
        }
        Sleep(0);
      }
    }
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  if (armed && !g_timerFired) {
    seen.longestTimerWait = std::max(seen.longestTimerWait, recorder->received - armedAt);
  }
  return seen;
}

// What PumpAnsweringPeer leaves to check: every delivery in order, and the timer ran each time
// within a few batches of falling due.
void ExpectTimerRanAmidAnsweredDeliveries(const SequenceRecorder& recorder, uint32_t total,
                                          const AnsweredPump& seen) {
  ASSERT_EQ(total, recorder.received);
  EXPECT_FALSE(recorder.outOfOrder);
  EXPECT_EQ(0u, seen.noticesMissing) << "no notice came for a delivery the peer sent";
  EXPECT_GT(seen.timerRuns, 0u);
  EXPECT_LT(seen.longestTimerWait, kFewBatches) << "a due timer waited behind the notices";
}

class ChannelBounds : public NetworkTests::ChannelFixture<SequenceRecorder> {
 protected:
  ChannelBounds() : ChannelFixture(L"GLbounds") {}
};

TEST_F(ChannelBounds, GameWritingWithoutPauseMeetsAFullQueueAndTheThreadStaysResponsive) {
  constexpr uint32_t kFlood = 20000;
  TestEvent full(name + L"_Full"), flooded(name + L"_Flooded");
  ASSERT_TRUE(channel->Create(name.c_str(), kRoomChannelSize));
  NetworkTests::PeerProcess game(L"HostileGame.exe",
                                 name + L" flood " + std::to_wstring(kFlood) + L" 1000");
  // This thread does not pump meanwhile: the watcher must stop reading, so the game's
  // queue fills up long before the game has sent everything.
  ASSERT_EQ(WAIT_OBJECT_0, game.WaitUntilReadyUnpumped({full.Get(), flooded.Get()}, kLongWaitMs))
      << "the game sent everything without meeting a full queue";
  ArmDueTimerAndPost(&recorder);
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == kFlood; }, kLongWaitMs));
  EXPECT_TRUE(recorder.ready);
  EXPECT_FALSE(recorder.outOfOrder);
  ASSERT_TRUE(g_postRan && g_timerFired);
  EXPECT_LT(g_receivedAtPost, kFewBatches)
      << "a posted message waited behind the undelivered messages";
  EXPECT_LT(g_receivedAtTimer, kManyBatches) << "the timer waited behind the undelivered messages";
  channel->Close();
  EXPECT_EQ(0, game.WaitExit());
}

// A game whose queue holds more than the watcher may keep undelivered, all of it there before
// the watcher's first look: that look stops at the bound (whichever of messages or bytes comes
// first) while the owner thread delivers nothing, and the rest follow, in order, as it delivers.
struct HeldCase {
  const char* bound;
  uint32_t messages;
  uint32_t bodyBytes;  // a game message is a 16-byte header and this body
  uint32_t channelSize;
};
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.bound; }

class ChannelHeldBound : public ChannelBounds, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(ChannelHeldBound, TheWatcherHoldsNoMoreUndeliveredThanItsBound) {
  using Network::CSharedMemoryChannel;
  const HeldCase& c = GetParam();
  ASSERT_TRUE(channel->Create(name.c_str(), c.channelSize));
  NetworkTests::PeerProcess game(
      L"HostileGame.exe",
      name + L" burst " + std::to_wstring(c.messages) + L" " + std::to_wstring(c.bodyBytes));
  // This thread does not pump meanwhile: nothing the watcher takes is delivered.
  ASSERT_TRUE(game.EndedUnpumped(kLongWaitMs));
  const size_t messageBytes = 16 + c.bodyBytes;
  const size_t bound =
      std::min(CSharedMemoryChannel::kMaxUndelivered,
               (CSharedMemoryChannel::kMaxUndeliveredBytes + messageBytes - 1) / messageBytes);
  ASSERT_LT(bound, c.messages);
  EXPECT_EQ(static_cast<int>(bound), game.WaitExit())
      << "messages the watcher took from the game's queue while none was delivered";
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == c.messages; }, kLongWaitMs));
  EXPECT_TRUE(recorder.ready);
  EXPECT_FALSE(recorder.outOfOrder);
}

INSTANTIATE_TEST_SUITE_P(Bounds, ChannelHeldBound,
                         ::testing::Values(HeldCase{"Messages", 1000, 4, kRoomChannelSize},
                                           HeldCase{"Bytes", 100, 65520, 16 * 1024 * 1024}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                           return std::string(info.param.bound);
                         });

TEST_F(ChannelBounds, GameAnsweringEachDeliveryAtOnceCannotHoldOffTheThreadsTimers) {
  constexpr uint32_t kMessages = 1000, kWarmUp = 64;
  ASSERT_TRUE(channel->Create(name.c_str(), kRoomChannelSize));
  NetworkTests::PeerProcess game(L"HostileGame.exe",
                                 name + L" answer " + std::to_wstring(kMessages));
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.ready; }));
  const AnsweredPump seen = PumpAnsweringPeer(&recorder, kMessages, kWarmUp, [&](uint32_t n) {
    const std::vector<uint8_t> m = GameMessage(n);
    channel->Write(m.data(), static_cast<uint32_t>(m.size()), 1);
  });
  ExpectTimerRanAmidAnsweredDeliveries(recorder, kMessages, seen);
  channel->Close();
  EXPECT_EQ(0, game.WaitExit());
}

TEST_F(ChannelBounds, AWriterGoingOnAfterFinishReadingCannotHoldOffTheEnd) {
  // Far more than the game's queue holds; the program is still writing when the end comes.
  constexpr uint32_t kEndless = 1000000;
  TestEvent full(name + L"_Full"), flooded(name + L"_Flooded");
  ASSERT_TRUE(channel->Create(name.c_str(), kRoomChannelSize));
  NetworkTests::PeerProcess writer(L"HostileGame.exe",
                                   name + L" flood " + std::to_wstring(kEndless) + L" 1000");
  ASSERT_EQ(WAIT_OBJECT_0, writer.WaitUntilReadyUnpumped({full.Get(), flooded.Get()}, kLongWaitMs));
  channel->FinishReading();
  ASSERT_TRUE(PumpUntil([&] { return recorder.broken; }, kLongWaitMs))
      << "the end waited for the writer";
  EXPECT_FALSE(recorder.outOfOrder);
  EXPECT_LT(recorder.received, kEndless);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(flooded.Get(), 0)) << "the writer was still going";
}

TEST_F(ChannelBounds, WritesToAGameThatNeverReadsAreQueuedInOrderThenDroppedWithoutWaiting) {
  constexpr uint32_t kSmallChannel = 8192;  // its queue holds a few hundred small messages
  TestEvent go(name + L"_Go");
  ASSERT_TRUE(channel->Create(name.c_str(), kSmallChannel));
  NetworkTests::PeerProcess game(L"HostileGame.exe", name + L" deaf");
  ASSERT_TRUE(game.PumpUntilReady([&] { return recorder.ready; }));
  // The game's queue takes 169 of these; the next ones wait in the room's bounded queue.
  uint32_t accepted = 0;
  for (; accepted < 300; ++accepted) {
    const std::vector<uint8_t> m = GameMessage(accepted);
    ASSERT_TRUE(channel->Write(m.data(), static_cast<uint32_t>(m.size()), 1)) << accepted;
  }
  bool dropped = false;
  for (uint32_t i = 0; i < 2000 && !dropped; ++i) {
    const std::vector<uint8_t> m = GameMessage(accepted);
    if (channel->Write(m.data(), static_cast<uint32_t>(m.size()), 1)) {
      ++accepted;
    } else {
      dropped = true;
    }
  }
  EXPECT_TRUE(dropped) << "the queue for the game has no bound";
  const std::vector<uint8_t> late = GameMessage(accepted);
  EXPECT_FALSE(channel->Write(late.data(), static_cast<uint32_t>(late.size()), 1)) << "still full";
  SetEvent(go.Get());
  EXPECT_EQ(static_cast<int>(accepted), game.WaitExit(kLongWaitMs))
      << "every accepted message arrives, in order";
}

// A server frame of command 0x2106 whose body starts with a big-endian sequence number.
std::vector<uint8_t> ServerFrame(uint32_t sequence, uint32_t bodyBytes) {
  std::vector<uint8_t> frame(24 + bodyBytes, 0);
  frame[0] = 0x4F;
  frame[1] = 0x4D;
  frame[2] = 1;
  frame[4] = 24;
  frame[6] = 0x06;
  frame[7] = 0x21;
  for (int i = 0; i < 4; ++i) frame[8 + i] = static_cast<uint8_t>(frame.size() >> (8 * i));
  for (int i = 0; i < 4; ++i) frame[24 + i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
  return frame;
}

// A TCP listener on a free loopback port; Winsock is started for its life.
class LoopbackListener {
 public:
  LoopbackListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    listen(m_socket, 1);
  }
  ~LoopbackListener() {
    Close();
    WSACleanup();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t Port() const { return m_port; }
  SOCKET Accept() { return accept(m_socket, nullptr, nullptr); }
  // Owner thread; also ends a wait in Accept on another thread.
  void Close() {
    if (!m_closed) closesocket(m_socket);
    m_closed = true;
  }

 private:
  SOCKET m_socket = INVALID_SOCKET;
  uint16_t m_port = 0;
  bool m_closed = false;
};

// A server on its own thread that sends numbered frames as fast as the socket takes them and
// notes when the client stopped taking them for a long while.
class FloodServer {
 public:
  FloodServer(uint32_t frames, uint32_t bodyBytes)
      : m_frames(frames),
        m_bodyBytes(bodyBytes),
        m_blocked(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        m_sentAll(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        m_go(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_thread = std::thread(&FloodServer::Run, this);
  }
  ~FloodServer() {
    m_stop = true;
    m_listener.Close();
    if (m_thread.joinable()) m_thread.join();
  }
  uint16_t Port() const { return m_listener.Port(); }
  HANDLE Blocked() const { return m_blocked.Get(); }
  HANDLE SentAll() const { return m_sentAll.Get(); }
  // Starts sending (once the client is connected and its owner no longer pumps).
  void Go() { SetEvent(m_go.Get()); }

 private:
  void Run() {
    SOCKET client = m_listener.Accept();
    if (client == INVALID_SOCKET) return;
    HANDLE wake[] = {m_go.Get()};
    while (!m_stop && WaitForMultipleObjects(1, wake, FALSE, 100) == WAIT_TIMEOUT) {
    }
    u_long nonBlocking = 1;
    ioctlsocket(client, FIONBIO, &nonBlocking);
    bool toldBlocked = false;
    for (uint32_t n = 0; n < m_frames && !m_stop; ++n) {
      const std::vector<uint8_t> frame = ServerFrame(n, m_bodyBytes);
      size_t sent = 0;
      while (sent < frame.size() && !m_stop) {
        const int got = send(client, reinterpret_cast<const char*>(frame.data() + sent),
                             static_cast<int>(frame.size() - sent), 0);
        if (got > 0) {
          sent += static_cast<size_t>(got);
          continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) return (void)closesocket(client);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(client, &writable);
        timeval wait = {3, 0};  // a client that takes nothing for this long has stopped
        if (select(0, nullptr, &writable, nullptr, &wait) == 0 && !toldBlocked) {
          toldBlocked = true;
          SetEvent(m_blocked.Get());
        }
      }
    }
    SetEvent(m_sentAll.Get());
    char byte;
    u_long blocking = 0;
    ioctlsocket(client, FIONBIO, &blocking);
    recv(client, &byte, 1, 0);  // until the client closes
    closesocket(client);
  }

  const uint32_t m_frames, m_bodyBytes;
  Ombra::Client::Utility::CScopedHandle m_blocked, m_sentAll, m_go;
  LoopbackListener m_listener;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST(ConnectionBounds,
     ServerSendingFasterThanTheOwnerDeliversIsSlowedDownAndTheThreadStaysResponsive) {
  constexpr uint32_t kFrames = 4000;  // 64 MB
  NetworkTests::NetworkModule module;
  ASSERT_NE(nullptr, module.Factory());
  INetworkConnection* connection = module.Factory()->CreateConnection();
  ASSERT_NE(nullptr, connection);
  SequenceRecorder recorder;
  connection->AddEventHandler(&recorder);
  const uint16_t command = 0x2106;
  connection->RegisterProtocol(&recorder, &command, 1);
  FloodServer server(kFrames, 16 * 1024);
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", server.Port()));
  ASSERT_TRUE(PumpUntil([&] { return recorder.connected; }));
  server.Go();
  HANDLE outcomes[] = {server.Blocked(), server.SentAll()};
  EXPECT_EQ(WAIT_OBJECT_0,
            WaitForMultipleObjects(2, outcomes, FALSE, TestSupport::HangGuardMs(kLongWaitMs)))
      << "the connection read everything while its owner did not deliver";
  ArmDueTimerAndPost(&recorder);
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == kFrames; }, kLongWaitMs));
  EXPECT_FALSE(recorder.outOfOrder);
  ASSERT_TRUE(g_postRan && g_timerFired);
  EXPECT_LT(g_receivedAtPost, kFewBatches)
      << "a posted message waited behind the undelivered frames";
  EXPECT_LT(g_receivedAtTimer, kManyBatches) << "the timer waited behind the undelivered frames";
  module.Factory()->ReleaseConnection(connection, 1);
}

// A server that sends each next frame the moment the last one is delivered keeps a read notice
// queued at all times; the thread's timers must still get their turn.
TEST(ConnectionBounds, ServerAnsweringEachDeliveryAtOnceCannotHoldOffTheThreadsTimers) {
  constexpr uint32_t kFrames = 1000, kWarmUp = 64;
  constexpr uint16_t kCommand = 0x2106;
  LoopbackListener listener;
  NetworkTests::NetworkModule module;
  ASSERT_NE(nullptr, module.Factory());
  INetworkConnection* connection = module.Factory()->CreateConnection();
  ASSERT_NE(nullptr, connection);
  SequenceRecorder recorder;
  connection->AddEventHandler(&recorder);
  connection->RegisterProtocol(&recorder, &kCommand, 1);
  ASSERT_TRUE(connection->Connect(L"127.0.0.1", listener.Port()));
  SOCKET server = listener.Accept();
  ASSERT_NE(INVALID_SOCKET, server);
  ASSERT_TRUE(PumpUntil([&] { return recorder.connected; }));

  const AnsweredPump seen = PumpAnsweringPeer(&recorder, kFrames, kWarmUp, [&](uint32_t n) {
    const std::vector<uint8_t> frame = ServerFrame(n, 4);
    send(server, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()), 0);
  });
  ExpectTimerRanAmidAnsweredDeliveries(recorder, kFrames, seen);
  module.Factory()->ReleaseConnection(connection, 1);
  closesocket(server);
}

}  // namespace

}  // namespace BoundsTestCases
