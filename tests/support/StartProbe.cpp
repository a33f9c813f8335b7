// A program for the tests of the test runner (tools/wine-run.in, PeerProcess). In the modes of
// the restart rule it fails once, then succeeds, and prints nothing. Its start marker is written
// before main, as in every test program.
//   StartProbe quiet <flag file>: the first start (no flag file yet) makes the flag file and
//     ends with exit 1: a program that ran and failed quietly.
//   StartProbe dropped <flag file>: the first start makes the flag file, takes its own start
//     marker back and ends with exit 1: what a start that Wine dropped looks like.
//   Every later start ends with exit 0.
//   StartProbe hang <flag file>: prints a line, then makes the flag file and never ends: a test
//     that hangs after it said where it was.
// In the modes of the end rule it writes its end marker (EndMarker.h) with exit code 0, as a test
// program that passed does, then makes the flag file:
//   StartProbe end <flag file>: waits for the file <flag file>.go, then ends with exit 0; its
//     teardown is the platform's own.
//   StartProbe hang-at-end <flag file>: never ends: a teardown that hangs.
//   StartProbe ldso-at-end <flag file>: ends as ld.so ends a process whose exit handlers fail its
//     check of the loaded libraries: its line on stderr, exit code 127.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/EndMarker.h"
#include "tests/support/StartMarker.h"

namespace {
// What the hang mode prints before it hangs; tests/support/stopped_output_test.sh looks for it.
constexpr char kHangLine[] = "StartProbe: reached the hang";
// What ld.so prints when its check in the exit handlers fails, and its exit code.
constexpr char kLdSoLine[] =
    "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE || i "
    "== nloaded' failed!";
constexpr int kLdSoExitCode = 127;
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring mode = argv[1];
  const wchar_t* flag = argv[2];
  if (mode == L"hang") {
    std::printf("%s\n", kHangLine);
    std::fflush(stdout);
  }
  if (mode == L"end" || mode == L"hang-at-end" || mode == L"ldso-at-end")
    Ombra::TestSupport::MarkEnd(0);
  if (GetFileAttributesW(flag) != INVALID_FILE_ATTRIBUTES) return 0;
  HANDLE file =
      CreateFileW(flag, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  CloseHandle(file);
  if (mode == L"hang" || mode == L"hang-at-end") Sleep(INFINITE);
  if (mode == L"ldso-at-end") {
    std::fprintf(stderr, "%s\n", kLdSoLine);
    std::fflush(stderr);
    return kLdSoExitCode;
  }
  if (mode == L"end") {
    // The test arranges how this program's exit goes before it lets it leave.
    const std::wstring go = std::wstring(flag) + L".go";
    while (GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
    return 0;
  }
  if (mode == L"dropped") {
    wchar_t marker[MAX_PATH];
    const DWORD length =
        GetEnvironmentVariableW(Ombra::TestSupport::kStartMarkerVariable, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !DeleteFileW(marker)) return 4;
  }
  return 1;
}
