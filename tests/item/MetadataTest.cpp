// Metadata objects own a copy of their element: construction, copying and assignment.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "item/CharmMetadata.h"
#include "item/GoodsMetadata.h"
#include "item/ItemMetadata.h"
#include "tests/item/TestFiles.h"

namespace MetadataTestCases {
using namespace Ombra::Client::Lobby::Item;
using ItemTest::CHeapChurn;

namespace {

// An element whose name reads as name through each of the three metadata classes.
TiXmlElement NamedElement(const char* name) {
  // The same name is set under all three prefixed attributes, so one element serves each metadata
  // type in the typed cases.
  TiXmlElement element("entry");
  element.SetAttribute("i_name", name);
  element.SetAttribute("g_name", name);
  element.SetAttribute("c_name", name);
  return element;
}

class CCountingVisitor : public IItemsInGoodsVisitor {
 public:
  // Returning true keeps the walk going, so visits counts every item offered.
  bool Visit(int, int) override {
    ++visits;
    return true;
  }
  int visits = 0;
};

}  // namespace

template <class TMetadata>
class MetadataCopy : public ::testing::Test {};

// Each typed case below runs once for each of the three metadata classes.
typedef ::testing::Types<CItemMetadata, CGoodsMetadata, CCharmMetadata> MetadataTypes;
TYPED_TEST_SUITE(MetadataCopy, MetadataTypes);

TYPED_TEST(MetadataCopy, HoldsItsOwnCopyOfTheElement) {
  TiXmlElement element = NamedElement("first");
  TypeParam metadata(&element);
  // The element is changed after construction, so "first" can only come back if the metadata
  // copied the element.
  element.SetAttribute("i_name", "changed");
  element.SetAttribute("g_name", "changed");
  element.SetAttribute("c_name", "changed");
  EXPECT_EQ(metadata.GetName(), L"first");
}

TYPED_TEST(MetadataCopy, CopyOutlivesItsSource) {
  const TiXmlElement element = NamedElement("first");
  TypeParam* source = new TypeParam(&element);
  TypeParam copy(*source);
  // The source is deleted before the read, so the copy must not rely on the source's element.
  delete source;
  CHeapChurn churn;
  EXPECT_EQ(copy.GetName(), L"first");
}

TYPED_TEST(MetadataCopy, AssignmentGivesTheTargetItsOwnCopy) {
  const TiXmlElement first = NamedElement("first");
  const TiXmlElement second = NamedElement("second");
  TypeParam target(&first);
  {
    TypeParam source(&second);
    // The source goes out of scope before the read, so the target must hold its own copy.
    target = source;
  }
  CHeapChurn churn;
  EXPECT_EQ(target.GetName(), L"second");
}

TYPED_TEST(MetadataCopy, SelfAssignmentKeepsTheElement) {
  const TiXmlElement element = NamedElement("first");
  TypeParam metadata(&element);
  TypeParam& alias = metadata;
  // Assigning through an alias is self-assignment; the element must survive it.
  metadata = alias;
  CHeapChurn churn;
  EXPECT_EQ(metadata.GetName(), L"first");
}

TYPED_TEST(MetadataCopy, AssigningAnEmptyObjectDropsTheElement) {
  const TiXmlElement element = NamedElement("first");
  TypeParam metadata(&element);
  // An object built from nullptr has no element. Assigning it, or copying it, must yield an empty
  // name.
  const TypeParam empty(nullptr);
  metadata = empty;
  EXPECT_EQ(metadata.GetName(), L"");
  TypeParam copyOfEmpty(empty);
  EXPECT_EQ(copyOfEmpty.GetName(), L"");
}

TEST(Metadata, WithoutAnElementIntegersAreMinusOneAndTextsEmpty) {
  const CItemMetadata item(nullptr);
  EXPECT_EQ(item.GetItemID(), -1);
  EXPECT_EQ(item.GetName(), L"");
  EXPECT_EQ(item.GetDescription(), L"");

  const CGoodsMetadata goods(nullptr);
  EXPECT_EQ(goods.GetGoodsID(), -1);
  EXPECT_EQ(goods.GetRenewPrice(), -1);
  CCountingVisitor visitor;
  // With no element, Accept must offer no items at all.
  goods.Accept(&visitor);
  EXPECT_EQ(visitor.visits, 0);

  const CCharmMetadata charm(nullptr);
  EXPECT_EQ(charm.GetItemID(), -1);
  EXPECT_EQ(charm.GetEncashPrice(), -1);
  EXPECT_EQ(charm.GetDefaultMemo(), L"");
}

}  // namespace MetadataTestCases
