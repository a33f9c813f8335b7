/*
 * Tests the download history: EncodeHistory and DecodeHistory, and CDownloadHistory, which loads,
 * queries, upserts and saves download.his in a given folder. The format is a fixed 8-byte header
 * followed by records of id, name length, name, kind and version. Decoding keeps every complete
 * record before the first damage and never reads beyond the bytes it is given. Saving writes a
 * temporary file and swaps it in, so a failed save leaves the old file whole and no
 * download.his.tmp behind.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/GuardedMemory.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/TempFolder.h"
#include "update/Catalogue.h"
#include "update/DownloadHistory.h"
#include "update/Folders.h"
#include "utility/ExportAs.h"

using Ombra::TestSupport::TempFolder;

namespace HistoryTestCases {
using namespace Ombra::Client::Lobby::Update;

namespace {

// Sets the id, name, kind and four version parts; the other version fields are left as
// constructed.
DownloadHistoryRecord Record(int16_t id, const std::wstring& name, int kind, int8_t major,
                             int8_t minor, int16_t build, int8_t priv = 0) {
  DownloadHistoryRecord r;
  r.id = id;
  r.fileName = name;
  r.kind = kind;
  r.version.Major = major;
  r.version.Minor = minor;
  r.version.Build = build;
  r.version.Private = priv;
  return r;
}

// Converts between text and bytes one char per byte, zero bytes included.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The length is given explicitly because the header holds zero bytes that would otherwise end the
// literal.
const std::string kEmptyHistory("OMHB\0\0\1\0", 8);

}  // namespace

TEST(HistoryCodec, EmptyHistoryIsExactlyTheEightHeaderBytes) {
  // An empty list encodes to the header alone, and the header alone decodes to no records.
  EXPECT_EQ(kEmptyHistory, Text(EncodeHistory({})));
  const auto bytes = Bytes(kEmptyHistory);
  EXPECT_TRUE(DecodeHistory(bytes.data(), bytes.size()).empty());
}

TEST(HistoryCodec, BadTagOrHeaderValuesGiveAnEmptyHistory) {
  const auto good = EncodeHistory({Record(3, L"a.exe", 0, 1, 0, 0)});
  // Flipping the low bit of any one of these header bytes makes the whole decode empty.
  for (size_t offset : {0u, 3u, 4u, 6u}) {
    auto bad = good;
    bad[offset] ^= 1;
    EXPECT_TRUE(DecodeHistory(bad.data(), bad.size()).empty()) << offset;
  }
  // A header with its later bytes moved to other places is refused too.
  auto swapped = Bytes(std::string("OMHB\1\0\0\0", 8));
  EXPECT_TRUE(DecodeHistory(swapped.data(), swapped.size()).empty());
}

// id 2 + length 4 + name 10 + kind 4 + version 8 = 28 bytes after the header.
TEST(HistoryCodec, OneRecordHasTheDocumentedLayout) {
  const auto bytes = EncodeHistory({Record(3, L"abcde", 1, 1, 2, 5)});
  // The name length counts characters (5 for abcde, taking 10 bytes), the name has no terminator,
  // and multi-byte fields are little-endian.
  const std::string expected = kEmptyHistory + std::string(
                                                   "\3\0"
                                                   "\5\0\0\0"
                                                   "a\0b\0c\0d\0e\0"
                                                   "\1\0\0\0"
                                                   "\1\2\0\0\0\0"
                                                   "\5\0",
                                                   28);
  EXPECT_EQ(expected, Text(bytes));
}

// For every cut length, the decode must return exactly the records that end at or before the cut,
// and none when the cut falls inside the header.
TEST(HistoryCodec, CutAtEveryOffsetKeepsTheCompleteRecordsBeforeTheCut) {
  const std::vector<DownloadHistoryRecord> records = {
      Record(3, L"cards.exe", 0, 1, 2, 300, 4), Record(-7, L"", 1, -1, 0, -2),
      Record(0x7FFF, L"游戏.exe", 1, 127, -128, 32767, 9)};
  const auto whole = EncodeHistory(records);
  std::vector<size_t> ends;  // byte offset after each record
  // ends[i] is the encoded size of the first i + 1 records.
  for (size_t i = 1; i <= records.size(); ++i) {
    ends.push_back(
        EncodeHistory(std::vector<DownloadHistoryRecord>(records.begin(), records.begin() + i))
            .size());
  }
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const auto loaded = DecodeHistory(whole.data(), cut);
    size_t complete = 0;
    while (complete < ends.size() && ends[complete] <= cut) ++complete;
    ASSERT_EQ(cut < kHistoryHeaderSize ? 0u : complete, loaded.size()) << "cut at " << cut;
    if (cut >= kHistoryHeaderSize) {
      // What was loaded writes back as exactly the bytes it came from.
      const size_t end = complete ? ends[complete - 1] : kHistoryHeaderSize;
      EXPECT_EQ(std::vector<uint8_t>(whole.begin(), whole.begin() + end), EncodeHistory(loaded));
    }
  }
}

// A length of 260 characters or more, including the largest signed and unsigned 32-bit values,
// stops the load after the first record.
TEST(HistoryCodec, ANameLongerThanAnyPathEndsTheLoadAndKeepsEarlierRecords) {
  auto bytes = EncodeHistory({Record(1, L"a.exe", 0, 1, 0, 0), Record(2, L"b.exe", 0, 1, 0, 0)});
  const size_t second = EncodeHistory({Record(1, L"a.exe", 0, 1, 0, 0)}).size();
  for (uint32_t length : {260u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    auto bad = bytes;
    // The second record's length field starts 2 bytes, its id, after the first record ends, and is
    // written little-endian.
    for (int i = 0; i < 4; ++i) bad[second + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
    const auto loaded = DecodeHistory(bad.data(), bad.size());
    ASSERT_EQ(1u, loaded.size()) << length;
    EXPECT_EQ(L"a.exe", loaded[0].fileName);
  }
}

TEST(HistoryCodec, ANameWithAZeroUnitEndsThere) {
  // The encoder writes all 5 characters, zero included.
  const auto bytes = EncodeHistory(
      {Record(1, std::wstring(L"ab\0cd", 5), 0, 1, 0, 0), Record(2, L"x", 0, 1, 0, 0)});
  const auto loaded = DecodeHistory(bytes.data(), bytes.size());
  ASSERT_EQ(2u, loaded.size());
  // The decoder keeps only the characters before the zero, yet still steps over the full length,
  // so the next record is read intact.
  EXPECT_EQ(L"ab", loaded[0].fileName);
  EXPECT_EQ(L"x", loaded[1].fileName);
}

// Two records share id 3: the downloaded version comes from the last one (major 2), and the kind
// from the first (0).
TEST(History, RepeatedIdsAnswerLastVersionFirstKindAndUpsertReplacesTheFirst) {
  TempFolder dir;
  dir.Write(
      L"download.his",
      Text(EncodeHistory({Record(3, L"a.exe", 0, 1, 0, 0), Record(3, L"b.exe", 1, 2, 0, 0)})));
  CDownloadHistory history(dir.Path());
  history.LoadHistory();
  ASSERT_EQ(2u, history.Records().size());
  EXPECT_EQ(2, history.FindDownloadedVersion(3).Major);
  int kind = -5;
  ASSERT_TRUE(history.FindDownloadKind(3, kind));
  EXPECT_EQ(0, kind);
  // Upsert replaces the first match in place and leaves the second as it was.
  history.UpsertHistory(Record(3, L"c.exe", 1, 5, 0, 0));
  EXPECT_EQ(L"c.exe", history.Records()[0].fileName);
  EXPECT_EQ(L"b.exe", history.Records()[1].fileName);
  // An unknown id gives false.
  EXPECT_FALSE(history.FindDownloadKind(4, kind));
}

TEST(History, UnknownIdHasTheNoneVersionThatNoRealVersionEquals) {
  // No load is needed; an unknown id gives the none version.
  CDownloadHistory history(L"C:\\nowhere");
  const ComponentVersion none = history.FindDownloadedVersion(9);
  EXPECT_EQ(-1, none.Major);
  // Major -1 with every other part 0 packs to -100,000,000.
  EXPECT_EQ(-1LL * 100 * 10000 * 100, PackVersion(none));
}

// The record's file name is looked for in the folder given to the constructor, not where the
// history file lies.
TEST(History, DownloadedFileExistsLooksInTheDownloadFolder) {
  TempFolder dir;
  CDownloadHistory history(dir.Path());
  history.UpsertHistory(Record(5, L"g.exe", 0, 1, 0, 0));
  EXPECT_FALSE(history.DownloadedFileExists(5));
  dir.Write(L"g.exe", "MZ");
  EXPECT_TRUE(history.DownloadedFileExists(5));
  EXPECT_FALSE(history.DownloadedFileExists(6));
}

// Type, TypeCode and Reserved must survive a load and save unchanged. The history sits in its own
// block so it is destroyed before the file is read.
TEST(History, SaveThenLoadRoundTripsByteForByteAndLeavesNoTemporaryFile) {
  TempFolder dir;
  DownloadHistoryRecord odd = Record(4, L"p.pkg", 1, 2, 0, 7);
  odd.version.Type = 9;
  odd.version.TypeCode = -3;
  odd.version.Reserved = 0x7F;  // whatever another writer left there is kept
  const auto original = EncodeHistory({Record(3, L"cards.exe", 0, 1, 2, 3, 4), odd});
  dir.Write(L"download.his", Text(original));
  {
    CDownloadHistory history(dir.Path());
    history.LoadHistory();
    history.SaveHistory();
  }
  EXPECT_EQ(Text(original), dir.Read(L"download.his"));
  EXPECT_FALSE(dir.Exists(L"download.his.tmp"));
}

TEST(History, SaveReplacesAnOlderFileAndSavesNothingWithoutTheFolder) {
  TempFolder dir;
  // 100 'z' bytes have no valid header, so nothing loads, and saving writes the header alone.
  dir.Write(L"download.his", std::string(100, 'z'));
  CDownloadHistory history(dir.Path());
  history.LoadHistory();
  EXPECT_TRUE(history.Records().empty());
  history.SaveHistory();
  EXPECT_EQ(kEmptyHistory, dir.Read(L"download.his"));

  // With a folder that does not exist, saving creates nothing.
  CDownloadHistory homeless(dir / L"missing");
  homeless.SaveHistory();
  EXPECT_FALSE(dir.Exists(L"missing"));
}

TEST(History, ALockedHistoryIsLeftIntactWhenSavingFails) {
  TempFolder dir;
  const auto original = EncodeHistory({Record(3, L"a.exe", 0, 1, 0, 0)});
  dir.Write(L"download.his", Text(original));
  CDownloadHistory history(dir.Path());
  history.LoadHistory();
  history.UpsertHistory(Record(4, L"b.exe", 0, 1, 0, 0));
  // Another process holds the old file open without sharing delete: the swap fails,
  // and the old history stays whole rather than half written.
  HANDLE holder = CreateFileW((dir / L"download.his").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  // The save must fail while the old file is held open.
  history.SaveHistory();
  CloseHandle(holder);
  EXPECT_EQ(Text(original), dir.Read(L"download.his"));
  EXPECT_FALSE(dir.Exists(L"download.his.tmp"));
}

// A write that stops half-way with the disk full, as the platform's WriteFile would.
BOOL WINAPI WriteHalfThenFail(HANDLE file, const void* bytes, DWORD count, DWORD* written,
                              OVERLAPPED*) {
  // The platform's own function, not this program's import of it, which points here.
  typedef BOOL(WINAPI * Write)(HANDLE, const void*, DWORD, DWORD*, OVERLAPPED*);
  // Looked up once in kernel32's exports, because this program's import slot is patched to point
  // here.
  static const Write platform =
      Ombra::Client::Utility::FindExport<Write>(GetModuleHandleW(L"kernel32.dll"), "WriteFile");
  DWORD done = 0;
  // Writes half the bytes through the real function and then reports disk full, so the save sees a
  // write that stopped part-way.
  if (count > 1) platform(file, bytes, count / 2, &done, nullptr);
  if (written) *written = done;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST(History, AWriteThatFailsPartWayLeavesTheOldHistoryWhole) {
  TempFolder dir;
  const auto original = EncodeHistory({Record(3, L"a.exe", 0, 1, 0, 0)});
  dir.Write(L"download.his", Text(original));
  CDownloadHistory history(dir.Path());
  history.LoadHistory();
  history.UpsertHistory(Record(4, L"b.exe", 0, 1, 0, 0));
  {
    // Redirects this program's WriteFile import to WriteHalfThenFail until the block ends.
    Ombra::TestSupport::CImportPatch full(L"kernel32.dll", "WriteFile",
                                          reinterpret_cast<const void*>(&WriteHalfThenFail));
    ASSERT_TRUE(full.IsActive());
    history.SaveHistory();
  }
  EXPECT_EQ(Text(original), dir.Read(L"download.his"));
  EXPECT_FALSE(dir.Exists(L"download.his.tmp"));
}

TEST(DownloadFolder, WithoutAppDataTheHistoryLivesInTheInstallFolder) {
  // Clears APPDATA for the rest of this process.
  SetEnvironmentVariableW(L"APPDATA", nullptr);
  // The download directory is then the program directory's Install folder.
  EXPECT_EQ(GetProgramDirectory() + L"\\Install", GetDownloadDirectory());
}

TEST(HistoryCodec, ArbitraryBytesNeverReadBeyondTheRange) {
  // Mutations of a valid history and plain noise: the decoder must stay inside the bytes
  // it is given (run under a checker, this is the fuzzing harness's loop).
  const auto valid =
      EncodeHistory({Record(3, L"a.exe", 0, 1, 2, 3), Record(4, L"bb.pkg", 1, 2, 0, 7)});
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run tries the same inputs.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // The smallest record: a name of no characters.
  const size_t smallest = EncodeHistory({Record(1, L"", 0, 0, 0, 0)}).size() - kHistoryHeaderSize;
  Ombra::TestSupport::CGuardedMemory guard(0);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = valid;
    // Every third round cuts the input to under 64 bytes and replaces every byte with noise; the
    // other rounds change about one byte in eight.
    if (round % 3 == 0) bytes.resize(next() % 64);
    for (auto& b : bytes) {
      if (round % 3 == 0 || next() % 8 == 0) b = static_cast<uint8_t>(next() >> 16);
    }
    const size_t size = bytes.size();
    // The bytes end at a page that may not be touched: a read past them faults.
    const auto records = DecodeHistory(guard.Place(bytes.data(), size), size);
    if (size < kHistoryHeaderSize) {
      ASSERT_TRUE(records.empty());
    }
    // Each record takes at least the smallest record's size plus 2 bytes per name character, so
    // the records together cannot take more bytes than were given.
    size_t used = kHistoryHeaderSize;
    for (const auto& r : records) {
      ASSERT_LE(r.fileName.size(), kHistoryMaxNameUnits);
      used += smallest + 2 * r.fileName.size();
    }
    ASSERT_LE(used, std::max(size, kHistoryHeaderSize))
        << "records take no more bytes than were given";
  }
}

}  // namespace HistoryTestCases
