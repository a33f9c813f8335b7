// The download history: which package of which component was downloaded (file name,
// version, installer or partial package), kept across runs in download.his in the
// download folder. Owned by the version controller; used on its thread only.
// The codec works on byte ranges and touches no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "update/UpdateInterfaces.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

struct DownloadHistoryRecord {
  int16_t id = 0;
  std::wstring fileName;
  ComponentVersion version;
  int32_t kind = kKindInstaller;
};

constexpr char kHistoryTag[4] = {'O', 'M', 'H', 'B'};
constexpr uint16_t kHistoryHeaderZero = 0;
constexpr uint16_t kHistoryHeaderOne = 1;
constexpr size_t kHistoryHeaderSize = 8;
constexpr size_t kHistoryVersionBytes =
    8;  // Major, Minor, Private, Type, TypeCode, reserved, Build
constexpr uint32_t kHistoryMaxNameUnits = 259;
constexpr wchar_t kHistoryFileName[] = L"download.his";

// Records of a download.his image, in file order. A bad header gives none; a record cut
// short or with a name longer than kHistoryMaxNameUnits ends the list (earlier ones stay).
std::vector<DownloadHistoryRecord> DecodeHistory(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeHistory(const std::vector<DownloadHistoryRecord>& records);

class CDownloadHistory {
 public:
  explicit CDownloadHistory(std::wstring downloadFolder);

  void LoadHistory();
  // Writes a temporary file beside download.his and then replaces it, so the file is
  // always either the old or the new history. Nothing happens without the folder.
  void SaveHistory() const;

  ComponentVersion FindDownloadedVersion(short id) const;
  bool DownloadedFileExists(short id) const;
  bool FindDownloadKind(short id, int& kind) const;
  void UpsertHistory(const DownloadHistoryRecord& record);

  const std::vector<DownloadHistoryRecord>& Records() const { return m_records; }
  std::wstring FilePath() const;

 private:
  std::wstring m_folder;
  std::vector<DownloadHistoryRecord> m_records;
};

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
