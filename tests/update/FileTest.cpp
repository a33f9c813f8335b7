/*
 * Tests CFile, a wrapper over the platform's file calls, and CFileException. Open reports failure
 * by returning false and filling the exception passed to it. The other operations throw a heap
 * CFileException*, which the catcher reads and must Release. The last tests cover mapping OS error
 * codes to causes and formatting the error message with the file name.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TempFolder.h"
#include "update/File.h"

using Ombra::TestSupport::TempFolder;

namespace FileTestCases {
using namespace Ombra::Client::Utility::Transplant;

namespace {

// Runs f and returns the cause of the CFileException it raises (-1 when none).
template <typename F>
int CauseRaisedBy(F f) {
  // Reads the cause before Release, which frees the exception.
  try {
    f();
  } catch (CFileException* e) {
    const int cause = e->cause;
    e->Release();
    return cause;
  }
  return -1;
}

}  // namespace

// A full path of 259 characters reaches the system and is reported not found. At 260 characters
// the path is refused before any system call, with kCauseBadPath, no OS error and the name kept. A
// null name is also a bad path, with an empty name.
TEST(FileOpen, NameOf259CharactersReachesTheSystemAnd260FailWithBadPath) {
  TempFolder dir;
  CFile file;
  CFileException error(kCauseNone, 0, nullptr);
  std::wstring name = dir / L"";
  // Pads the folder path with 'x' to exactly 259 characters.
  name.append(259 - name.size(), L'x');
  EXPECT_FALSE(file.Open(name.c_str(), kModeRead, &error));
  EXPECT_EQ(kCauseNotFound, error.cause);  // the system looked for it
  name.push_back(L'x');
  EXPECT_FALSE(file.Open(name.c_str(), kModeRead, &error));
  EXPECT_EQ(kCauseBadPath, error.cause);
  EXPECT_EQ(kNoOsError, error.osError);
  EXPECT_EQ(name, error.fileName);
  EXPECT_FALSE(file.Open(nullptr, kModeRead, &error));
  EXPECT_EQ(kCauseBadPath, error.cause);
  EXPECT_TRUE(error.fileName.empty());
}

TEST(FileOpen, MissingFileReportsNotFoundWithTheNameAsGiven) {
  TempFolder dir;
  CFile file;
  CFileException error(kCauseNone, 0, nullptr);
  const std::wstring name = dir / L"absent.bin";
  EXPECT_FALSE(file.Open(name.c_str(), kModeRead, &error));
  EXPECT_EQ(kCauseNotFound, error.cause);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.osError);
  EXPECT_EQ(name, error.fileName);
}

// Each CFile sits in its own block, so it is closed before the next Open.
TEST(FileOpen, CreateTruncatesAndCreateNoTruncateKeepsContents) {
  TempFolder dir;
  dir.Write(L"a.bin", "hello");
  {
    CFile file;
    ASSERT_TRUE(
        file.Open((dir / L"a.bin").c_str(), kModeCreate | kModeNoTruncate | kModeReadWrite));
    EXPECT_EQ(5u, file.GetLength());
  }
  {
    CFile file;
    // Without it, kModeCreate truncates the file to 0.
    ASSERT_TRUE(file.Open((dir / L"a.bin").c_str(), kModeCreate | kModeReadWrite));
    EXPECT_EQ(0u, file.GetLength());
  }
}

TEST(FileIo, ReadNearTheEndReturnsWhatIsLeftAndAtTheEndReturnsZero) {
  TempFolder dir;
  dir.Write(L"a.bin", "0123456789");
  CFile file;
  ASSERT_TRUE(file.Open((dir / L"a.bin").c_str(), kModeRead));
  char buffer[4];
  // Seek returns the new position: 10 - 2 = 8.
  EXPECT_EQ(8u, file.Seek(-2, kSeekEnd));
  // Asking for 4 bytes with 2 left returns 2, and the next read at the end returns 0.
  EXPECT_EQ(2u, file.Read(buffer, 4));
  EXPECT_EQ(0u, file.Read(buffer, 4));
  EXPECT_EQ(0u, file.Read(buffer, 0));
  EXPECT_EQ(10u, file.GetPosition());
}

// Writing 6 bytes and then SetLength(4) leaves 4 bytes, both in GetLength and in GetStatus.
TEST(FileIo, WriteSetLengthAndStatusAgree) {
  TempFolder dir;
  CFile file;
  ASSERT_TRUE(file.Open((dir / L"w.bin").c_str(), kModeCreate | kModeReadWrite));
  file.Write("abcdef", 6);
  file.SetLength(4);
  EXPECT_EQ(4u, file.GetLength());
  FileStatus status;
  ASSERT_TRUE(file.GetStatus(status));
  EXPECT_EQ(4u, status.size);
  EXPECT_GT(status.modified, 0);
  // Creation and modification times are set together.
  EXPECT_EQ(status.modified != 0, status.created != 0);
  // GetFileName gives the last component; GetFilePath gives the full path as opened.
  EXPECT_EQ(L"w.bin", file.GetFileName());
  EXPECT_EQ(dir / L"w.bin", file.GetFilePath());
}

TEST(FileIo, OperationsOnAClosedFileRaiseTheCauseOfAnInvalidHandle) {
  CFile file;
  char c;
  // ERROR_INVALID_HANDLE (6) is listed with "not found" in the cause table.
  EXPECT_EQ(kCauseNotFound, CauseRaisedBy([&] { file.Read(&c, 1); }));
  EXPECT_EQ(kCauseNotFound, CauseRaisedBy([&] { file.GetLength(); }));
  file.Close();  // nothing open: no exception
  // Flush on a closed file raises nothing.
  EXPECT_EQ(-1, CauseRaisedBy([&] { file.Flush(); }));
}

TEST(FileIo, ReadOnlyFileRefusesWritesWithAccessDenied) {
  TempFolder dir;
  dir.Write(L"r.bin", "x");
  CFile file;
  ASSERT_TRUE(file.Open((dir / L"r.bin").c_str(), kModeRead));
  // The file was opened read-only, so writing raises access denied.
  EXPECT_EQ(kCauseAccessDenied, CauseRaisedBy([&] { file.Write("y", 1); }));
}

TEST(FileIo, ALockedRangeRefusesOthersWithALockViolation) {
  TempFolder dir;
  dir.Write(L"l.bin", "0123456789");
  CFile owner, other;
  // Both handles share everything, so only the byte-range lock, not the open, can refuse access.
  ASSERT_TRUE(owner.Open((dir / L"l.bin").c_str(), kModeReadWrite | kShareDenyNone));
  ASSERT_TRUE(other.Open((dir / L"l.bin").c_str(), kModeRead | kShareDenyNone));
  owner.LockRange(2, 4);
  // Bytes 3 to 4 overlap the owner's range of 2 to 5.
  EXPECT_EQ(kCauseLockViolation, CauseRaisedBy([&] { other.LockRange(3, 1); }));
  owner.UnlockRange(2, 4);
  EXPECT_EQ(-1, CauseRaisedBy([&] { other.LockRange(3, 1); }));
  // Unlocking a range that is not locked is also reported as a lock violation.
  EXPECT_EQ(kCauseLockViolation,
            CauseRaisedBy([&] { owner.UnlockRange(2, 4); }));  // not locked any more
}

TEST(FileIo, DuplicateSharesThePositionAndHasNoName) {
  TempFolder dir;
  dir.Write(L"d.bin", "abcd");
  CFile file;
  ASSERT_TRUE(file.Open((dir / L"d.bin").c_str(), kModeRead));
  // The copy is owned here and deleted at the end of the test.
  std::unique_ptr<CFile> copy(file.Duplicate());
  file.Seek(3, kSeekBegin);
  // The copy shares the position: a seek on the original moves it too.
  EXPECT_EQ(3u, copy->GetPosition());
  EXPECT_TRUE(copy->GetFilePath().empty());
}

// Each listed OS code maps to its cause; any other code, including 1234 and -1, gives
// kCauseGeneric.
TEST(FileError, OsErrorsMapToTheirCauses) {
  const struct {
    LONG error;
    int cause;
  } table[] = {
      {0, kCauseNone},
      {2, kCauseNotFound},
      {3, kCauseBadPath},
      {5, kCauseAccessDenied},
      {32, kCauseSharingViolation},
      {33, kCauseLockViolation},
      {38, kCauseEndOfFile},
      {62, kCauseDirectoryFull},
      {112, kCauseDiskFull},
      {145, kCauseRemoveCurrentDir},
      {193, kCauseInvalidFile},
      {997, kCauseHardIo},
      {131, kCauseBadSeek},
      {113, kCauseTooManyOpen},
      {1234, kCauseGeneric},
      {-1, kCauseGeneric},
  };
  for (const auto& row : table) EXPECT_EQ(row.cause, CauseFromOsError(row.error)) << row.error;
}

TEST(FileError, MessageInsertsTheNameOrTheUnnamedText) {
  wchar_t buffer[128];
  unsigned help = 0;
  CFileException named(kCauseNotFound, 2, L"C:\\x.his");
  ASSERT_TRUE(named.GetErrorMessage(buffer, 128, &help));
  // The file name is inserted into the message.
  EXPECT_STREQ(L"没有找到 C:\\x.his。", buffer);
  // The help id is the cause plus 0xF1A0.
  EXPECT_EQ(kCauseNotFound + 0xF1A0u, help);
  CFileException unnamed(kCauseNotFound, 2, L"");
  ASSERT_TRUE(unnamed.GetErrorMessage(buffer, 128, nullptr));
  // An empty name is replaced by the unnamed-file text, and a null help pointer is accepted.
  EXPECT_STREQ(L"没有找到 一个未命名的文件。", buffer);
}

TEST(FileError, MessageIsCutToTheMaximumAndRefusesAnEmptyBuffer) {
  wchar_t buffer[16];
  CFileException e(kCauseAccessDenied, 5, L"abc");
  // A maximum of 5 units holds 4 characters plus the terminator.
  ASSERT_TRUE(e.GetErrorMessage(buffer, 5, nullptr));
  EXPECT_EQ(4u, wcslen(buffer));
  EXPECT_EQ(0, std::wmemcmp(buffer, L"对 abc", 4));
  // A size of 0 or a null buffer is refused.
  EXPECT_FALSE(e.GetErrorMessage(buffer, 0, nullptr));
  EXPECT_FALSE(e.GetErrorMessage(nullptr, 5, nullptr));
}

TEST(FileError, ThrowOsErrorOfZeroRaisesNothing) {
  // An OS error of 0 raises nothing, while 32 raises the cause listed for it in the table above.
  EXPECT_EQ(-1, CauseRaisedBy([] { CFileException::ThrowOsError(0, L"x"); }));
  EXPECT_EQ(kCauseSharingViolation, CauseRaisedBy([] { CFileException::ThrowOsError(32, L"x"); }));
}

}  // namespace FileTestCases
