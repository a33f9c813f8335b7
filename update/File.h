// CFile: a binary file over the Win32 handle functions, and CFileException, the error it
// raises. Every operation but Open raises a heap-allocated CFileException*; the catcher
// calls Release() on it. Exceptions stay inside the updater: none leaves an export or a
// callback. One thread uses an object at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Transplant {

enum FileCause : int {
  kCauseNone = 0,
  kCauseGeneric = 1,
  kCauseNotFound = 2,
  kCauseBadPath = 3,
  kCauseTooManyOpen = 4,
  kCauseAccessDenied = 5,
  kCauseInvalidFile = 6,
  kCauseRemoveCurrentDir = 7,
  kCauseDirectoryFull = 8,
  kCauseBadSeek = 9,
  kCauseHardIo = 10,
  kCauseSharingViolation = 11,
  kCauseLockViolation = 12,
  kCauseDiskFull = 13,
  kCauseEndOfFile = 14,
};

constexpr unsigned kHelpContextBase = 0xF1A0;
constexpr LONG kNoOsError = -1;

int CauseFromOsError(LONG error);

class CFileException {
 public:
  CFileException(int cause, LONG osError, const wchar_t* fileName);
  virtual ~CFileException() = default;
  virtual bool GetErrorMessage(wchar_t* buffer, unsigned maximum, unsigned* helpContext);

  // Deletes the object when it was made to be deleted by its catcher.
  void Release();

  int cause;
  LONG osError;
  std::wstring fileName;
  int autoDelete = TRUE;

  static void ThrowOsError(LONG error, const wchar_t* fileName);  // no-op for 0
  [[noreturn]] static void Throw(int cause, LONG osError, const wchar_t* fileName);
};

// The three further error types; the file class never raises them.
class CMemoryException {
 public:
  virtual ~CMemoryException() = default;
};
class CNotSupportedException {
 public:
  virtual ~CNotSupportedException() = default;
};
class CInvalidArgException {
 public:
  virtual ~CInvalidArgException() = default;
};
extern CMemoryException g_memoryException;
extern CNotSupportedException g_notSupportedException;
extern CInvalidArgException g_invalidArgException;

constexpr unsigned kMaxPathUnits = 260;

struct FileStatus {
  int64_t created = 0;  // seconds since 1970, local time
  int64_t modified = 0;
  int64_t accessed = 0;
  uint64_t size = 0;
  uint8_t attributes = 0;
  wchar_t fullName[kMaxPathUnits] = {};
};

// Open flags.
enum FileOpenFlags : unsigned {
  kModeRead = 0x0000,
  kModeWrite = 0x0001,
  kModeReadWrite = 0x0002,
  kModeNoAccess = 0x0003,
  kShareExclusive = 0x0010,
  kShareDenyWrite = 0x0020,  // others may read
  kShareDenyRead = 0x0030,   // others may write
  kShareDenyNone = 0x0040,
  kModeNoInherit = 0x0080,
  kModeCreate = 0x1000,
  kModeNoTruncate = 0x2000,
  kOsNoBuffer = 0x10000,
  kOsWriteThrough = 0x20000,
  kOsRandomAccess = 0x40000,
  kOsSequentialScan = 0x80000,
};

enum SeekOrigin : unsigned { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

class CFile {
 public:
  CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual uint64_t GetPosition() const;
  virtual std::wstring GetFileName() const;
  virtual std::wstring GetFileTitle() const;
  virtual std::wstring GetFilePath() const;
  virtual void SetFilePath(const wchar_t* name);
  virtual bool Open(const wchar_t* name, unsigned flags, CFileException* error = nullptr);
  virtual CFile* Duplicate() const;
  virtual uint64_t Seek(int64_t offset, unsigned origin);
  virtual void SetLength(uint64_t length);
  virtual uint64_t GetLength() const;
  virtual unsigned Read(void* buffer, unsigned count);
  virtual void Write(const void* buffer, unsigned count);
  virtual void LockRange(uint64_t position, uint64_t count);
  virtual void UnlockRange(uint64_t position, uint64_t count);
  virtual void Abort();
  virtual void Flush();
  virtual void Close();
  virtual ~CFile();
  virtual unsigned GetBufferPtr(unsigned command, unsigned count, void** start, void** max);

  bool GetStatus(FileStatus& status) const;
  HANDLE Handle() const { return m_handle; }

 private:
  [[noreturn]] void RaiseLastError() const;

  HANDLE m_handle = INVALID_HANDLE_VALUE;
  int m_closeOnDelete = FALSE;
  std::wstring m_fileName;
};

}  // namespace Transplant
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
