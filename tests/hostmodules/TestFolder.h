// The shared test helpers under the names the host-module and launcher tests use: the
// temporary folder, whole-file helpers, the files of a folder that match a pattern, and the
// message pump with these tests' default wait.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

namespace OmbraTest {

using Ombra::TestSupport::ExeFolder;
using Ombra::TestSupport::FilesMatching;
using Ombra::TestSupport::ReadFileBytes;
using Ombra::TestSupport::TempFolder;
using Ombra::TestSupport::WriteFileBytes;

// Runs this thread's message loop until done() holds or timeoutMs pass; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  return Ombra::TestSupport::PumpUntil(done, timeoutMs);
}

}  // namespace OmbraTest
