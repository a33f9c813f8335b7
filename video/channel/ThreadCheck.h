// CThreadCheck: remembers the thread that made its owner; debug builds assert that every call
// of the owner's contract comes from that thread (the factory's). No cost in release builds.
#pragma once

#include <windows.h>

#include <cassert>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

class CThreadCheck {
 public:
  CThreadCheck() : m_thread(GetCurrentThreadId()) {}
  bool IsOwnerThread() const { return GetCurrentThreadId() == m_thread; }

 private:
  DWORD m_thread;
};

#define TALKCAST_ASSERT_OWNER_THREAD(check) assert((check).IsOwnerThread())

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
