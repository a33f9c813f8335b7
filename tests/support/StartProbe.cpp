// A program for the tests of the restart rule (tools/wine-run.in, PeerProcess): it fails once,
// then succeeds, and prints nothing. Its start marker is written before main, as in every test
// program.
//   StartProbe quiet <flag file>: the first start (no flag file yet) makes the flag file and
//     ends with exit 1: a program that ran and failed quietly.
//   StartProbe dropped <flag file>: the first start makes the flag file, takes its own start
//     marker back and ends with exit 1: what a start that Wine dropped looks like.
//   Every later start ends with exit 0.
#include <windows.h>

#include <string>

#include "tests/support/StartMarker.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring mode = argv[1];
  const wchar_t* flag = argv[2];
  if (GetFileAttributesW(flag) != INVALID_FILE_ATTRIBUTES) return 0;
  HANDLE file =
      CreateFileW(flag, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  CloseHandle(file);
  if (mode == L"dropped") {
    wchar_t marker[MAX_PATH];
    const DWORD length =
        GetEnvironmentVariableW(Ombra::TestSupport::kStartMarkerVariable, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !DeleteFileW(marker)) return 4;
  }
  return 1;
}
