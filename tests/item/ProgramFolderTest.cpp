// A program folder whose name the ANSI code page cannot spell: this test program copies
// itself and Item.dll into such a folder and runs the child case there.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "item/CharmStorage.h"
#include "item/ItemStorage.h"
#include "tests/item/TestFiles.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TempFolder.h"

namespace ProgramFolderTestCases {
using namespace Ombra::Client::Lobby::Item;
using ItemTest::DataFile;
using Ombra::TestSupport::ExeFolder;
using Ombra::TestSupport::TempFolder;

namespace {

// Han characters, Cyrillic and a character outside the BMP: no ANSI code page has them all.
const wchar_t kNonAnsiName[] = L"物品-Жук-\U0001F48E";
const wchar_t kChildCase[] = L"ItemProgramFolder.DISABLED_ChildLoadsFromItsOwnFolder";
const DWORD kChildTimeoutMs = 60000;  // ms, idle: a hang guard (scaled)
// Written by the child case when it got to its end, so an empty test filter cannot pass.
const wchar_t kChildRanMarker[] = L"child-ran";

// Whether the ANSI code page spells text; a UTF-8 code page spells everything.
bool AnsiCanSpell(const std::wstring& text) {
  if (GetACP() == CP_UTF8) return true;
  BOOL usedDefault = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr,
                      &usedDefault);
  return !usedDefault;
}

bool CopyBeside(const std::wstring& from, const std::wstring& folder, const wchar_t* name) {
  return CopyFileW(from.c_str(), (folder + L"\\" + name).c_str(), FALSE) != 0;
}

// Runs commandLine and answers its exit code, or -1 if it did not start or end in time.
long RunChild(const std::wstring& commandLine) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::wstring writable = commandLine;
  if (!CreateProcessW(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, Ombra::TestSupport::HangGuardMs(kChildTimeoutMs)) ==
      WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, code);
  }
  CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

}  // namespace

TEST(ItemProgramFolder, LoadsFromAFolderOutsideTheAnsiCodePage) {
  TempFolder folder(kNonAnsiName);
  ASSERT_TRUE(folder.IsValid());
  if (GetACP() != CP_UTF8) {
    ASSERT_FALSE(AnsiCanSpell(folder.Path()));
  }
  wchar_t self[MAX_PATH * 4] = {};
  ASSERT_NE(GetModuleFileNameW(nullptr, self, sizeof(self) / sizeof(self[0])), 0u);
  ASSERT_TRUE(CopyBeside(self, folder.Path(), L"item_child.exe"));
  ASSERT_TRUE(CopyBeside(ExeFolder() + L"\\Item.dll", folder.Path(), L"Item.dll"));
  const std::wstring config = (folder / L"Config");
  ASSERT_TRUE(CreateDirectoryW(config.c_str(), nullptr));
  ASSERT_TRUE(CopyBeside(DataFile(L"items.xml"), config, L"items.xml"));
  ASSERT_TRUE(CopyBeside(DataFile(L"charms.xml"), config, L"charms.xml"));

  const std::wstring commandLine = L"\"" + (folder / L"item_child.exe") +
                                   L"\" --gtest_also_run_disabled_tests --gtest_filter=" +
                                   kChildCase;
  EXPECT_EQ(RunChild(commandLine), 0);
  EXPECT_NE(GetFileAttributesW((folder / kChildRanMarker).c_str()), INVALID_FILE_ATTRIBUTES);
}

// Run only as the child of the case above, from the non-ANSI folder.
TEST(ItemProgramFolder, DISABLED_ChildLoadsFromItsOwnFolder) {
  const std::wstring folder = ExeFolder();
  ASSERT_NE(folder.find(kNonAnsiName), std::wstring::npos);
  CItemStorage items;
  ASSERT_TRUE(items.Load((folder + L"\\Config\\items.xml").c_str()));
  ASSERT_NE(items.GetItemMetadata(3), nullptr);
  EXPECT_EQ(items.GetItemMetadata(3)->GetName(), L"宝石");
  EXPECT_EQ(items.GetItemMetadata(3)->GetIcon(), folder + L"\\config\\Item\\gem.png");
  CCharmStorage charms;
  ASSERT_TRUE(charms.Load((folder + L"\\Config\\charms.xml").c_str()));
  ASSERT_NE(charms.GetCharmMetadata(31), nullptr);
  EXPECT_EQ(charms.GetCharmMetadata(31)->GetIcon(), folder + L"\\config\\Item\\knot.png");
  EXPECT_TRUE(Ombra::TestSupport::WriteFileBytes(folder + L"\\" + kChildRanMarker, ""));
}

}  // namespace ProgramFolderTestCases
