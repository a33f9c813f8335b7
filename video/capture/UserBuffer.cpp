/*
 * Manages one user's frame in named shared memory. The constructor builds the name, then Open
 * creates or opens the mapping, and the constructor writes the user id and a 24-bit
 * BITMAPINFOHEADER into the header. Every accessor enters the object's critical section through
 * CSectionLock before touching its handles or view. Lock and Unlock wait on and release the shared
 * "UserBuffer" mutex instead. Copies duplicate the handles and map their own view, so each object
 * closes only what it opened itself.
 */
#include "video/capture/UserBuffer.h"

#include <cstdio>
#include <cstring>

#include "video/capture/NamedMutex.h"

namespace {

using namespace UserBufferLayout;

// Enters a critical section for one scope and keeps m_entryCount in step: counted up after
// entering, down before leaving.
class CSectionLock {
 public:
  CSectionLock(CRITICAL_SECTION& section, int& count) : m_section(section), m_count(count) {
    EnterCriticalSection(&m_section);
    ++m_count;
  }
  ~CSectionLock() {
    --m_count;
    LeaveCriticalSection(&m_section);
  }

 private:
  CRITICAL_SECTION& m_section;
  int& m_count;
};

}  // namespace

CUserBuffer::CUserBuffer(unsigned long uin, int width, int height, const char* prefix) {
  InitializeCriticalSection(&m_section);
  m_mutex = CreateMutexW(nullptr, FALSE, CamrillNames::kUserBufferMutex);
  size_t bytes = MappingBytes(width, height);
  char name[kMaxNameLength + 1];
  int length = std::snprintf(name, sizeof(name), "%s_UserBuffer%u", prefix ? prefix : "",
                             static_cast<unsigned>(uin));
  // A refused size or a name longer than kMaxNameLength (snprintf reports the untruncated length)
  // leaves the object without a view, so every accessor then returns 0 or null.
  if (bytes == 0 || length < 0 || static_cast<size_t>(length) > kMaxNameLength) return;
  Open(name, bytes);
  if (m_view == nullptr) return;

  uint32_t id = static_cast<uint32_t>(uin);
  std::memcpy(m_view + kUinOffset, &id, sizeof(id));
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // The mapping size minus the 60 header bytes, i.e. width x height x 3; e.g. 320x240 gives
  // 230400.
  header.biSizeImage = static_cast<DWORD>(m_pixelBytes);
  std::memset(m_view + kBitmapInfoOffset, 0, kBitmapInfoBytes);
  std::memcpy(m_view + kBitmapInfoOffset, &header, sizeof(header));
}

void CUserBuffer::Open(const char* name, size_t bytes) {
  ULARGE_INTEGER size;
  size.QuadPart = bytes;
  // The 64-bit size is split into high and low halves; with INVALID_HANDLE_VALUE the memory is
  // backed by the page file, and an existing mapping of that name is opened rather than created.
  m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, size.HighPart,
                                 size.LowPart, name);
  if (m_mapping == nullptr) return;
  void* view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0);
  // An existing mapping keeps its first size: a smaller one is refused so nobody writes
  // beyond it.
  MEMORY_BASIC_INFORMATION info = {};
  if (view != nullptr &&
      (VirtualQuery(view, &info, sizeof(info)) == 0 || info.RegionSize < bytes)) {
    UnmapViewOfFile(view);
    view = nullptr;
  }
  if (view == nullptr) {
    CloseHandle(m_mapping);
    m_mapping = nullptr;
    return;
  }
  m_view = static_cast<unsigned char*>(view);
  m_pixelBytes = bytes - kHeaderBytes;
}

CUserBuffer::CUserBuffer(const CUserBuffer& other) {
  InitializeCriticalSection(&m_section);
  CopyFrom(other);
}

CUserBuffer& CUserBuffer::operator=(const CUserBuffer& other) {
  if (this != &other) {
    // This object's section is held while Close drops its old handles; CopyFrom then takes the
    // source's section for the duplication.
    CSectionLock lock(m_section, m_entryCount);
    Close();
    CopyFrom(other);
  }
  return *this;
}

void CUserBuffer::CopyFrom(const CUserBuffer& other) {
  // The source's section is entered to read its handles, which needs a non-const object.
  CUserBuffer& source = const_cast<CUserBuffer&>(other);
  CSectionLock lock(source.m_section, source.m_entryCount);
  HANDLE process = GetCurrentProcess();
  if (source.m_mutex != nullptr)
    DuplicateHandle(process, source.m_mutex, process, &m_mutex, 0, FALSE, DUPLICATE_SAME_ACCESS);
  if (source.m_mapping == nullptr || source.m_view == nullptr) return;
  if (!DuplicateHandle(process, source.m_mapping, process, &m_mapping, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    m_mapping = nullptr;
    return;
  }
  m_view = static_cast<unsigned char*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (m_view == nullptr) {
    CloseHandle(m_mapping);
    m_mapping = nullptr;
    return;
  }
  m_pixelBytes = source.m_pixelBytes;
  // The pointer is rebuilt from this object's own view, and only if the source had handed one out
  // through GetBufferPtr.
  if (source.m_pixels != nullptr) m_pixels = m_view + kPixelsOffset;
}

void CUserBuffer::Close() {
  if (m_view != nullptr) UnmapViewOfFile(m_view);
  if (m_mapping != nullptr) CloseHandle(m_mapping);
  if (m_mutex != nullptr) CloseHandle(m_mutex);
  m_view = nullptr;
  m_mapping = nullptr;
  m_mutex = nullptr;
  m_pixels = nullptr;
  m_pixelBytes = 0;
}

CUserBuffer::~CUserBuffer() {
  {
    CSectionLock lock(m_section, m_entryCount);
    Close();
  }
  DeleteCriticalSection(&m_section);
}

int CUserBuffer::Lock(unsigned long ms) {
  HANDLE mutex;
  {
    CSectionLock lock(m_section, m_entryCount);
    mutex = m_mutex;
  }
  // The handle is read under the section, but the wait runs outside it, so a long wait never
  // blocks the object's other accessors; an abandoned mutex counts as acquired.
  return CNamedMutex::WaitAcquired(mutex, ms) ? 1 : 0;
}

int CUserBuffer::Unlock(unsigned long) {
  CSectionLock lock(m_section, m_entryCount);
  // 1 only when a handle exists and ReleaseMutex succeeds, which requires this thread to hold the
  // mutex.
  return m_mutex != nullptr && ReleaseMutex(m_mutex) ? 1 : 0;
}

BITMAPINFO* CUserBuffer::GetBmpInfoPtr() {
  CSectionLock lock(m_section, m_entryCount);
  return m_view ? reinterpret_cast<BITMAPINFO*>(m_view + kBitmapInfoOffset) : nullptr;
}

void CUserBuffer::SetbUpdate(int update) {
  CSectionLock lock(m_section, m_entryCount);
  if (m_view == nullptr) return;
  uint32_t value = static_cast<uint32_t>(update);
  std::memcpy(m_view + kUpdateFlagOffset, &value, sizeof(value));
}

int CUserBuffer::IsUpdate() {
  CSectionLock lock(m_section, m_entryCount);
  if (m_view == nullptr) return 0;
  uint32_t value;
  std::memcpy(&value, m_view + kUpdateFlagOffset, sizeof(value));
  return static_cast<int>(value);
}

void* CUserBuffer::GetBufferPtr() {
  CSectionLock lock(m_section, m_entryCount);
  // Refreshed on every call; CopyFrom tests it to decide whether a copy sets its own pixel
  // pointer.
  m_pixels = m_view ? m_view + kPixelsOffset : nullptr;
  return m_pixels;
}

unsigned long CUserBuffer::GetUin() {
  CSectionLock lock(m_section, m_entryCount);
  if (m_view == nullptr) return 0;
  uint32_t value;
  std::memcpy(&value, m_view + kUinOffset, sizeof(value));
  return value;
}

size_t CUserBuffer::GetPixelBytes() {
  CSectionLock lock(m_section, m_entryCount);
  return m_view ? m_pixelBytes : 0;
}
