// CPath: the path text that every component passes around, plus the program, configuration
// and game folders. A path is a plain value. The cached folders are computed on first use
// and live until the module unloads; their first calls must come from one thread (the
// host's UI thread during start-up); afterwards the returned references are only read.
#pragma once

#include <cstdint>
#include <string>

namespace Ombra {
namespace Client {
namespace Utility {

class CPath {
 public:
  // Empty and not valid: what every operation returns when it has no path to give.
  CPath();
  // Copies the text and normalises it; valid even when the text is empty. Null = empty.
  CPath(const wchar_t* text);
  CPath(const std::wstring& text);

  // Replaces the text, then normalises it (null = empty).
  void Assign(const wchar_t* text);
  // The text; valid for the path's lifetime and until it is changed.
  const wchar_t* GetString() const { return m_text.c_str(); }
  const std::wstring& GetText() const { return m_text; }
  bool IsValid() const { return m_valid; }
  bool IsEmpty() const { return m_text.empty(); }

  // Joins name below this path ("b", "\b" and "b\" all give "<this>\b"). A not-valid path
  // or a null name gives an empty, not-valid path. This path is unchanged.
  CPath Combine(const wchar_t* name) const;
  CPath Combine(const std::wstring& name) const { return Combine(name.c_str()); }

  // Strips one trailing backslash and marks the path valid.
  void Normalize();

 private:
  std::wstring m_text;
  bool m_valid;
};

// Folder of the process's program file, without a trailing backslash ("C:" for a program
// at the root of drive C). Computed once; not valid while the file name cannot be read.
const CPath& GetModuleDirectory();

// The program folder joined with "Config"; not valid while the program folder is not.
const CPath& GetConfigDirectory();

// Folder of the game with this id: "Games" under the program folder joined with the game's
// Path in Config\Games.xml. Read anew on every call; empty and not valid when the file,
// the game or its path is missing.
CPath GetGameDirectory(uint16_t gameId);

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
