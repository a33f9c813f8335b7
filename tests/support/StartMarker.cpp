// Linked into every test program and peer: before main, creates the file named by the
// environment variable OMBRA_START_MARKER (StartMarker.h), the proof that this start ran.
// Nothing happens when the variable is not set.
#include <windows.h>

#include "tests/support/StartMarker.h"

namespace {

bool WriteStartMarker() {
  wchar_t path[MAX_PATH];
  const DWORD length =
      GetEnvironmentVariableW(Ombra::TestSupport::kStartMarkerVariable, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

const bool g_startMarked = WriteStartMarker();

}  // namespace
