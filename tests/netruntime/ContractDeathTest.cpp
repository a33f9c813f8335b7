// The runtime's inner contracts, reached from inside: this program links the runtime's objects
// rather than Wirecore.dll. A socket's slot of the IO thread (its arming and its gathered
// events) belongs to the socket's work thread; the test tree ends the program when another
// thread touches it.
#include "RuntimeFixture.h"

#include "netruntime/IOThread.h"

namespace ContractDeathTestCases {
using namespace wiretest;

namespace {

const unsigned kWorkThreads = 2;

using SlotCall = void (*)(IOThread& io, int slot);

// On its work thread, calls into the slot of the first socket that belongs to another one.
class OtherSocketsSlot : public TimerHandler {
 public:
  OtherSocketsSlot(SlotCall call, int first, int second, Event* done)
      : m_call(call), m_sockets{first, second}, m_done(done) {}
  void onFirstExpired() override {
    const unsigned mine = BaseThread::GetCurrent()->GetSeqNo();
    for (int socket : m_sockets) {
      if (static_cast<unsigned>(socket) % kWorkThreads == mine) continue;
      m_call(*ThreadsManager::s_pIOThread, socket);
      break;
    }
    m_done->Set();
  }

 private:
  SlotCall m_call;
  int m_sockets[2];
  Event* m_done;
};

TEST(RuntimeContractDeathTest, AWorkThreadTouchingAnotherThreadsSocketEndsTheProgram) {
  const struct {
    const char* name;
    SlotCall call;
  } table[] = {
      {"Arm", [](IOThread& io, int slot) { io.Arm(slot, slot, INVALID_SOCKET); }},
      {"Mute", [](IOThread& io, int slot) { io.Mute(slot, INVALID_SOCKET); }},
      {"TakePending", [](IOThread& io, int slot) { io.TakePending(slot); }},
      {"HasPending", [](IOThread& io, int slot) { io.HasPending(slot); }},
      {"AskAgainLater", [](IOThread& io, int slot) { io.AskAgainLater(slot); }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_DEATH(
        {
          Runtime runtime(kWorkThreads, 8);
          // Ids are handed out in rising order: two in a row belong to both work threads.
          LoggedSocket first;
          LoggedSocket second;
          first.Register();
          second.Register();
          Event done;
          TimersManager::getInstance()->registerTimerHandler(
              0, 1000000, new OtherSocketsSlot(row.call, first.id, second.id, &done));
          done.WaitFor();
        },
        "called from a thread that does not own the object");
  }
}

}  // namespace

}  // namespace ContractDeathTestCases
