// The capture engine's locks are taken in one order on every thread (video/capture/LockOrder.h);
// the test tree ends the program at a lock taken out of it, before the wait that could
// deadlock, and names the place that took it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "video/capture/LockOrder.h"
#include "video/capture/NamedMutex.h"

namespace LockOrderTestCases {
using namespace CamrillLockOrder;

namespace {

// One lock of each level, of the kind the engine uses for it.
class EngineLocks {
 public:
  EngineLocks()
      : m_userList(CamrillNames::kUserListMutex), m_userBuffer(CamrillNames::kUserBufferMutex) {
    for (CRITICAL_SECTION& section : m_sections) InitializeCriticalSection(&section);
  }
  ~EngineLocks() {
    for (CRITICAL_SECTION& section : m_sections) DeleteCriticalSection(&section);
  }
  EngineLocks(const EngineLocks&) = delete;
  EngineLocks& operator=(const EngineLocks&) = delete;

  // Holds the lock of that level until the holder goes; taken where Take is called.
  std::shared_ptr<void> Take(Level level, CLockPlace place = CAMRILL_LOCK_CALLER) {
    if (level == kUserList) return std::make_shared<CNamedMutexGuard>(m_userList, INFINITE, place);
    if (level == kUserBuffer) {
      return std::make_shared<CNamedMutexGuard>(m_userBuffer, INFINITE, place);
    }
    return std::make_shared<CSection>(m_sections[level], level, place);
  }
  const CNamedMutex& UserList() const { return m_userList; }
  const CNamedMutex& UserBuffer() const { return m_userBuffer; }

 private:
  CNamedMutex m_userList;
  CNamedMutex m_userBuffer;
  CRITICAL_SECTION m_sections[kLevels];
};

// Each takes held, then a second lock on the line that the constant after it names: the report
// of a broken order names that line and function, the place that took the lock.
void TakeInTurn(EngineLocks& locks, Level held, Level taken) {
  const std::shared_ptr<void> first = locks.Take(held);
  const std::shared_ptr<void> second = locks.Take(taken);
}
const int kSecondTakenAt = __LINE__ - 2;
// "MutexLock" and "UserBuffer" in one wait, as a tick and a receiver take them, by the guard's
// own default place.
void TakeBothNamedUnder(EngineLocks& locks, Level held) {
  const std::shared_ptr<void> first = locks.Take(held);
  const CNamedMutexesGuard both({&locks.UserList(), &locks.UserBuffer()});
}
const int kBothTakenAt = __LINE__ - 2;

std::string ReportAt(int line, const char* function, const std::string& what) {
  return "LockOrderTest\\.cpp:" + std::to_string(line) + ": " + function + ": " + what;
}

TEST(CaptureLockOrder, LocksTakenInOrderAndTakenAgainPass) {
  EngineLocks locks;
  std::shared_ptr<void> held[kLevels];
  for (int level = 0; level < kLevels; ++level) held[level] = locks.Take(static_cast<Level>(level));
  // A lock this thread holds already may be taken again, whatever it holds after it.
  const std::shared_ptr<void> again[] = {locks.Take(kSourceList), locks.Take(kUserList),
                                         locks.Take(kUserBuffer)};
  SUCCEED();
}

TEST(CaptureLockOrderDeathTest, ALockTakenWhileALaterOneIsHeldEndsTheProgram) {
  const struct {
    Level held;
    Level taken;
  } table[] = {
      {kManager, kUserList},     // adding a user: the decoder's "MutexLock" under the users' lock
      {kUserBuffer, kUserList},  // "MutexLock" after "UserBuffer"
      {kManager, kUserBuffer},   // "UserBuffer" under the users' lock
      {kUserList, kFrame},       // a source's frame after "MutexLock"
      {kFrame, kSourceList},     // the source list under a frame
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "held " << row.held << ", taken " << row.taken);
    EngineLocks locks;
    EXPECT_DEATH(TakeInTurn(locks, row.held, row.taken),
                 ReportAt(kSecondTakenAt, "TakeInTurn", ".*taken out of order"));
  }
  EngineLocks locks;
  EXPECT_DEATH(TakeBothNamedUnder(locks, kManager),
               ReportAt(kBothTakenAt, "TakeBothNamedUnder",
                        "\"MutexLock\": capture engine lock taken out of order, while holding "
                        "the users' own lock"));
}

}  // namespace

}  // namespace LockOrderTestCases
