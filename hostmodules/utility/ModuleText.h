// Small text and folder helpers of the Utility module: UTF-8 conversion and the program
// folder. Stateless apart from nothing; safe on any thread.
#pragma once

#include <string>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {

// UTF-8 to UTF-16 over a byte range. False (output cleared) when the bytes are not valid UTF-8.
bool Utf8ToWide(const char* bytes, std::size_t size, std::wstring& output);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(const std::wstring& text);

// Folder of the process's program file, without a trailing backslash; empty when unknown.
std::wstring GetProgramFolder();

// Joins a relative name below a folder with one backslash between them.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// True for "C:\..." and "\\server\..." style absolute paths.
bool IsAbsolutePath(const std::wstring& path);

// Reads a whole file of at most maxBytes. False when it cannot be opened, read, or is larger.
bool ReadSmallFile(const std::wstring& path, std::size_t maxBytes, std::string& contents);

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
