// The catalogue decoder on raw bytes: every truncation and many random mutations of the
// fixture files must parse or be refused, never crash, and keys stay unique and never -1.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include <tinyxml.h>

#include "item/CatalogueFormat.h"
#include "tests/item/TestFiles.h"

namespace CatalogueFormatTestCases {
using namespace Ombra::Client::Lobby::Item;

namespace {

// Reads the whole file in 4096-byte chunks. An unopenable file gives an empty string, which the
// callers catch with ASSERT_FALSE(empty()).
std::string ReadFixture(const wchar_t* name) {
  std::string bytes;
  FILE* file = _wfopen(ItemTest::DataFile(name).c_str(), L"rb");
  if (!file) return bytes;
  char buffer[4096];
  std::size_t read;
  while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, read);
  fclose(file);
  return bytes;
}

// Decodes bytes; when they parse, checks what CollectEntries promises.
void DecodeAndCheck(const std::string& bytes, const CatalogueFormat& format) {
  TiXmlDocument document;
  // Refused input is acceptable here; only input that parses must meet the entry rules below.
  if (!ParseCatalogue(bytes.data(), bytes.size(), document)) return;
  std::set<int> keys;
  for (const auto& entry : CollectEntries(document, format)) {
    ASSERT_NE(entry.first, kUnusedKey);
    // insert().second is false for a repeated key, which fails and prints the key.
    ASSERT_TRUE(keys.insert(entry.first).second) << entry.first;
    ASSERT_NE(entry.second, nullptr);
  }
}

struct Fixture {
  const wchar_t* file;
  const CatalogueFormat* format;
};

// Each fixture file is paired with the format that decodes it.
const Fixture kFixtures[] = {
    {L"items.xml", &kItemsFormat},
    {L"goods.xml", &kGoodsFormat},
    {L"charms.xml", &kCharmsFormat},
};

}  // namespace

TEST(CatalogueFormat, EveryTruncationOfTheFixturesDecodesOrIsRefused) {
  for (const Fixture& fixture : kFixtures) {
    const std::string bytes = ReadFixture(fixture.file);
    ASSERT_FALSE(bytes.empty());
    // Sizes run from 0 to the full length inclusive, so the empty prefix and the complete file are
    // both decoded: n+1 decodes for an n-byte file.
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
      DecodeAndCheck(bytes.substr(0, size), *fixture.format);
    }
  }
}

TEST(CatalogueFormat, RandomlyMutatedFixturesDecodeOrAreRefused) {
  // A fixed seed makes the mutations the same on every run, so a failing round can be reproduced.
  std::mt19937 random(20261214);
  // The literal holds an embedded NUL. sizeof minus one drops only the terminator, so that NUL
  // stays one of the candidate bytes.
  const char kSpecial[] = "<>/\"'=&;!?-[] \r\n\0\xC3\xEF\xFF";
  for (const Fixture& fixture : kFixtures) {
    const std::string original = ReadFixture(fixture.file);
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 1000; ++round) {
      std::string bytes = original;
      // One to eight edits per round. Each picks a special byte or a random byte with even odds,
      // then inserts it one time in four and overwrites otherwise.
      const int edits = 1 + static_cast<int>(random() % 8);
      for (int edit = 0; edit < edits; ++edit) {
        // The position is drawn from the current size, which grows with each insertion.
        const std::size_t at = random() % bytes.size();
        const char replacement = (random() % 2) ? kSpecial[random() % (sizeof(kSpecial) - 1)]
                                                : static_cast<char>(random());
        if (random() % 4 == 0) {
          bytes.insert(at, 1, replacement);
        } else {
          bytes[at] = replacement;
        }
      }
      DecodeAndCheck(bytes, *fixture.format);
    }
  }
}

TEST(CatalogueFormat, NestingAtTheLimitParsesAndOneDeeperIsRefused) {
  // Every level carries tag-like text inside an attribute, a comment and a CDATA section. If any
  // of these counted as elements, the kMaxNesting case would exceed the limit and be refused.
  const auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<a x=\"<b>\"><!--<c>--><![CDATA[<d>]]>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  const std::string atLimit = nested(kMaxNesting);
  const std::string deeper = nested(kMaxNesting + 1);
  TiXmlDocument first;
  EXPECT_TRUE(ParseCatalogue(atLimit.data(), atLimit.size(), first));
  TiXmlDocument second;
  EXPECT_FALSE(ParseCatalogue(deeper.data(), deeper.size(), second));
}

}  // namespace CatalogueFormatTestCases
