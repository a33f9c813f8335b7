// HttpFolderServer.exe <folder> [seconds]: serves every file below the folder over HTTP on
// loopback (a free port), as the demo's update server. Prints "listening on port N", then
// each request as it comes; ends when killed, or after the given seconds (120 by default): a
// hang guard, so that a server its starter forgot goes, scaled by OMBRA_TIME_SCALE.
// The answers are the HTTP server peer's (tests/peers/http): 200, 206 for ranges, 404.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/peers/http/HttpServerPeer.h"
#include "tests/support/HangGuard.h"

namespace {

constexpr unsigned kDefaultSeconds = 120;
constexpr DWORD kPollMs = 50;

// Adds every file below folder, served at prefix + its relative path with forward slashes.
void AddFolder(Ombra::Peers::HttpServerPeer& server, const std::string& folder,
               const std::string& prefix) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      AddFolder(server, path, prefix + name + "/");
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    Ombra::Peers::HttpServerPeer::Bytes bytes((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
    server.AddFile(prefix + name, std::move(bytes));
    std::printf("serving %s%s\n", prefix.c_str(), name.c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: HttpFolderServer <folder> [seconds]\n");
    return 2;
  }
  const unsigned seconds =
      argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : kDefaultSeconds;
  Ombra::Peers::HttpServerPeer server;
  if (server.Port() == 0) {
    std::fprintf(stderr, "cannot listen\n");
    return 1;
  }
  AddFolder(server, argv[1], "/");
  std::printf("listening on port %u\n", server.Port());
  std::fflush(stdout);
  size_t shown = 0;
  const ULONGLONG lifetimeMs = seconds * 1000ULL * Ombra::TestSupport::TimeScale();
  for (ULONGLONG end = GetTickCount64() + lifetimeMs; GetTickCount64() < end;) {
    Sleep(kPollMs);
    const auto requests = server.Requests();
    for (; shown < requests.size(); ++shown) {
      const auto& r = requests[shown];
      std::printf("%s %s%s%s\n", r.method.c_str(), r.path.c_str(),
                  r.range.empty() ? "" : " Range: ", r.range.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
