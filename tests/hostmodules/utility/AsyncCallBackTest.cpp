// Deferred callbacks through the real Utility.dll: later than the request, in request order,
// on the requesting thread, and never after the handler is removed.
#include "tests/hostmodules/utility/UtilityDll.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using Ombra::Client::Utility::IAsyncCallBackEvent;
using OmbraTest::PumpUntil;

namespace {

// One journal entry: the handler, value and object of a callback and the id of the thread it ran
// on.
struct Call {
  IAsyncCallBackEvent* handler;
  int value;
  void* object;
  DWORD thread;
};

// Records every callback into a shared journal; an optional action runs inside the callback.
class Recorder : public IAsyncCallBackEvent {
 public:
  // Holds a reference, so the journal must outlive the recorder.
  explicit Recorder(std::vector<Call>& journal) : m_journal(journal) {}
  void OnAsyncCallBack(int value, void* object) override {
    m_journal.push_back(Call{this, value, object, GetCurrentThreadId()});
    // Runs after the entry is written, so a request or removal made here already sees this call in
    // the journal.
    if (onCall) onCall(object);
  }
  std::function<void(void*)> onCall;

 private:
  std::vector<Call>& m_journal;
};

class AsyncCallBack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll.Complete()); }
  bool PumpUntilCount(std::size_t count) {
    return PumpUntil([&] { return journal.size() >= count; });
  }

  OmbraTest::UtilityDll dll;
  std::vector<Call> journal;
  // Distinct addresses passed as callback objects; in the first test the index equals the
  // request's value.
  int objects[8] = {};
};

TEST_F(AsyncCallBack, CallbacksComeAfterTheRequestInRequestOrder) {
  Recorder first(journal), second(journal);
  const std::vector<std::pair<Recorder*, int>> requests = {
      {&first, 0}, {&second, 1}, {&first, 2}, {&second, 3}, {&first, 4}};
  for (const auto& request : requests)
    ASSERT_EQ(1, dll.request(request.first, request.second, &objects[request.second]));
  // Checked before any pumping: a callback delivered inside request would already be here.
  EXPECT_TRUE(journal.empty()) << "delivered inside the request";

  ASSERT_TRUE(PumpUntilCount(requests.size()));
  ASSERT_EQ(requests.size(), journal.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].first, journal[i].handler);
    EXPECT_EQ(requests[i].second, journal[i].value);
    EXPECT_EQ(&objects[requests[i].second], journal[i].object);
    EXPECT_EQ(GetCurrentThreadId(), journal[i].thread);
  }
}

TEST_F(AsyncCallBack, RequestMadeInsideACallbackRunsAfterItAndAfterEarlierRequests) {
  Recorder handler(journal);
  std::size_t seenInsideRequest = 0;
  handler.onCall = [&](void* object) {
    if (object != &objects[0]) return;
    dll.request(&handler, 0, &objects[2]);
    // A value of 1 shows that only the current callback had run and the new request was not
    // delivered inside it.
    seenInsideRequest = journal.size();
  };
  dll.request(&handler, 0, &objects[0]);
  dll.request(&handler, 0, &objects[1]);

  ASSERT_TRUE(PumpUntilCount(3));
  EXPECT_EQ(1u, seenInsideRequest);
  EXPECT_EQ(&objects[0], journal[0].object);
  EXPECT_EQ(&objects[1], journal[1].object);
  // The request made inside the first callback comes after objects[1], which was queued before it.
  EXPECT_EQ(&objects[2], journal[2].object);
}

TEST_F(AsyncCallBack, RemovedHandlerGetsNoQueuedCallback) {
  Recorder removed(journal), sentinel(journal);
  dll.request(&removed, 0, &objects[0]);
  dll.request(&removed, 0, &objects[1]);
  dll.request(&sentinel, 0, &objects[2]);
  // Removed after both of its callbacks were queued, so the queued ones must be dropped.
  dll.remove(&removed);

  ASSERT_TRUE(PumpUntilCount(1));
  // The sentinel was queued last, so once it has come any callback of the removed handler would
  // already have been delivered; exactly one entry proves none was.
  ASSERT_EQ(1u, journal.size());
  EXPECT_EQ(&sentinel, journal[0].handler);
}

TEST_F(AsyncCallBack, HandlerRemovedInsideItsCallbackGetsNothingMore) {
  // An owner destroyed in its own callback unregisters there; its later requests must die.
  Recorder owner(journal), sentinel(journal);
  // The owner removes itself in its first callback, so its queued objects[1] call must never come;
  // the sentinel behind it shows the queue was passed.
  owner.onCall = [&](void*) { dll.remove(&owner); };
  dll.request(&owner, 0, &objects[0]);
  dll.request(&owner, 0, &objects[1]);
  dll.request(&sentinel, 0, &objects[2]);

  ASSERT_TRUE(PumpUntilCount(2));
  ASSERT_EQ(2u, journal.size());
  EXPECT_EQ(&owner, journal[0].handler);
  EXPECT_EQ(&sentinel, journal[1].handler);
}

TEST_F(AsyncCallBack, EachThreadGetsItsOwnCallbacks) {
  Recorder onMain(journal);
  std::vector<Call> workerJournal;
  Recorder onWorker(workerJournal);
  DWORD workerId = 0;
  bool workerDone = false;
  // The worker requests and pumps on its own thread, so its callback can only arrive there.
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    dll.request(&onWorker, 7, &objects[7]);
    workerDone = PumpUntil([&] { return !workerJournal.empty(); });
  });
  dll.request(&onMain, 6, &objects[6]);
  // Main has not pumped yet, so its own callback is still pending while the worker's was
  // delivered, showing each thread keeps a separate queue.
  worker.join();
  ASSERT_TRUE(workerDone);
  ASSERT_TRUE(PumpUntilCount(1));

  ASSERT_EQ(1u, workerJournal.size());
  EXPECT_EQ(workerId, workerJournal[0].thread);
  EXPECT_EQ(7, workerJournal[0].value);
  EXPECT_EQ(GetCurrentThreadId(), journal[0].thread);
}

TEST_F(AsyncCallBack, NullHandlerIsRefused) {
  EXPECT_EQ(0, dll.request(nullptr, 0, &objects[0]));
  // Must return without effect or crash.
  dll.remove(nullptr);  // harmless
}

}  // namespace
