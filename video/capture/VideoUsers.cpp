/*
 * Keeps two groups of state under two kinds of lock. The user entries and transport are under the
 * named user-list mutex. The buffers, receivers, own id, frame size and window are under a
 * critical section. Add and Delete update both groups in separate steps, making and destroying
 * buffers and receivers outside the critical section. Receive hands datagrams to a user's
 * receiver, while the capture side writes the own buffer and fans framed data out through the
 * transport to every user marked for sending.
 */
#include "video/capture/VideoUsers.h"

#include <algorithm>
#include <cstring>

#include "video/capture/ChunkFormat.h"
#include "video/capture/LockOrder.h"
#include "video/capture/Trace.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoExportTransport.h"
#include "video/capture/VideoReceiver.h"

using CamrillLockOrder::CSection;

namespace {
// The level passed with every acquisition of m_lock.
constexpr CamrillLockOrder::Level kOwnLock = CamrillLockOrder::kManager;
}

CVideoUsers::CVideoUsers()
    : m_userListLock(CamrillNames::kUserListMutex),
      m_bufferLock(CamrillNames::kUserBufferMutex),
      m_transport(nullptr),
      m_setUp(false),
      m_uin(0),
      m_width(0),
      m_height(0),
      m_notifyWindow(nullptr) {
  InitializeCriticalSection(&m_lock);
}

CVideoUsers::~CVideoUsers() {
  DeleteAll();
  // Receivers decode into their buffers, so DeleteAll stops them before Clear frees the buffers
  // that remain.
  Clear();
  DeleteCriticalSection(&m_lock);
}

bool CVideoUsers::Setup(unsigned long uin, int width, int height, HWND notifyWindow) {
  CSection guard(m_lock, kOwnLock);
  // A second Setup keeps the first values; SetOwnUin and SetNotifyWindow change them later.
  if (m_setUp) return false;
  m_setUp = true;
  m_uin = uin;
  m_width = width;
  m_height = height;
  m_notifyWindow = notifyWindow;
  return true;
}

void CVideoUsers::SetNotifyWindow(HWND window) {
  CSection guard(m_lock, kOwnLock);
  m_notifyWindow = window;
}

void CVideoUsers::SetOwnUin(unsigned long uin) {
  // The user-list mutex comes before m_lock in the lock order, so the own id cannot change while a
  // send holds that mutex.
  CNamedMutexGuard users(m_userListLock);
  CSection guard(m_lock, kOwnLock);
  m_uin = uin;
}

void CVideoUsers::FrameSize(int* width, int* height) {
  CSection guard(m_lock, kOwnLock);
  *width = m_width;
  *height = m_height;
}

int CVideoUsers::Add(unsigned long uin, bool traces) {
  int width;
  int height;
  {
    CSection guard(m_lock, kOwnLock);
    if (m_buffers.count(uin)) return 0;
    width = m_width;
    height = m_height;
  }
  // Made and started outside the lock: the receiver's decoder takes "MutexLock", and a
  // capture tick holding "MutexLock" takes this lock.
  std::unique_ptr<CUserBuffer> buffer(new CUserBuffer(uin, width, height, kBufferPrefix));
  std::unique_ptr<CVideoReceiver> receiver(
      new CVideoReceiver(uin, buffer.get(), width, height, traces));
  receiver->Start();
  {
    CSection guard(m_lock, kOwnLock);
    // Another thread added the user meanwhile: ours go (the receiver first) after the lock.
    if (m_buffers.count(uin) || m_receivers.count(uin)) return 0;
    m_buffers[uin] = std::move(buffer);
    m_receivers[uin] = std::move(receiver);
  }
  // Taken only after m_lock is released: this part never waits for a named mutex while holding its
  // own lock.
  CNamedMutexGuard users(m_userListLock);
  for (const UserEntry& entry : m_users)
    if (entry.uin == uin) return 0;
  // New users start with sending off until SetSend or SetSendAll turns it on.
  m_users.push_back({uin, 0});
  return 1;
}

int CVideoUsers::Delete(unsigned long uin) {
  std::unique_ptr<CVideoReceiver> receiver;
  std::unique_ptr<CUserBuffer> buffer;
  {
    CSection guard(m_lock, kOwnLock);
    auto found = m_buffers.find(uin);
    // Without a buffer, nothing is removed and 0 is returned.
    if (found == m_buffers.end()) return 0;
    buffer = std::move(found->second);
    m_buffers.erase(found);
    auto receiving = m_receivers.find(uin);
    if (receiving != m_receivers.end()) {
      receiver = std::move(receiving->second);
      m_receivers.erase(receiving);
    }
  }
  bool removed = false;
  {
    CNamedMutexGuard users(m_userListLock);
    auto entry = std::find_if(m_users.begin(), m_users.end(),
                              [uin](const UserEntry& e) { return e.uin == uin; });
    if (entry != m_users.end()) {
      m_users.erase(entry);
      removed = true;
    }
  }
  // No lock is held while the receiver's thread ends; the buffer goes after it.
  receiver.reset();
  buffer.reset();
  // 1 only when a user entry was removed too.
  return removed ? 1 : 0;
}

void CVideoUsers::DeleteAll() {
  // Ids come from both the entries and the buffers. A repeated id is harmless, since the second
  // Delete finds no buffer. Entries without a buffer, which Delete leaves, go with the final
  // clear.
  std::vector<unsigned long> uins;
  {
    CNamedMutexGuard users(m_userListLock);
    for (const UserEntry& entry : m_users) uins.push_back(entry.uin);
  }
  {
    CSection guard(m_lock, kOwnLock);
    for (const auto& buffer : m_buffers) uins.push_back(buffer.first);
  }
  for (unsigned long uin : uins) Delete(uin);
  CNamedMutexGuard users(m_userListLock);
  m_users.clear();
}

void CVideoUsers::Clear() {
  std::map<unsigned long, std::unique_ptr<CUserBuffer>> buffers;
  {
    CSection guard(m_lock, kOwnLock);
    // The buffers are destroyed when the local map leaves scope, after m_lock is released.
    buffers.swap(m_buffers);
  }
}

void CVideoUsers::SetTransport(CVideoExportTransport* transport) {
  // Under the user-list lock, so no send runs through the old transport once this returns.
  CNamedMutexGuard users(m_userListLock);
  m_transport = transport;
}

void CVideoUsers::SetSend(unsigned long uin, int flag) {
  CNamedMutexGuard users(m_userListLock);
  // Any nonzero flag means send; an unknown uin changes nothing.
  for (UserEntry& entry : m_users)
    if (entry.uin == uin) entry.send = flag ? 1 : 0;
}

void CVideoUsers::SetSendAll(int flag) {
  CNamedMutexGuard users(m_userListLock);
  for (UserEntry& entry : m_users) entry.send = flag ? 1 : 0;
}

void CVideoUsers::Receive(unsigned long uin, const char* data, int length) {
  if (data == nullptr || length <= 0) return;
  CSection guard(m_lock, kOwnLock);
  auto found = m_receivers.find(uin);
  // Post only copies and queues, so m_lock is held briefly. A user without a receiver loses the
  // datagram, and a full queue drops its oldest one instead.
  if (found != m_receivers.end()) found->second->Post(data, length);
}

uint32_t CVideoUsers::DroppedDatagrams(unsigned long uin) {
  CSection guard(m_lock, kOwnLock);
  auto found = m_receivers.find(uin);
  return found == m_receivers.end() ? 0 : found->second->DroppedDatagrams();
}

size_t CVideoUsers::RunningReceivers() {
  CSection guard(m_lock, kOwnLock);
  size_t count = 0;
  // Counts receivers with a valid thread handle, so one whose Start failed is left out.
  for (const auto& receiver : m_receivers) count += receiver.second->IsRunning() ? 1 : 0;
  return count;
}

bool CVideoUsers::NotifyTarget(HWND* window, unsigned long* uin) {
  {
    CSection guard(m_lock, kOwnLock);
    *window = m_notifyWindow;
  }
  CNamedMutexGuard users(m_userListLock);
  // Notifications name the most recently added user.
  if (m_users.empty()) return false;
  *uin = m_users.back().uin;
  return *window != nullptr;
}

bool CVideoUsers::HasOwnBuffer() {
  CSection guard(m_lock, kOwnLock);
  return m_buffers.count(m_uin) != 0;
}

void CVideoUsers::StoreOwnFrame(const uint8_t* frame, size_t bytes) {
  CSection guard(m_lock, kOwnLock);
  auto own = m_buffers.find(m_uin);
  void* pixels = own != m_buffers.end() ? own->second->GetBufferPtr() : nullptr;
  if (pixels == nullptr) return;
  // The copy is cut to the buffer's pixel size, so a larger frame cannot overrun it.
  std::memcpy(pixels, frame, std::min<size_t>(bytes, own->second->GetPixelBytes()));
  own->second->SetbUpdate(1);
}

void CVideoUsers::SendFramed(uint8_t* framed, size_t bytes, uint32_t frameNumber, bool traces) {
  unsigned long own;
  {
    CSection guard(m_lock, kOwnLock);
    own = m_uin;
  }
  // A copy: a transport may change the user list from inside SendData. Its capacity stays,
  // so a frame allocates nothing.
  std::vector<UserEntry>& targets = m_sendTargets;
  targets.assign(m_users.begin(), m_users.end());
  ChunkFormat::ForEachDatagram(
      framed, bytes, frameNumber,
      [&](uint8_t* datagram, size_t length, uint32_t index, uint16_t offset, size_t n) {
        for (const UserEntry& entry : targets) {
          // Users with sending off and the own id are skipped, so a frame of n datagrams makes n
          // calls for each chosen remote user.
          if (!entry.send || entry.uin == own) continue;
          if (traces) {
            CamrillTrace(
                "\n\n.....++++++++++++++++++++++++++++++send...uin = %u id= %u subid = %u pos = %u "
                "len = %u \n\n",
                static_cast<unsigned>(entry.uin), frameNumber, index, static_cast<unsigned>(offset),
                static_cast<unsigned>(n));
          }
          // The caller holds the user-list mutex, so SetTransport cannot swap the transport in the
          // middle of a frame.
          m_transport->SendData(entry.uin, reinterpret_cast<char*>(datagram),
                                static_cast<int>(length));
        }
      });
}
