/*
 * Converts the download history between records and a byte image, and keeps the records in memory
 * for lookups by component id. The image is the tag, then two 16-bit header words that must be 0
 * and 1, then records. Each record holds a 16-bit id, a 32-bit name length in UTF-16 units, the
 * units, a 32-bit kind and eight version bytes, with every multi-byte field little-endian.
 * LoadHistory reads and decodes the whole file; lookups and UpsertHistory work on the in-memory
 * list, which only SaveHistory writes back.
 */
#include "update/DownloadHistory.h"

#include <cstring>

#include "update/File.h"
#include "update/Folders.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

using Utility::Transplant::CFile;
using Utility::Transplant::CFileException;

namespace {

constexpr unsigned kOpenRead = Utility::Transplant::kModeRead;
constexpr unsigned kOpenCreateReadWrite =
    Utility::Transplant::kModeCreate | Utility::Transplant::kModeReadWrite;
// 16u << 20 is 16 MiB; a larger file is not read and loads as an empty history.
constexpr uint64_t kMaxHistoryBytes = 16u << 20;  // far beyond any real history
constexpr wchar_t kTemporarySuffix[] = L".tmp";

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
  // Fails without consuming anything when fewer than n bytes remain.
  bool Take(void* out, size_t n) {
    if (m_left < n) return false;
    if (n) std::memcpy(out, m_data, n);
    m_data += n;
    m_left -= n;
    return true;
  }
  size_t Left() const { return m_left; }

 private:
  const uint8_t* m_data;
  size_t m_left;
};

void Append(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + n);
}

// Little-endian fields, whatever the host order (x86 in practice).
template <typename T>
void AppendLe(std::vector<uint8_t>& out, T value) {
  // Example: an int16_t of -2 widens to all ones except the lowest bit and is written as FE FF.
  for (size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

template <typename T>
bool TakeLe(ByteReader& in, T& value) {
  uint8_t bytes[sizeof(T)];
  if (!in.Take(bytes, sizeof(T))) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  // Narrowing back to T restores the sign, so bytes FE FF read as an int16_t give -2.
  value = static_cast<T>(v);
  return true;
}

bool DecodeVersion(ByteReader& in, ComponentVersion& version) {
  uint8_t b[kHistoryVersionBytes];
  if (!in.Take(b, sizeof(b))) return false;
  version.Major = static_cast<int8_t>(b[0]);
  version.Minor = static_cast<int8_t>(b[1]);
  version.Private = static_cast<int8_t>(b[2]);
  version.Type = static_cast<int8_t>(b[3]);
  version.TypeCode = static_cast<int8_t>(b[4]);
  version.Reserved = static_cast<int8_t>(b[5]);
  // Build is little-endian: b[6] = 0x34 and b[7] = 0x12 give 0x1234.
  version.Build = static_cast<int16_t>(b[6] | (b[7] << 8));
  return true;
}

bool DecodeRecord(ByteReader& in, DownloadHistoryRecord& record) {
  uint32_t units = 0;
  if (!TakeLe(in, record.id) || !TakeLe(in, units)) return false;
  // Checking the cap and the bytes left before the loop means the TakeLe calls inside cannot fail.
  // Because units is at most 259, units * 2 cannot overflow.
  if (units > kHistoryMaxNameUnits || in.Left() < units * 2u) return false;
  record.fileName.clear();
  for (uint32_t i = 0; i < units; ++i) {
    uint16_t unit = 0;
    TakeLe(in, unit);
    record.fileName.push_back(static_cast<wchar_t>(unit));
  }
  // The name ends at its first zero unit, as a zero-terminated buffer would read it.
  record.fileName.resize(wcsnlen(record.fileName.c_str(), record.fileName.size()));
  return TakeLe(in, record.kind) && DecodeVersion(in, record.version);
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path, bool& opened) {
  std::vector<uint8_t> bytes;
  CFile file;
  opened = file.Open(path.c_str(), kOpenRead);
  if (!opened) return bytes;
  try {
    const uint64_t length = file.GetLength();
    // An oversize file yields no bytes, which DecodeHistory turns into an empty list.
    if (length > kMaxHistoryBytes) {
      file.Close();
      return bytes;
    }
    bytes.resize(static_cast<size_t>(length));
    size_t got = 0;
    while (got < bytes.size()) {
      const unsigned n = file.Read(bytes.data() + got, static_cast<unsigned>(bytes.size() - got));
      // Read may return fewer bytes than asked. Zero ends the loop, and the vector is cut to what
      // arrived.
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got);
    file.Close();
  } catch (CFileException* e) {
    file.Abort();
    e->Release();
    opened = false;
    bytes.clear();
  }
  return bytes;
}

}  // namespace

std::vector<DownloadHistoryRecord> DecodeHistory(const uint8_t* data, size_t size) {
  std::vector<DownloadHistoryRecord> records;
  ByteReader in(data, size);
  char tag[sizeof(kHistoryTag)];
  uint16_t zero = 1, one = 0;
  if (!in.Take(tag, sizeof(tag)) || std::memcmp(tag, kHistoryTag, sizeof(tag)) != 0) return records;
  if (!TakeLe(in, zero) || !TakeLe(in, one) || zero != kHistoryHeaderZero ||
      one != kHistoryHeaderOne)
    return records;
  // Runs until the bytes are used up; the first record that fails to decode ends the list.
  while (in.Left() > 0) {
    DownloadHistoryRecord record;
    if (!DecodeRecord(in, record)) break;
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<uint8_t> EncodeHistory(const std::vector<DownloadHistoryRecord>& records) {
  std::vector<uint8_t> out;
  Append(out, kHistoryTag, sizeof(kHistoryTag));
  AppendLe(out, kHistoryHeaderZero);
  AppendLe(out, kHistoryHeaderOne);
  for (const auto& r : records) {
    AppendLe(out, r.id);
    AppendLe(out, static_cast<uint32_t>(r.fileName.size()));
    // Each wchar_t is written as one 16-bit unit, the form the decoder reads.
    for (wchar_t c : r.fileName) AppendLe(out, static_cast<uint16_t>(c));
    AppendLe(out, r.kind);
    // Six one-byte fields, then Build little-endian: the eight bytes DecodeVersion reads back in
    // this order.
    const int8_t fields[] = {r.version.Major, r.version.Minor,    r.version.Private,
                             r.version.Type,  r.version.TypeCode, r.version.Reserved};
    Append(out, fields, sizeof(fields));
    AppendLe(out, r.version.Build);
  }
  return out;
}

CDownloadHistory::CDownloadHistory(std::wstring downloadFolder)
    : m_folder(std::move(downloadFolder)) {}

std::wstring CDownloadHistory::FilePath() const { return JoinPath(m_folder, kHistoryFileName); }

void CDownloadHistory::LoadHistory() {
  bool opened = false;
  const std::vector<uint8_t> bytes = ReadWholeFile(FilePath(), opened);
  // The opened flag is not checked: a missing or unreadable file gives empty bytes, so the list
  // becomes empty.
  m_records = DecodeHistory(bytes.data(), bytes.size());
}

void CDownloadHistory::SaveHistory() const {
  const std::wstring target = FilePath();
  const std::wstring temporary = target + kTemporarySuffix;
  const std::vector<uint8_t> bytes = EncodeHistory(m_records);
  CFile file;
  if (!file.Open(temporary.c_str(), kOpenCreateReadWrite)) return;
  try {
    file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.Flush();
    file.Close();
  } catch (CFileException* e) {
    file.Abort();
    e->Release();
    DeleteFileW(temporary.c_str());
    return;
  }
  // MoveFileExW replaces download.his in one step. If it fails, the temporary file is removed and
  // the old history remains.
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
  }
}

ComponentVersion CDownloadHistory::FindDownloadedVersion(short id) const {
  ComponentVersion version;
  // Major -1 is what a caller gets when no record has this id. With duplicate ids from the file,
  // the last record wins.
  version.Major = -1;
  for (const auto& r : m_records) {
    if (r.id == id) version = r.version;
  }
  return version;
}

bool CDownloadHistory::DownloadedFileExists(short id) const {
  for (const auto& r : m_records) {
    if (r.id == id && FileExists(JoinPath(m_folder, r.fileName))) return true;
  }
  return false;
}

bool CDownloadHistory::FindDownloadKind(short id, int& kind) const {
  for (const auto& r : m_records) {
    // Returns the first match and leaves kind untouched when none is found.
    if (r.id == id) {
      kind = r.kind;
      return true;
    }
  }
  return false;
}

void CDownloadHistory::UpsertHistory(const DownloadHistoryRecord& record) {
  // Replacing in place keeps ids unique among records added here; a new id goes to the end.
  for (auto& r : m_records) {
    if (r.id == record.id) {
      r.fileName = record.fileName;
      r.version = record.version;
      r.kind = record.kind;
      return;
    }
  }
  m_records.push_back(record);
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
