#include "hostmodules/main/FrameWriter.h"

#include <windows.h>

#include <cwchar>

#include "hostmodules/main/MessagePump.h"
#include "hostmodules/main/ProgramFolder.h"
#include "video/capture/NamedMutex.h"
#include "video/capture/VideoShareMem.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

constexpr wchar_t kFrameWriterProgram[] = L"CaptureFramePeer.exe";
// Longest pause between two looks at the writer's frame count while standing still, ms.
constexpr DWORD kStandStillSliceMs = 5;

// One name per writer: the hosts and tests that run side by side share the prefix's names.
std::wstring StopEventName() {
  static LONG writers = 0;
  return L"OmbraFrameWriterStop-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(InterlockedIncrement(&writers));
}

uint32_t SlowHostFrames() {
  wchar_t text[16];
  const DWORD length = GetEnvironmentVariableW(kSlowHostFramesVariable, text, 16);
  return length == 0 || length >= 16 ? 0 : static_cast<uint32_t>(std::wcstoul(text, nullptr, 10));
}

}  // namespace

bool CFrameWriter::Start(uint32_t waitMs) {
  const std::wstring stopName = StopEventName();
  m_stop.Reset(CreateEventW(nullptr, TRUE, FALSE, stopName.c_str()));
  const std::wstring exe = ProgramPath(kFrameWriterProgram);
  std::wstring line = L"\"" + exe + L"\" stream " + stopName + L" still";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!m_stop.IsValid() || !CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0,
                                           nullptr, nullptr, &startup, &info)) {
    Say(L"the frame writer did not start");
    return false;
  }
  CloseHandle(info.hThread);
  m_process.Reset(info.hProcess);
  if (const uint32_t frames = SlowHostFrames()) StandStill(frames, waitMs);
  return true;
}

void CFrameWriter::Stop(uint32_t waitMs) {
  if (m_stop.IsValid()) SetEvent(m_stop.Get());
  if (m_process.IsValid() &&
      WaitForSingleObject(m_process.Get(), DemoGuardMs(waitMs)) != WAIT_OBJECT_0) {
    TerminateProcess(m_process.Get(), 1);
    WaitForSingleObject(m_process.Get(), INFINITE);
  }
  m_process.Reset();
  m_stop.Reset();
}

// The writer numbers its frames in the shared memory's header; nothing signals a frame, so
// the count is looked at between short waits for the writer's end.
void CFrameWriter::StandStill(uint32_t frames, uint32_t waitMs) {
  Client::Utility::CScopedHandle mapping(
      OpenFileMappingW(FILE_MAP_READ, FALSE, CamrillNames::kShareMemory));
  Client::Utility::CScopedView view;
  if (mapping.IsValid())
    view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, ShareMemLayout::kDataOffset));
  if (!view.IsValid()) {
    Say(L"the shared memory of the frames cannot be read; the host did not stand still");
    return;
  }
  auto written = [&] {
    return ShareMemLayout::GetField(view.Get(), ShareMemLayout::kSequenceOffset);
  };
  const ULONGLONG end = GetTickCount64() + DemoGuardMs(waitMs);
  while (written() < frames && GetTickCount64() < end &&
         WaitForSingleObject(m_process.Get(), kStandStillSliceMs) == WAIT_TIMEOUT) {
  }
  Say(L"the host stood still (" + std::wstring(kSlowHostFramesVariable) + L"=" +
      std::to_wstring(frames) + L") while the frame writer wrote " + std::to_wstring(written()) +
      L" frames");
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
