// Where the updater finds its files: the program folder (Config\, Games\ below it) and the
// download folder (packages and download.his). The defaults are computed once per process;
// tests pass folders of their own to the classes that take an UpdateFolders.
#pragma once

#include <string>

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

struct UpdateFolders {
  std::wstring program;   // no trailing backslash
  std::wstring download;  // no trailing backslash; created by the download queue
};

// %APPDATA%\Ombrahub\Download, or <program>\Install without APPDATA. Cached.
const std::wstring& GetDownloadDirectory();
const std::wstring& GetProgramDirectory();
UpdateFolders DefaultUpdateFolders();

// Joins a name below a folder: one backslash between them, none at the end.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
bool FileExists(const std::wstring& path);
std::wstring Utf8ToWideString(const char* text);  // empty for null or invalid UTF-8
std::wstring AnsiToWideString(const std::string& text);

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
