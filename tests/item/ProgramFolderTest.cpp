// A program folder whose name the ANSI code page cannot spell: this test program copies
// itself and Item.dll into such a folder and runs the child case there.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "item/CharmStorage.h"
#include "item/ItemStorage.h"
#include "tests/item/TestFiles.h"
#include "tests/support/LaunchProcess.h"
#include "tests/support/TempFolder.h"

namespace ProgramFolderTestCases {
using namespace Ombra::Client::Lobby::Item;
using ItemTest::DataFile;
using Ombra::TestSupport::ExeFolder;
using Ombra::TestSupport::TempFolder;

namespace {

// Han characters, Cyrillic and a character outside the BMP: no ANSI code page has them all.
const wchar_t kNonAnsiName[] = L"物品-Жук-\U0001F48E";
const char kChildCase[] = "ItemProgramFolder.DISABLED_ChildLoadsFromItsOwnFolder";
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

  const Ombra::TestSupport::LaunchResult child =
      Ombra::TestSupport::LaunchTestCase(folder / L"item_child.exe", kChildCase);
  ASSERT_TRUE(child.finished) << "start error " << child.startError;
  EXPECT_EQ(child.exitCode, 0u);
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
