// CVideoUsers: the device manager's part for users: the user entries {id, send flag} and the
// transport under the named mutex "MutexLock"; every user's frame buffer and receiver, the
// own user id, the frame size and the notification window under its own lock. Owned by the
// device manager. Thread: any (facade calls on the caller's thread, ReciveData on the
// transport's, the tick's calls on the capture thread). Locks in the engine's order
// (LockOrder.h): "MutexLock" -> "UserBuffer" -> this part's lock; nothing waits for a named
// mutex or a thread while holding this part's lock. Teardown: DeleteAll, then Clear.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "video/capture/NamedMutex.h"

class CUserBuffer;
class CVideoExportTransport;
class CVideoReceiver;

class CVideoUsers {
 public:
  static constexpr const char* kBufferPrefix = "QMZ";

  CVideoUsers();
  ~CVideoUsers();
  CVideoUsers(const CVideoUsers&) = delete;
  CVideoUsers& operator=(const CVideoUsers&) = delete;

  // The first call keeps the own user id, the frame size and the window; false afterwards.
  bool Setup(unsigned long uin, int width, int height, HWND notifyWindow);
  void SetNotifyWindow(HWND window);
  void SetOwnUin(unsigned long uin);
  void FrameSize(int* width, int* height);

  // traces: the receiver writes debugger traces.
  int Add(unsigned long uin, bool traces);
  int Delete(unsigned long uin);
  void DeleteAll();
  // Frees the frame buffers left (the manager's teardown, after DeleteAll).
  void Clear();
  void SetTransport(CVideoExportTransport* transport);
  void SetSend(unsigned long uin, int flag);
  void SetSendAll(int flag);
  void Receive(unsigned long uin, const char* data, int length);
  uint32_t DroppedDatagrams(unsigned long uin);
  size_t RunningReceivers();
  // The notification window and the last user entry's id; false when either is missing.
  bool NotifyTarget(HWND* window, unsigned long* uin);

  // For the capture tick, which takes both named mutexes in one wait.
  const CNamedMutex& UserListLock() const { return m_userListLock; }
  const CNamedMutex& BufferLock() const { return m_bufferLock; }
  // Whether the own user has a frame buffer, which the tick then writes.
  bool HasOwnBuffer();
  // The caller holds both named mutexes: copies the frame into the own user's buffer (when
  // there is one) and flags it.
  void StoreOwnFrame(const uint8_t* frame, size_t bytes);
  // The caller holds "MutexLock".
  bool HasTransport() const { return m_transport != nullptr; }
  // The caller holds "MutexLock": hands each datagram of the framed data to the transport,
  // once for every user chosen for sending but the own one.
  void SendFramed(uint8_t* framed, size_t bytes, uint32_t frameNumber, bool traces);

 private:
  struct UserEntry {
    unsigned long uin;
    int send;
  };

  CNamedMutex m_userListLock;  // "MutexLock": m_users, m_transport
  CNamedMutex m_bufferLock;    // "UserBuffer", the frame buffers' contents
  std::vector<UserEntry> m_users;
  CVideoExportTransport* m_transport;
  std::vector<UserEntry> m_sendTargets;  // under "MutexLock": the users a frame goes to

  CRITICAL_SECTION m_lock;  // the fields below
  bool m_setUp;
  unsigned long m_uin;
  int m_width;
  int m_height;
  HWND m_notifyWindow;
  std::map<unsigned long, std::unique_ptr<CUserBuffer>> m_buffers;
  std::map<unsigned long, std::unique_ptr<CVideoReceiver>> m_receivers;
};
