/*
 * Implements the Win32 file wrapper and its exception. Open resolves the name to a full path and
 * turns the mode flags into CreateFileW arguments. It reports failure by its return value and an
 * optional exception object it fills, never by throwing. The other operations call the matching
 * handle function and, on failure, throw a heap CFileException* whose cause comes from
 * CauseFromOsError on GetLastError. Close and Abort both reset the handle, the ownership flag and
 * the stored name; the destructor closes only a handle the object owns.
 */
#include "update/File.h"

#include <cwctype>
#include <iterator>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Transplant {

// Defined here to match the extern declarations in the header.
CMemoryException g_memoryException;
CNotSupportedException g_notSupportedException;
CInvalidArgException g_invalidArgException;

namespace {

struct ErrorCause {
  LONG error;
  int cause;
};

// System error codes to causes; every other code is kCauseGeneric.
constexpr ErrorCause kErrorCauses[] = {
    {0, kCauseNone},
    {2, kCauseNotFound},
    {6, kCauseNotFound},
    {18, kCauseNotFound},
    {107, kCauseNotFound},
    {3, kCauseBadPath},
    {15, kCauseBadPath},
    {17, kCauseBadPath},
    {34, kCauseBadPath},
    {52, kCauseBadPath},
    {53, kCauseBadPath},
    {55, kCauseBadPath},
    {67, kCauseBadPath},
    {70, kCauseBadPath},
    {85, kCauseBadPath},
    {111, kCauseBadPath},
    {123, kCauseBadPath},
    {124, kCauseBadPath},
    {125, kCauseBadPath},
    {144, kCauseBadPath},
    {154, kCauseBadPath},
    {161, kCauseBadPath},
    {206, kCauseBadPath},
    {208, kCauseBadPath},
    {267, kCauseBadPath},
    {4, kCauseTooManyOpen},
    {36, kCauseTooManyOpen},
    {68, kCauseTooManyOpen},
    {113, kCauseTooManyOpen},
    {5, kCauseAccessDenied},
    {12, kCauseAccessDenied},
    {19, kCauseAccessDenied},
    {29, kCauseAccessDenied},
    {54, kCauseAccessDenied},
    {58, kCauseAccessDenied},
    {64, kCauseAccessDenied},
    {65, kCauseAccessDenied},
    {71, kCauseAccessDenied},
    {80, kCauseAccessDenied},
    {82, kCauseAccessDenied},
    {86, kCauseAccessDenied},
    {170, kCauseAccessDenied},
    {183, kCauseAccessDenied},
    {999, kCauseAccessDenied},
    {11, kCauseInvalidFile},
    {26, kCauseInvalidFile},
    {60, kCauseInvalidFile},
    {66, kCauseInvalidFile},
    {114, kCauseInvalidFile},
    {182, kCauseInvalidFile},
    {191, kCauseInvalidFile},
    {193, kCauseInvalidFile},
    {16, kCauseRemoveCurrentDir},
    {145, kCauseRemoveCurrentDir},
    {62, kCauseDirectoryFull},
    {24, kCauseBadSeek},
    {25, kCauseBadSeek},
    {27, kCauseBadSeek},
    {30, kCauseBadSeek},
    {131, kCauseBadSeek},
    {132, kCauseBadSeek},
    {20, kCauseHardIo},
    {21, kCauseHardIo},
    {22, kCauseHardIo},
    {23, kCauseHardIo},
    {57, kCauseHardIo},
    {59, kCauseHardIo},
    {88, kCauseHardIo},
    {117, kCauseHardIo},
    {995, kCauseHardIo},
    {996, kCauseHardIo},
    {997, kCauseHardIo},
    {32, kCauseSharingViolation},
    {33, kCauseLockViolation},
    {108, kCauseLockViolation},
    {167, kCauseLockViolation},
    {39, kCauseDiskFull},
    {112, kCauseDiskFull},
    {38, kCauseEndOfFile},
};

// Message patterns indexed by cause, in order from kCauseNone to kCauseEndOfFile; %1 stands for
// the file name.
const wchar_t* const kMessages[] = {
    L"未发生错误。",
    L"在对 %1 进行访问时发生了未知错误。",
    L"没有找到 %1。",
    L"%1 中包含无效的路径。",
    L"无法打开 %1 因为太多文件已被打开。",
    L"对 %1 的访问被拒绝。",
    L"一个无效的文件句柄与 %1 相关联。",
    L"无法删除 %1 因为它是当前目录。",
    L"该目录已满，无法创建 %1。",
    L"对 %1 进行查找失败。",
    L"在访问 %1 时一个硬件输入/输出错误被报告。",
    L"在访问 %1 时发生共享违例。",
    L"在访问 %1 时发生锁违例。",
    L"在访问 %1 时磁盘已满。",
    L"试图越过其尾端对 %1 进行读写。",
};
// Used for %1 when the exception carries no file name.
const wchar_t kUnnamedFile[] = L"一个未命名的文件";

// A 32-bit result whose bits are all set is a failure only when the system says so.
bool FailedLow32(DWORD low) {
  return low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR;
}

int64_t SecondsSince1970(const FILETIME& utc) {
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
  // An all-zero time gives 0, which GetStatus replaces with the modified time for created and
  // accessed.
  if (utc.dwLowDateTime == 0 && utc.dwHighDateTime == 0) return 0;
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  const int64_t ticks = (static_cast<int64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  // The time is shifted to local time first, then 100-ns ticks from 1601 become seconds from 1970.
  // For example, 116444736010000000 ticks give 11644473601 - 11644473600 = 1.
  return ticks / kTicksPerSecond - kEpochSeconds;
}

// Full path of a name, as Open stores it; false with *error filled on failure.
bool FullPathOf(const wchar_t* name, std::wstring& full, CFileException* error) {
  wchar_t buffer[kMaxPathUnits] = {};
  wchar_t* filePart = nullptr;
  const DWORD n = GetFullPathNameW(name, kMaxPathUnits, buffer, &filePart);
  // Zero means the call failed. A result of kMaxPathUnits or more is the size the path would need,
  // so the path did not fit.
  if (n == 0) {
    if (error) *error = CFileException(CauseFromOsError(GetLastError()), GetLastError(), name);
    return false;
  }
  if (n >= kMaxPathUnits) {
    if (error) *error = CFileException(kCauseBadPath, kNoOsError, name);
    return false;
  }
  full = buffer;
  const bool unc = full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\';
  if (!unc) {
    // For a drive path, the first three units, such as C:\, name the volume root whose flags
    // decide the rewrites below.
    const std::wstring root = full.substr(0, 3);
    DWORD flags = 0;
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
      const DWORD e = GetLastError();
      if (error) *error = CFileException(CauseFromOsError(e), e, name);
      return false;
    }
    if (!(flags & FILE_CASE_PRESERVED_NAMES)) {
      // On a volume that does not keep name case, the whole path is uppercased.
      for (auto& c : full) c = static_cast<wchar_t>(towupper(c));
    }
    if (!(flags & FILE_UNICODE_ON_DISK)) {
      WIN32_FIND_DATAW found;
      // Without Unicode names on disk, the last component is replaced by the name FindFirstFileW
      // reports for the original name.
      HANDLE h = FindFirstFileW(name, &found);
      if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        const size_t slash = full.find_last_of(L'\\');
        std::wstring replaced = full.substr(0, slash + 1) + found.cFileName;
        if (replaced.size() >= kMaxPathUnits) {
          if (error) *error = CFileException(kCauseBadPath, kNoOsError, name);
          return false;
        }
        full = replaced;
      }
    }
  }
  return true;
}

}  // namespace

int CauseFromOsError(LONG error) {
  // Linear search of the table; the first entry with the code wins.
  for (const auto& entry : kErrorCauses) {
    if (entry.error == error) return entry.cause;
  }
  return kCauseGeneric;
}

CFileException::CFileException(int m_cause, LONG m_osError, const wchar_t* name)
    : cause(m_cause), osError(m_osError), fileName(name ? name : L"") {}

void CFileException::Release() {
  if (autoDelete) delete this;
}

bool CFileException::GetErrorMessage(wchar_t* buffer, unsigned maximum, unsigned* helpContext) {
  if (!buffer || maximum == 0) return false;
  // helpContext is the cause offset from kHelpContextBase; for example, cause 2 gives 0xF1A2.
  if (helpContext) *helpContext = static_cast<unsigned>(cause) + kHelpContextBase;
  const bool known = cause >= 0 && cause < static_cast<int>(std::size(kMessages));
  // A cause outside the message table falls back to the generic message.
  const wchar_t* pattern = kMessages[known ? cause : kCauseGeneric];
  const std::wstring name = fileName.empty() ? std::wstring(kUnnamedFile) : fileName;
  std::wstring text;
  for (const wchar_t* p = pattern; *p; ++p) {
    // %1 becomes the name, and ++p skips the digit so it is not copied.
    if (p[0] == L'%' && p[1] == L'1') {
      text += name;
      ++p;
    } else if (p[0] == L'%' && ((p[1] >= L'2' && p[1] <= L'9') || (p[1] >= L'A' && p[1] <= L'Z'))) {
      // Placeholders %2 to %9 and %A to %Z have no argument here and print as a question mark.
      text += L'?';
      ++p;
    } else {
      text += *p;
    }
  }
  // Cuts the text to maximum - 1 units and always terminates it: maximum 5 keeps four units plus
  // the zero.
  const size_t n = std::min<size_t>(text.size(), maximum - 1);
  text.copy(buffer, n);
  buffer[n] = 0;
  return true;
}

void CFileException::ThrowOsError(LONG error, const wchar_t* name) {
  // Error 0 is success and raises nothing.
  if (error != 0) Throw(CauseFromOsError(error), error, name);
}

void CFileException::Throw(int cause, LONG osError, const wchar_t* name) {
  throw new CFileException(cause, osError, name);
}

CFile::CFile() = default;

// Only an owned, open handle is closed. A failure from Close is swallowed, so the destructor never
// throws.
CFile::~CFile() {
  if (m_handle != INVALID_HANDLE_VALUE && m_closeOnDelete) {
    try {
      Close();
    } catch (CFileException* e) {
      e->Release();
    }
  }
}

void CFile::RaiseLastError() const {
  const LONG error = static_cast<LONG>(GetLastError());
  CFileException::Throw(CauseFromOsError(error), error, m_fileName.c_str());
}

uint64_t CFile::GetPosition() const {
  LARGE_INTEGER zero = {}, position = {};
  if (!SetFilePointerEx(m_handle, zero, &position, FILE_CURRENT)) RaiseLastError();
  return static_cast<uint64_t>(position.QuadPart);
}

std::wstring CFile::GetFileName() const {
  FileStatus status;
  GetStatus(status);
  const std::wstring full = status.fullName;
  // The name is the text after the last backslash, slash or colon, so C:\dir\a.txt gives a.txt;
  // with no separator, the full name is returned.
  const size_t slash = full.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

std::wstring CFile::GetFileTitle() const { return GetFileName(); }

std::wstring CFile::GetFilePath() const {
  FileStatus status;
  GetStatus(status);
  return status.fullName;
}

void CFile::SetFilePath(const wchar_t* name) {
  if (name) m_fileName = name;
}

bool CFile::Open(const wchar_t* name, unsigned flags, CFileException* error) {
  // Bit 0x8000 and every bit above 0xFFFFF are cleared before the flags are decoded.
  constexpr unsigned kIgnoredBits = 0x8000u | ~0xFFFFFu;
  // State is reset first, so a failed Open leaves the object closed with no name.
  m_handle = INVALID_HANDLE_VALUE;
  m_closeOnDelete = FALSE;
  m_fileName.clear();
  flags &= ~kIgnoredBits;

  // A null name, or one of kMaxPathUnits units or more, is a bad path reported without an OS error
  // code.
  if (!name || wcslen(name) >= kMaxPathUnits) {
    if (error) *error = CFileException(kCauseBadPath, kNoOsError, name);
    return false;
  }
  std::wstring full;
  if (!FullPathOf(name, full, error)) return false;
  m_fileName = full;

  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
  // The low two bits select access; kModeNoAccess (3) maps to 0, opening with neither read nor
  // write rights.
  const DWORD access = kAccess[flags & 3];
  DWORD share = 0;
  // kShareExclusive and a zero share field both fall to the default, which shares nothing.
  switch (flags & 0x70) {
    case kShareDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case kShareDenyRead:
      share = FILE_SHARE_WRITE;
      break;
    case kShareDenyNone:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    default:
      share = 0;
      break;
  }
  // The handle is inheritable unless kModeNoInherit is set.
  SECURITY_ATTRIBUTES security = {sizeof(security), nullptr,
                                  (flags & kModeNoInherit) ? FALSE : TRUE};
  DWORD disposition = OPEN_EXISTING;
  // kModeCreate alone creates or truncates (CREATE_ALWAYS), while adding kModeNoTruncate keeps an
  // existing file (OPEN_ALWAYS). Example: kModeCreate | kModeReadWrite = 0x1002 gives read-write
  // access, no sharing and CREATE_ALWAYS.
  if (flags & kModeCreate) disposition = (flags & kModeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (flags & kOsNoBuffer) attributes |= FILE_FLAG_NO_BUFFERING;
  if (flags & kOsWriteThrough) attributes |= FILE_FLAG_WRITE_THROUGH;
  if (flags & kOsRandomAccess) attributes |= FILE_FLAG_RANDOM_ACCESS;
  if (flags & kOsSequentialScan) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;

  // CreateFileW gets the name as passed, while m_fileName keeps the resolved full path for
  // messages and status.
  HANDLE h = CreateFileW(name, access, share, &security, disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const LONG e = static_cast<LONG>(GetLastError());
    if (error) *error = CFileException(CauseFromOsError(e), e, name);
    return false;
  }
  m_handle = h;
  // Only a successful open makes the object own the handle.
  m_closeOnDelete = TRUE;
  return true;
}

CFile* CFile::Duplicate() const {
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, m_handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    RaiseLastError();
  CFile* file = new CFile;
  file->m_handle = copy;
  // The copy gets the duplicated handle and the ownership flag but no file name.
  file->m_closeOnDelete = m_closeOnDelete;
  return file;
}

uint64_t CFile::Seek(int64_t offset, unsigned origin) {
  LARGE_INTEGER distance, position = {};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(m_handle, distance, &position, origin)) RaiseLastError();
  return static_cast<uint64_t>(position.QuadPart);
}

void CFile::SetLength(uint64_t length) {
  // Moves the file pointer to length and cuts or extends the file there; the pointer stays at the
  // new end.
  Seek(static_cast<int64_t>(length), kSeekBegin);
  if (!SetEndOfFile(m_handle)) RaiseLastError();
}

uint64_t CFile::GetLength() const {
  DWORD high = 0;
  // Clearing the last error lets FailedLow32 tell a real size whose low word is all ones from a
  // failure.
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(m_handle, &high);
  if (FailedLow32(low)) RaiseLastError();
  return (static_cast<uint64_t>(high) << 32) | low;
}

unsigned CFile::Read(void* buffer, unsigned count) {
  // A zero count returns at once without calling ReadFile; otherwise a result of 0 means end of
  // file.
  if (count == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_handle, buffer, count, &read, nullptr)) RaiseLastError();
  return read;
}

void CFile::Write(const void* buffer, unsigned count) {
  if (count == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_handle, buffer, count, &written, nullptr)) RaiseLastError();
  // A partial write with no system error is reported as a full disk with kNoOsError.
  if (written < count) CFileException::Throw(kCauseDiskFull, kNoOsError, m_fileName.c_str());
}

void CFile::LockRange(uint64_t position, uint64_t count) {
  // Each 64-bit value is split into low and high 32-bit halves for the API.
  if (!LockFile(m_handle, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                static_cast<DWORD>(count), static_cast<DWORD>(count >> 32))) {
    RaiseLastError();
  }
}

void CFile::UnlockRange(uint64_t position, uint64_t count) {
  if (!UnlockFile(m_handle, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                  static_cast<DWORD>(count), static_cast<DWORD>(count >> 32))) {
    RaiseLastError();
  }
}

void CFile::Abort() {
  // Closes without checking the result and never throws, so it can be called from catch blocks.
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  m_closeOnDelete = FALSE;
  m_fileName.clear();
}

void CFile::Flush() {
  // Flushing a closed file does nothing.
  if (m_handle != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_handle)) RaiseLastError();
}

void CFile::Close() {
  bool failed = false;
  LONG error = 0;
  if (m_handle != INVALID_HANDLE_VALUE && !CloseHandle(m_handle)) {
    failed = true;
    error = static_cast<LONG>(GetLastError());
  }
  // The object is reset whether or not CloseHandle succeeded, so a failed close is never retried.
  m_handle = INVALID_HANDLE_VALUE;
  m_closeOnDelete = FALSE;
  m_fileName.clear();
  if (failed) CFileException::ThrowOsError(error, m_fileName.c_str());
}

// Always reports 0: no buffer is exposed.
unsigned CFile::GetBufferPtr(unsigned, unsigned, void**, void**) { return 0; }

bool CFile::GetStatus(FileStatus& status) const {
  status = FileStatus{};
  // The stored name is copied first, cut to fit with its zero, so a closed file reports only its
  // name.
  m_fileName.copy(status.fullName, kMaxPathUnits - 1);
  if (m_handle == INVALID_HANDLE_VALUE) return true;
  FILETIME created, accessed, modified;
  if (!GetFileTime(m_handle, &created, &accessed, &modified)) return false;
  SetLastError(NO_ERROR);
  // Only the low 32 bits of the size are read, since no high word is requested.
  const DWORD low = GetFileSize(m_handle, nullptr);
  if (FailedLow32(low)) return false;
  status.size = low;
  if (!m_fileName.empty()) {
    // Only the low eight attribute bits fit the field, and a failed attribute query gives 0.
    const DWORD attributes = GetFileAttributesW(m_fileName.c_str());
    status.attributes =
        attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<uint8_t>(attributes);
  }
  status.modified = SecondsSince1970(modified);
  status.created = SecondsSince1970(created);
  status.accessed = SecondsSince1970(accessed);
  if (status.created == 0) status.created = status.modified;
  if (status.accessed == 0) status.accessed = status.modified;
  return true;
}

}  // namespace Transplant
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
