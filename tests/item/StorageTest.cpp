// The three stores against their fixture files and against files that must be refused.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "item/CatalogueFormat.h"
#include "item/CharmStorage.h"
#include "item/GoodsStorage.h"
#include "item/ItemStorage.h"
#include "tests/item/TestFiles.h"
#include "tests/support/HostileXml.h"
#include "tests/support/TempFolder.h"

namespace StorageTestCases {
using namespace Ombra::Client::Lobby::Item;
using ItemTest::DataFile;
using Ombra::TestSupport::ExeFolder;
using Ombra::TestSupport::TempFolder;
using Ombra::TestSupport::WriteFileBytes;

namespace {

// Icon paths are the program folder plus this folder plus "\" and the icon file name. An entry
// without an icon gives the folder alone, with no trailing backslash.
const std::wstring kIconFolder = L"\\config\\Item";

// Visits of one Accept walk, optionally stopping after a number of visits.
class CRecordingVisitor : public IItemsInGoodsVisitor {
 public:
  // A stopAfter of 0 never stops the walk. Otherwise Visit returns false on the stopAfter-th
  // visit: with 1, the first visit makes the size 1, and 1 < 1 is false, so the walk ends there.
  explicit CRecordingVisitor(std::size_t stopAfter = 0) : m_stopAfter(stopAfter) {}
  bool Visit(int itemId, int count) override {
    visits.push_back(std::make_pair(itemId, count));
    return m_stopAfter == 0 || visits.size() < m_stopAfter;
  }
  std::vector<std::pair<int, int>> visits;

 private:
  std::size_t m_stopAfter;
};

typedef std::vector<std::pair<int, int>> Visits;

// An items store as its getters show it: one line per entry of an id below 10, with every
// value the entry answers.
std::vector<std::wstring> StoreContents(const std::function<const CItemMetadata*(int)>& find) {
  std::vector<std::wstring> lines;
  for (int id = 0; id < 10; ++id) {
    const CItemMetadata* entry = find(id);
    if (entry == nullptr) continue;
    lines.push_back(std::to_wstring(id) + L": " + std::to_wstring(entry->GetItemID()) + L" [" +
                    entry->GetName() + L"] [" + entry->GetDescription() + L"] [" +
                    entry->GetIcon() + L"]");
  }
  return lines;
}

}  // namespace

TEST(ItemStorage, KeepsFirstOfDuplicateIdsAndSkipsMissingAndMinusOneKeys) {
  CItemStorage store;
  ASSERT_TRUE(store.Load(DataFile(L"items.xml").c_str()));
  EXPECT_TRUE(store.IsLoaded());
  const CItemMetadata* three = store.GetItemMetadata(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->GetName(), L"宝石");
  // -1 is never a key, even if an entry carries it.
  EXPECT_EQ(store.GetItemMetadata(-1), nullptr);
  EXPECT_EQ(store.GetItemMetadata(0), nullptr);  // the entry without i_id is not read as 0
  EXPECT_EQ(store.GetItemMetadata(4), nullptr);  // not an <item> entry
  ASSERT_NE(store.GetItemMetadata(9), nullptr);
  ASSERT_NE(store.GetItemMetadata(12), nullptr);  // "12 pieces" reads as 12
}

TEST(ItemStorage, GettersReadTheEntryAndIconsLieBelowTheProgramFolder) {
  CItemStorage store;
  ASSERT_TRUE(store.Load(DataFile(L"items.xml").c_str()));
  const CItemMetadata* gem = store.GetItemMetadata(3);
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->GetItemID(), 3);
  EXPECT_EQ(gem->GetDescription(), L"A red gem that shines");
  EXPECT_EQ(gem->GetIcon(), ExeFolder() + kIconFolder + L"\\gem.png");
  const CItemMetadata* bare = store.GetItemMetadata(9);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetName(), L"");
  EXPECT_EQ(bare->GetDescription(), L"");
  // The entry has no icon attribute, so the icon is the folder path alone.
  EXPECT_EQ(bare->GetIcon(), ExeFolder() + kIconFolder);
  EXPECT_EQ(store.GetItemMetadata(12)->GetItemID(), 12);
}

TEST(GoodsStorage, GettersReadTheFirstEntryOfEachId) {
  CGoodsStorage store;
  ASSERT_TRUE(store.Load(DataFile(L"goods.xml").c_str()));
  const CGoodsMetadata* pack = store.GetGoodsMetadata(20);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->GetGoodsID(), 20);
  EXPECT_EQ(pack->GetName(), L"新手礼包");
  EXPECT_EQ(pack->GetDescription(), L"Two gems and a key");
  EXPECT_EQ(pack->GetCommonPrice(), 100);
  EXPECT_EQ(pack->GetDiscountPrice(), 80);
  EXPECT_EQ(pack->GetVIPPrice(), 70);
  EXPECT_EQ(pack->GetRenewPrice(), 60);
  const CGoodsMetadata* late = store.GetGoodsMetadata(21);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->GetCommonPrice(), 0);  // missing attributes read as 0
  EXPECT_EQ(late->GetDescription(), L"");
}

TEST(GoodsStorage, AcceptWalksFromTheFirstItemColonChildOverEveryLaterElement) {
  CGoodsStorage store;
  ASSERT_TRUE(store.Load(DataFile(L"goods.xml").c_str()));
  const struct {
    int goodsId;
    std::size_t stopAfter;
    Visits expected;
  } cases[] = {
      {20, 0, {{5, 2}, {7, 0}, {0, 1}}},  // missing id or count read as 0
      {20, 1, {{5, 2}}},                  // the visitor stops the walk
      {21, 0, {{8, 3}, {9, 4}}},          // starts at the later "item:", takes any name after
      {22, 0, {}},                        // no "item:" child at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.goodsId);
    const CGoodsMetadata* goods = store.GetGoodsMetadata(c.goodsId);
    ASSERT_NE(goods, nullptr);
    CRecordingVisitor visitor(c.stopAfter);
    goods->Accept(&visitor);
    EXPECT_EQ(visitor.visits, c.expected);
  }
  // A null visitor must be ignored rather than called.
  store.GetGoodsMetadata(20)->Accept(nullptr);  // nothing happens
}

TEST(CharmStorage, GettersReadTheEntryAndIconsLieBelowTheProgramFolder) {
  CCharmStorage store;
  ASSERT_TRUE(store.Load(DataFile(L"charms.xml").c_str()));
  EXPECT_EQ(store.GetCharmMetadata(-1), nullptr);
  const CCharmMetadata* knot = store.GetCharmMetadata(31);
  ASSERT_NE(knot, nullptr);
  EXPECT_EQ(knot->GetItemID(), 31);
  EXPECT_EQ(knot->GetName(), L"Lucky knot");
  EXPECT_EQ(knot->GetDescription(), L"Brings luck");
  EXPECT_EQ(knot->GetCommonPrice(), 10);
  EXPECT_EQ(knot->GetDiscountPrice(), 8);
  EXPECT_EQ(knot->GetVIPPrice(), 6);
  EXPECT_EQ(knot->GetEncashPrice(), 4);
  EXPECT_TRUE(knot->IsMemoEnabled());  // c_note_flag 2
  EXPECT_EQ(knot->GetDefaultMemo(), L"好运");
  EXPECT_EQ(knot->GetIcon(), ExeFolder() + kIconFolder + L"\\knot.png");
  const CCharmMetadata* plain = store.GetCharmMetadata(32);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsMemoEnabled());
  EXPECT_EQ(plain->GetDefaultMemo(), L"");
  EXPECT_EQ(plain->GetEncashPrice(), 0);
  // No icon attribute: only the icon folder is returned.
  EXPECT_EQ(plain->GetIcon(), ExeFolder() + kIconFolder);
}

TEST(CatalogueStorage, LoadsOnceAndKeepsTheFirstFile) {
  TempFolder folder(L"once");
  ASSERT_TRUE(folder.IsValid());
  const std::wstring other = (folder / L"other-items.xml");
  ASSERT_TRUE(
      WriteFileBytes(other, "<market_item><item i_id=\"77\" i_name=\"Other\"/></market_item>"));
  CItemStorage store;
  ASSERT_TRUE(store.Load(DataFile(L"items.xml").c_str()));
  // An already loaded store reports true but does not read the new file: 77 stays absent and 3
  // stays present.
  EXPECT_TRUE(store.Load(other.c_str()));
  EXPECT_TRUE(store.Load(nullptr));  // loaded: answers true before looking at the path
  EXPECT_EQ(store.GetItemMetadata(77), nullptr);
  EXPECT_NE(store.GetItemMetadata(3), nullptr);
}

TEST(CatalogueStorage, FailedLoadLeavesTheStoreUnloadedForALaterLoad) {
  CItemStorage items;
  // A null path and a missing file both fail and leave the store unloaded. That is what lets the
  // later load of the real file still succeed.
  EXPECT_FALSE(items.Load(nullptr));
  EXPECT_FALSE(items.Load((ExeFolder() + L"\\item-data\\missing.xml").c_str()));
  EXPECT_FALSE(items.IsLoaded());
  EXPECT_EQ(items.GetItemMetadata(3), nullptr);
  EXPECT_TRUE(items.Load(DataFile(L"items.xml").c_str()));
  EXPECT_NE(items.GetItemMetadata(3), nullptr);

  CGoodsStorage goods;
  EXPECT_FALSE(goods.Load(DataFile(L"missing.xml").c_str()));
  EXPECT_TRUE(goods.Load(DataFile(L"goods.xml").c_str()));
  CCharmStorage charms;
  EXPECT_FALSE(charms.Load(DataFile(L"missing.xml").c_str()));
  EXPECT_TRUE(charms.Load(DataFile(L"charms.xml").c_str()));
}

TEST(CatalogueStorage, RefusesFilesThatAreNotWellFormed) {
  // sizeof minus one keeps the leading NUL; a std::string built from the bare pointer would be
  // empty.
  static const char kNulFirst[] = "\0<market_item><item i_id=\"1\"/></market_item>";
  const std::string cases[] = {
      "",
      "   \n  ",
      "<market_item><item i_id=\"1\"/>",                           // root never closed
      "<market_item><item i_id=\"1\" i_name=\"x/></market_item>",  // attribute never closed
      "<market_item><item i_id=\"1\"></goods></market_item>",      // wrong end tag
      "<market_item><item i_id=1 i_name=\"a\"b\"/></market_item>",
      std::string(kNulFirst, sizeof(kNulFirst) - 1),  // reading stops at the NUL
      "\xFF\xFE<",                                    // not UTF-8 at all
  };
  TempFolder folder(L"malformed");
  ASSERT_TRUE(folder.IsValid());
  const std::wstring path = (folder / L"bad.xml");
  // All cases overwrite the same file, and each uses fresh stores, since a loaded store would
  // ignore a later Load.
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.substr(0, 60));
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    CItemStorage items;
    EXPECT_FALSE(items.Load(path.c_str()));
    EXPECT_FALSE(items.IsLoaded());
    EXPECT_EQ(items.GetItemMetadata(1), nullptr);
    CGoodsStorage goods;
    EXPECT_FALSE(goods.Load(path.c_str()));
    CCharmStorage charms;
    EXPECT_FALSE(charms.Load(path.c_str()));
  }
}

TEST(CatalogueStorage, RefusesNestingDeepEnoughToExhaustTheParser) {
  std::string deep = "<market_item>";
  // One hundred thousand properly closed nested items: well-formed, yet deep enough that the load
  // must refuse it.
  for (int i = 0; i < 100000; ++i) deep += "<item i_id=\"1\">";
  for (int i = 0; i < 100000; ++i) deep += "</item>";
  deep += "</market_item>";
  TempFolder folder(L"deep");
  ASSERT_TRUE(folder.IsValid());
  ASSERT_TRUE(WriteFileBytes((folder / L"deep.xml"), deep));
  CItemStorage store;
  EXPECT_FALSE(store.Load((folder / L"deep.xml").c_str()));
  EXPECT_FALSE(store.IsLoaded());
}

TEST(CatalogueStorage, RefusesAFileLargerThanAnyCatalogue) {
  TempFolder folder(L"large");
  ASSERT_TRUE(folder.IsValid());
  std::string large = "<market_item><item i_id=\"1\" i_name=\"";
  // More than 17 MiB of name text makes the file larger than the loader accepts, though the XML
  // itself is well-formed.
  large.append(17 * 1024 * 1024, 'x');
  large += "\"/></market_item>";
  ASSERT_TRUE(WriteFileBytes((folder / L"large.xml"), large));
  CItemStorage store;
  EXPECT_FALSE(store.Load((folder / L"large.xml").c_str()));
}

// Well-formed oddities, and the store's two roads: the file (Load) and its bytes
// (ParseCatalogue) give the same store for the same bytes, entry for entry and value for
// value, line ends included. The text ends at its first NUL, also behind a UTF-8 lead byte,
// and an entry with more attributes than the loader's cap refuses the file.
TEST(CatalogueStorage, AFileAndItsBytesGiveTheSameStore) {
  using Ombra::TestSupport::WithNuls;
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
    std::vector<int> ids;
  } cases[] = {
      {"no market_item root", "<market_goods><item i_id=\"1\"/></market_goods>", true, {}},
      {"empty root", "<market_item/>", true, {}},
      {"only the first root is read",
       "<market_item><item i_id=\"1\"/></market_item><market_item><item i_id=\"2\"/></market_item>",
       true,
       {1}},
      {"byte order mark", "\xEF\xBB\xBF<market_item><item i_id=\"5\"/></market_item>", true, {5}},
      {"nested entries are not entries",
       "<market_item><group><item i_id=\"6\"/></group><item i_id=\"7\"/></market_item>",
       true,
       {7}},
      {"complete before the NUL",
       WithNuls("<market_item><item i_id=\"1\"/></market_item>\0<item i_id=\"2\"/>"),
       true,
       {1}},
      {"a lead byte before the NUL",
       WithNuls("<market_item><item i_id=\"1\"/>\xF0\0xy<item i_id=\"2\"/></market_item>"),
       false,
       {}},
      {"an entry with 20,000 attributes",
       "<market_item><item i_id=\"1\"" +
           Ombra::TestSupport::ManyAttributes(Ombra::TestSupport::kAttributeFlood) +
           "/></market_item>",
       false,
       {}},
      {"CR LF and lone CR line ends, inside values too",
       "<market_item>\r\n"
       "<item i_id=\"1\" i_name=\"a\r\nb\" i_description=\"one\r\ntwo\rthree\r\n\"\r\n"
       "      i_icon=\"gem\r.png\"/>\r\n"
       "<item\ri_id=\"2\"\r\ni_name=\"\r\"/>\r"
       "</market_item>\r\n",
       true,
       {1, 2}},
  };
  TempFolder folder(L"odd");
  ASSERT_TRUE(folder.IsValid());
  const std::wstring path = (folder / L"odd.xml");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    CItemStorage store;
    // Load and ParseCatalogue must agree on whether the same bytes are accepted.
    EXPECT_EQ(c.loads, store.Load(path.c_str()));
    EXPECT_EQ(c.loads, store.IsLoaded());
    TiXmlDocument document;
    EXPECT_EQ(c.loads, ParseCatalogue(c.bytes.data(), c.bytes.size(), document));
    std::map<int, CItemMetadata> fromBytes;
    // Entries are collected only from a document that parsed without error; otherwise the map
    // stays empty, matching the unloaded store.
    if (!document.Error()) {
      for (const auto& entry : CollectEntries(document, kItemsFormat)) {
        // emplace keeps the first entry for a repeated id, matching the store's rule of keeping
        // the first duplicate.
        fromBytes.emplace(entry.first, CItemMetadata(entry.second));
      }
    }
    std::vector<int> ids;
    // Ids are scanned from 0 to 9 only; the expected lists in the cases stay inside that range.
    for (int id = 0; id < 10; ++id) {
      if (store.GetItemMetadata(id) != nullptr) ids.push_back(id);
    }
    EXPECT_EQ(c.ids, ids);
    // Both sides go through StoreContents, so every getter value must match, not just the set of
    // ids.
    EXPECT_EQ(StoreContents([&](int id) { return store.GetItemMetadata(id); }),
              StoreContents([&](int id) {
                const auto found = fromBytes.find(id);
                return found == fromBytes.end() ? nullptr : &found->second;
              }));
  }
}

TEST(CatalogueStorage, TextsAreUtf8WithLineEndsNormalised) {
  TempFolder folder(L"text");
  ASSERT_TRUE(folder.IsValid());
  const std::wstring path = (folder / L"text.xml");
  ASSERT_TRUE(WriteFileBytes(path,
                             "<market_item>\r\n"
                             "<item i_id=\"1\" i_name=\"caf\xC3\xA9 \xF0\x9F\x92\x8E\""
                             " i_description=\"one\r\ntwo\rthree\"/>\r\n"
                             "<item i_id=\"2\" i_name=\"bad \xC3\x28 bytes\"/>\r\n"
                             "</market_item>\r\n"));
  CItemStorage store;
  ASSERT_TRUE(store.Load(path.c_str()));
  ASSERT_NE(store.GetItemMetadata(1), nullptr);
  EXPECT_EQ(store.GetItemMetadata(1)->GetName(), L"caf\u00E9 \U0001F48E");
  // CR LF and a lone CR both come back as a single "\n".
  EXPECT_EQ(store.GetItemMetadata(1)->GetDescription(), L"one\ntwo\nthree");
  ASSERT_NE(store.GetItemMetadata(2), nullptr);  // invalid UTF-8 loses the text, not the entry
  EXPECT_EQ(store.GetItemMetadata(2)->GetName(), L"");
}

}  // namespace StorageTestCases
