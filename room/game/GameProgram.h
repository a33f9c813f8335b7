// Finding and starting a game program: the channel name of a room's game, the check that the
// program named by a game's Game.xml is an .exe inside that game's folder, and the launch with
// the game folder as working directory and the channel name as its one quoted parameter.
// Stateless helpers; the caller owns the process handle that LaunchGameProgram returns and
// closes it on the thread that owns the game. UI thread in practice; no shared state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "utility/Path.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Room {
namespace Refactoring {

// Longest channel name, in characters with its terminator.
constexpr size_t kChannelNameBufferSize = 1024;
// No local user yet: no channel name can be built.
constexpr int kNoUserId = -1;

// "GL" + server, room and kind in four or more hex digits + the user id in ten decimal
// digits. The kind is widened as a signed 16-bit value, so 0x8000 and above print as eight
// digits beginning ffff. Empty for kNoUserId.
std::wstring BuildChannelName(int serverId, int roomId, uint16_t roomKind, int userId);

// Full path of exeFile when, after "." and ".." are resolved, the game folder lies below
// gamesRoot (the program folder's Games) and exeFile names an existing file with the
// extension .exe inside the game folder (or a folder below it); empty otherwise (not valid
// paths, a folder outside, another extension, a stream name, a folder).
std::wstring ResolveGameProgram(const Utility::CPath& gamesRoot,
                                const Utility::CPath& gameDirectory, const Utility::CPath& exeFile);

// Starts program in directory with "channelName" as its parameter line. Returns the process
// handle (the caller closes it), or null when the launch failed or gave no process.
HANDLE LaunchGameProgram(const std::wstring& program, const std::wstring& directory,
                         const std::wstring& channelName);

}  // namespace Refactoring
}  // namespace Room
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
