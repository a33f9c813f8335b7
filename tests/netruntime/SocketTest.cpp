#include "RuntimeFixture.h"

#include <ctime>
#include <memory>
#include <string>

namespace SocketTestCases {
using namespace wiretest;

namespace {

const unsigned short kVersion = 3;
const unsigned short kEchoType = 0x0102;

Packet* HeaderPacket(int socketId, const std::string& payload) {
  Packet* packet = BinaryPacket::makePacket(socketId, kVersion, kEchoType,
                                            static_cast<unsigned>(payload.size()));
  packet->writeByteArray(reinterpret_cast<const unsigned char*>(payload.data()),
                         static_cast<unsigned>(payload.size()));
  return packet;
}

void Send(int socketId, unsigned short port, Packet* packet) {
  packet->AddReference();  // handed over with the send
  NetInterface::sendUDPPacket(socketId, Loopback(), port, packet);
}

}  // namespace

TEST(Sockets, DatagramWithHeaderRoundTripsBetweenRuntimeSockets) {
  Runtime runtime(4, 100);
  ASSERT_EQ(runtime.started, 0);
  LoggedSocket a, b;
  ASSERT_GE(a.Register(), 0);
  ASSERT_GE(b.Register(), 0);

  Send(a.id, b.port, HeaderPacket(a.id, "ping"));
  ASSERT_TRUE(b.log.received.Take());
  EXPECT_TRUE(a.log.sent.Take());
  EXPECT_TRUE(a.log.dataSent.Take());

  std::vector<unsigned char> got = b.log.Payloads().at(0);
  Packet view(b.id, 0);
  view.setContent(got.data(), static_cast<unsigned>(got.size()));
  BinaryPacket parser;
  ASSERT_EQ(parser.parserPacket(&view), 1);
  EXPECT_EQ(parser.getVersion(), kVersion);
  EXPECT_EQ(parser.getPacketType(), kEchoType);
  EXPECT_EQ(std::string(got.begin() + 4, got.end()), "ping");
  {
    std::lock_guard<std::mutex> guard(b.log.lock);
    EXPECT_EQ(b.log.senderPorts.at(0), a.port);
  }

  // And back, to the address the datagram came from.
  Send(b.id, a.port, HeaderPacket(b.id, "pong"));
  ASSERT_TRUE(a.log.received.Take());
  std::vector<unsigned char> back = a.log.Payloads().at(0);
  EXPECT_EQ(std::string(back.begin() + 4, back.end()), "pong");
}

TEST(Sockets, CallbacksRunOnTheWorkThreadTheIdSelects) {
  const unsigned kWork = 4;
  Runtime runtime(kWork, 100);
  ASSERT_EQ(runtime.started, 0);
  std::vector<std::unique_ptr<LoggedSocket>> sockets;
  RawPeer peer;
  for (int i = 0; i < 9; ++i) {
    sockets.emplace_back(new LoggedSocket);
    ASSERT_EQ(sockets.back()->Register(), i);  // ids are handed out in rising order
    peer.SendTo(sockets.back()->port, {1, 2, 3, 4});
  }
  for (auto& socket : sockets) {
    ASSERT_TRUE(socket->log.received.Take());
    EXPECT_EQ(socket->log.WorkThreads().at(0), static_cast<int>(socket->id % kWork)) << socket->id;
  }
}

TEST(Sockets, EveryQueuedDatagramIsDelivered) {
  Runtime runtime(2, 10);
  LoggedSocket socket;
  ASSERT_GE(socket.Register(), 0);
  RawPeer peer;
  const int kCount = 300;
  for (int i = 0; i < kCount; ++i)
    peer.SendTo(socket.port, {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)});
  ASSERT_TRUE(socket.log.received.Take(kCount));
  std::vector<std::vector<unsigned char>> payloads = socket.log.Payloads();
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(payloads[i][0] | payloads[i][1] << 8, i);
}

namespace {

// Holds its work thread in the first receive until the gate opens.
class GateHandler : public SocketHandler {
 public:
  GateHandler(Event* entered, Event* gate) : m_entered(entered), m_gate(gate) {}
  void onPacketRcved(Packet*) override {
    m_entered->Set();
    m_gate->WaitFor();
  }

 private:
  Event* m_entered;
  Event* m_gate;
};

// Answers every datagram and writes down what happened, in order: "r<byte>" on receipt,
// "s" when the answer went out. Before it answers a datagram whose byte is odd (the first of
// a pair) it waits until the IO thread has handled every notice posted so far (see the test).
class AnsweringHandler : public SocketHandler {
 public:
  AnsweringHandler(std::vector<std::string>* steps, Counter* answered, RawPeer* prober,
                   LoggedSocket* probe)
      : m_steps(steps), m_answered(answered), m_prober(prober), m_probe(probe) {}
  void onPacketRcved(Packet* packet) override {
    const unsigned char byte = packet->getPacketContent()[0];
    m_steps->push_back("r" + std::to_string(byte));
    if ((byte & 1) && !NoticesSoFarHandled()) m_steps->push_back("probe lost");
    unsigned ip = 0;
    unsigned short port = 0;
    packet->getRemoteAddr(ip, port);
    Packet* answer = new Packet(getSocketID(), 1);
    answer->writeByteArray(packet->getPacketContent(), 1);
    answer->AddReference();
    NetInterface::sendUDPPacket(getSocketID(), ip, port, answer);
  }
  void onPacketSent(Packet*) override {
    m_steps->push_back("s");
    m_answered->Add();
  }

 private:
  // The IO thread takes notices in the order they were posted: once the probe socket (on
  // another work thread) has its datagram, every notice posted before it was sent is handled.
  bool NoticesSoFarHandled() {
    m_prober->SendTo(m_probe->port, {9});
    return m_probe->log.received.Take();
  }

  std::vector<std::string>* m_steps;  // touched only on the socket's work thread
  Counter* m_answered;
  RawPeer* m_prober;
  LoggedSocket* m_probe;
};

}  // namespace

TEST(Sockets, AnAnswerGoesOutBeforeTheNextWaitingDatagramIsRead) {
  Runtime runtime(2, 10);  // ids 0 and 2 on work thread 0, id 1 on work thread 1
  Event entered, gate;
  std::vector<std::string> steps;
  Counter answered;
  RawPeer peer, prober;
  LoggedSocket probe;
  unsigned short gatePort = 0, answeringPort = 0;
  ASSERT_EQ(RegisterOnLoopback(new GateHandler(&entered, &gate), &gatePort), 0);
  ASSERT_EQ(probe.Register(), 1);
  ASSERT_EQ(
      RegisterOnLoopback(new AnsweringHandler(&steps, &answered, &prober, &probe), &answeringPort),
      2);
  // A socket's first read is followed by a read of the runtime's own, later ones are not:
  // the rule holds for both, so the pair is sent more than once.
  std::vector<std::string> expected;
  for (unsigned char first = 1; first < 7; first += 2) {
    gate.Reset();
    entered.Reset();
    peer.SendTo(gatePort, {0});
    ASSERT_TRUE(entered.WaitFor());
    // Both wait in the socket before the work thread sees the first. Reading the first
    // leaves the second, so the platform posts a notice for it, which the IO thread queues
    // while the handler of the first still runs: ahead of the answer, unless the runtime
    // moves it behind.
    const unsigned char second = static_cast<unsigned char>(first + 1);
    peer.SendTo(answeringPort, {first});
    peer.SendTo(answeringPort, {second});
    gate.Set();
    ASSERT_TRUE(answered.Take(2));
    for (unsigned char byte : {first, second}) {
      expected.push_back("r" + std::to_string(byte));
      expected.push_back("s");
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(peer.Receive(), std::vector<unsigned char>{first});
    EXPECT_EQ(peer.Receive(), std::vector<unsigned char>{second});
  }
}

TEST(Sockets, ADatagramAfterAFloodStillArrives) {
  Runtime runtime(1, 10);  // one work thread serves both sockets
  Event entered, gate;
  unsigned short gatePort = 0;
  ASSERT_GE(RegisterOnLoopback(new GateHandler(&entered, &gate), &gatePort), 0);
  LoggedSocket socket, marker;
  ASSERT_GE(socket.Register(), 0);
  ASSERT_GE(marker.Register(), 0);
  RawPeer peer;
  peer.SendTo(gatePort, {0});
  ASSERT_TRUE(entered.WaitFor());
  // A flood waits in the socket before the work thread reads any of it, so the platform's
  // notices are muted while it is read; they must come back once it is over.
  const int kFlood = 10;
  for (int i = 0; i < kFlood; ++i) peer.SendTo(socket.port, {static_cast<unsigned char>(i)});
  gate.Set();
  ASSERT_TRUE(socket.log.received.Take(kFlood));
  // Notices posted before the mute are handled first: none of them may read what follows.
  peer.SendTo(marker.port, {1});
  ASSERT_TRUE(marker.log.received.Take());
  peer.SendTo(socket.port, {0xFF});
  ASSERT_TRUE(socket.log.received.Take());
  EXPECT_EQ(socket.log.Payloads().back(), std::vector<unsigned char>{0xFF});
}

TEST(Sockets, SentPacketsAreFreedExactlyOnce) {
  Runtime runtime(2, 10);
  LoggedSocket socket;
  ASSERT_GE(socket.Register(), 0);
  RawPeer peer;
  Counter deletions;
  const int kCount = 20;
  for (int i = 0; i < kCount; ++i) {
    CountedPacket* packet = new CountedPacket(16, &deletions);
    Send(socket.id, peer.Port(), packet);
  }
  ASSERT_TRUE(deletions.Take(kCount));
  EXPECT_EQ(socket.log.sent.total, kCount);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(peer.Receive().size(), 16u);
  runtime.Stop();
  EXPECT_EQ(deletions.total, kCount);
}

TEST(Sockets, FailedSendReachesTheFailureCallback) {
  Runtime runtime(2, 10);
  LoggedSocket socket;
  ASSERT_GE(socket.Register(), 0);
  Counter deletions;
  // A broadcast without SO_BROADCAST is refused by the platform.
  CountedPacket* packet = new CountedPacket(8, &deletions);
  packet->AddReference();
  NetInterface::sendUDPPacket(socket.id, INADDR_BROADCAST, htons(9), packet);
  ASSERT_TRUE(socket.log.failed.Take());
  EXPECT_TRUE(deletions.Take());  // the handler released the reference it took over
  EXPECT_EQ(socket.log.sent.total, 0);
}

TEST(Sockets, SendAfterUnregisterReleasesThePacketWithoutCallbacks) {
  Runtime runtime(2, 10);
  LoggedSocket socket;
  ASSERT_GE(socket.Register(), 0);
  Counter deletions;
  NetInterface::unregisterSocket(socket.id);
  Send(socket.id, htons(9), new CountedPacket(8, &deletions));  // queued behind the unregister
  ASSERT_TRUE(deletions.Take());
  ASSERT_TRUE(socket.log.deleted.WaitFor());
  Send(socket.id, htons(9), new CountedPacket(8, &deletions));  // the id is free by now
  EXPECT_TRUE(deletions.Take(1, 0));
  EXPECT_EQ(socket.log.sent.total + socket.log.failed.total, 0);
}

TEST(Sockets, IdsOutOfRangeOrNotInUseAreRefused) {
  Runtime runtime(2, 3);
  LoggedSocket socket;
  ASSERT_EQ(socket.Register(), 0);
  RawPeer peer;
  Counter deletions;
  // 6 is out of range and would alias id 0's table place; 3 is not in use.
  for (int id : {-1, -7, 6, 8, 3}) {
    Send(id, peer.Port(), new CountedPacket(8, &deletions));
    EXPECT_TRUE(deletions.Take(1, 0)) << id;  // released at once
    NetInterface::unregisterSocket(id);
  }
  EXPECT_EQ(socket.log.sent.total, 0);
  // Socket 0 is still registered and served.
  peer.SendTo(socket.port, {9});
  EXPECT_TRUE(socket.log.received.Take());
  EXPECT_FALSE(socket.log.deleted.IsSet());
}

TEST(Sockets, IdTableWrapsSkipsIdsInUseAndReportsExhaustion) {
  Runtime runtime(2, 3);  // ids 0 to 5
  std::vector<std::unique_ptr<LoggedSocket>> sockets;
  for (int i = 0; i < 6; ++i) {
    sockets.emplace_back(new LoggedSocket);
    ASSERT_EQ(sockets.back()->Register(), i);
  }
  LoggedSocket extra;
  EXPECT_EQ(extra.Register(), NetInterface::kErrorNoFreeId);

  NetInterface::unregisterSocket(2);
  ASSERT_TRUE(sockets[2]->log.deleted.WaitFor());
  LoggedSocket second;
  EXPECT_EQ(second.Register(), 2);  // after 5 the count wraps to 0, 1 (in use), then 2

  NetInterface::unregisterSocket(0);
  NetInterface::unregisterSocket(4);
  ASSERT_TRUE(sockets[0]->log.deleted.WaitFor());
  ASSERT_TRUE(sockets[4]->log.deleted.WaitFor());
  LoggedSocket fourth, zeroth;
  EXPECT_EQ(fourth.Register(), 4);  // 3 is in use
  EXPECT_EQ(zeroth.Register(), 0);  // 5 is in use; wraps to 0
  EXPECT_EQ(extra.Register(), NetInterface::kErrorNoFreeId);

  RawPeer peer;
  peer.SendTo(zeroth.port, {1});
  EXPECT_TRUE(zeroth.log.received.Take());
}

TEST(Sockets, RegistrationErrorsLeaveTheHandlerToTheCaller) {
  LoggedSocket early;
  EXPECT_EQ(early.Register(), NetInterface::kErrorNotStarted);

  Runtime runtime(1, 4);
  EXPECT_EQ(NetInterface::registerSocketHandler(Loopback(), 0, nullptr, nullptr, 100, 0, 0),
            NetInterface::kErrorNoHandler);
  LoggedSocket first, clash;
  ASSERT_GE(first.Register(), 0);
  LoggingHandler* handler = new LoggingHandler(std::make_shared<SocketLog>());
  EXPECT_EQ(
      NetInterface::registerSocketHandler(Loopback(), first.port, handler, nullptr, 100, 0, 0),
      NetInterface::kErrorBindFailed);
  EXPECT_EQ(handler->getSocketID(), -1);
  delete handler;
}

TEST(Sockets, BadDatagramsFromAPeerAreDroppedOrPassedOnIntact) {
  Runtime runtime(1, 4);
  LoggedSocket socket;
  ASSERT_GE(socket.Register(1500), 0);
  RawPeer peer;
  peer.SendTo(socket.port, {});                                   // empty: nothing to deliver
  peer.SendTo(socket.port, std::vector<unsigned char>(3000, 7));  // larger than the buffer: lost
  peer.SendTo(socket.port, {0, 1});                               // shorter than the header
  peer.SendTo(socket.port, {0, 1, 0, 2, 'o', 'k'});
  ASSERT_TRUE(socket.log.received.Take(2));
  std::vector<std::vector<unsigned char>> payloads = socket.log.Payloads();
  EXPECT_EQ(payloads[0], (std::vector<unsigned char>{0, 1}));
  BinaryPacket parser;
  Packet shortOne(socket.id, 0);
  shortOne.setContent(payloads[0].data(), 2);
  EXPECT_EQ(parser.parserPacket(&shortOne), 0);
  EXPECT_EQ(payloads[1].size(), 6u);
  EXPECT_FALSE(socket.log.received.TakeWithin(1, 200));
}

TEST(Sockets, NotificationOfAClosedSocketDoesNotSilenceItsSuccessor) {
  Runtime runtime(2, 4);
  RawPeer peer;
  for (int round = 0; round < 20; ++round) {
    std::unique_ptr<LoggedSocket> old(new LoggedSocket);
    ASSERT_GE(old->Register(), 0);
    // Leave notifications in flight for the socket as it goes.
    for (int i = 0; i < 20; ++i) peer.SendTo(old->port, {1});
    NetInterface::unregisterSocket(old->id);
    ASSERT_TRUE(old->log.deleted.WaitFor());
    // The platform is free to give the next socket the old one's handle.
    LoggedSocket next;
    ASSERT_GE(next.Register(), 0);
    peer.SendTo(next.port, {2});
    ASSERT_TRUE(next.log.received.Take()) << "round " << round;
    NetInterface::unregisterSocket(next.id);
    ASSERT_TRUE(next.log.deleted.WaitFor());
  }
}

TEST(Sockets, SocketThatCannotBeArmedReportsClosedOnceAndFailsItsSends) {
  Runtime runtime(1, 4);
  // Hold the only work thread so the registration waits in its queue.
  struct Holder : TimerHandler {
    Holder(Event* entered, Event* release) : entered(entered), release(release) {}
    void onFirstExpired() override {
      entered->Set();
      release->WaitFor();
    }
    Event* entered;
    Event* release;
  };
  Event entered, release;
  TimersManager::getInstance()->registerTimerHandler(0, 1000000, new Holder(&entered, &release));
  ASSERT_TRUE(entered.WaitFor());
  const auto shared = std::make_shared<SocketLog>();
  SocketLog& log = *shared;
  int platform = 0;
  int id = NetInterface::registerSocketHandler(Loopback(), 0, new LoggingHandler(shared), &platform,
                                               100, 0, 0);
  ASSERT_GE(id, 0);
  closesocket(static_cast<SOCKET>(platform));  // arming will fail
  Counter deletions;
  Send(id, htons(9), new CountedPacket(8, &deletions));
  release.Set();
  EXPECT_TRUE(log.closed.Take());
  EXPECT_TRUE(log.failed.Take());
  EXPECT_TRUE(deletions.Take());
  Send(id, htons(9), new CountedPacket(8, &deletions));
  EXPECT_TRUE(log.failed.Take());
  EXPECT_EQ(log.closed.total, 1);
  EXPECT_EQ(log.sent.total, 0);
}

TEST(Threads, StartWithNoWorkThreadsStartsOneAndRefusesASecondStart) {
  Runtime runtime(0, 4);
  ASSERT_EQ(runtime.started, 0);
  EXPECT_EQ(ThreadsManager::s_iWorkThreadsNum, 1u);
  EXPECT_EQ(ThreadsManager::startThreads(2, 2), ThreadsManager::kErrorAlreadyStarted);
  LoggedSocket socket;
  ASSERT_GE(socket.Register(), 0);
  RawPeer peer;
  peer.SendTo(socket.port, {5});
  EXPECT_TRUE(socket.log.received.Take());
}

TEST(Threads, StartFailsWithAnErrorWhenTheWindowCannotBeMade) {
  // Take the IO window's class names of the coming seconds in the runtime's module.
  HMODULE runtimeModule = GetModuleHandleW(L"Wirecore.dll");
  ASSERT_NE(runtimeModule, nullptr);
  std::vector<std::wstring> names;
  long long now = static_cast<long long>(time(nullptr));
  for (long long t = now - 1; t < now + 30; ++t) {
    names.push_back(L"AsyncComWindow" + std::to_wstring(t));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = runtimeModule;
    windowClass.lpszClassName = names.back().c_str();
    ASSERT_NE(RegisterClassW(&windowClass), 0);
  }
  {
    Runtime runtime(2, 4);
    EXPECT_EQ(runtime.started, ThreadsManager::kErrorWindow);  // and the process lives on
    EXPECT_EQ(ThreadsManager::s_pIOThread, nullptr);
    LoggedSocket socket;
    EXPECT_EQ(socket.Register(), NetInterface::kErrorNotStarted);
  }
  for (const std::wstring& name : names) UnregisterClassW(name.c_str(), runtimeModule);
  Runtime runtime(2, 4);
  EXPECT_EQ(runtime.started, 0);
}

TEST(Threads, RuntimeStartsAgainAfterStop) {
  for (int round = 0; round < 2; ++round) {
    Runtime runtime(2, 4);
    ASSERT_EQ(runtime.started, 0) << round;
    LoggedSocket socket;
    ASSERT_GE(socket.Register(), 0);
    RawPeer peer;
    peer.SendTo(socket.port, {5});
    EXPECT_TRUE(socket.log.received.Take()) << round;
    runtime.Stop();
    EXPECT_TRUE(socket.log.deleted.IsSet());  // stopping deletes the handlers left
  }
}

TEST(NetInterface, AddressTextConversionsRoundTrip) {
  EXPECT_EQ(NetInterface::IPStringToUInt32("127.0.0.1"), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(NetInterface::IPUInt32ToString(htonl(0xC0A80102)), "192.168.1.2");
  EXPECT_EQ(NetInterface::IPStringToUInt32("not an address"), INADDR_NONE);
  Runtime runtime(1, 1);
  std::vector<std::string> addresses;
  NetInterface::getLocalIPAddresses(addresses);
  for (const std::string& address : addresses) EXPECT_NE(address, "127.0.0.1");
}

}  // namespace SocketTestCases
