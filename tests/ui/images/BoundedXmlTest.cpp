// The scanner that every Skinwork XML text passes before TinyXML sees it.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/GuardedMemory.h"
#include "ui/images/BoundedXml.h"

namespace BoundedXmlTestCases {
using namespace Ombra::Client::UI;

namespace {

// Copies the text into a CGuardedMemory block and passes the scanner an explicit pointer and size,
// so the scanner is bounded by the length and not by a terminator. It returns the scanner's
// verdict, and whitespace is dropped unless asked for.
bool Prepare(const std::string& xml, std::string* out = nullptr, bool keepWhitespace = false) {
  XmlParseOptions options;
  options.keepWhitespace = keepWhitespace;
  std::string text;
  Ombra::TestSupport::CGuardedMemory bytes(xml);
  const bool ok = PrepareXmlText(bytes.Chars(), bytes.Size(), options, text);
  // Assigning through c_str() keeps the prepared text only up to its first nul character.
  if (out != nullptr) *out = text.c_str();
  return ok;
}

// Each open tag's quoted attribute value holds a '>' and each close tag has a space before its
// '>', so the depth is only right when quotes and close tags are read properly. For example,
// Depth(2) is "<e a='>'><e a='>'></e ></e >".
std::string Depth(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<e a='>'>";
  for (int i = 0; i < depth; ++i) xml += "</e >";
  return xml;
}

}  // namespace

TEST(BoundedXml, NestingUpToTheBoundPassesAndDeeperIsRefused) {
  // Exactly kMaxXmlDepth levels pass, and one level more refuses the whole text.
  EXPECT_TRUE(Prepare(Depth(kMaxXmlDepth)));
  EXPECT_FALSE(Prepare(Depth(kMaxXmlDepth + 1)));
  // Empty elements and markup that TinyXML does not descend into do not count.
  std::string flat = "<root>";
  // Each repetition adds a self-closed element, a comment, a CDATA section and a processing
  // instruction, each holding "<e>". A thousand of them under one root stay at depth one.
  for (int i = 0; i < 1000; ++i) flat += "<e/><!--<e>--><![CDATA[<e>]]><?pi <e>?>";
  EXPECT_TRUE(Prepare(flat + "</root>"));
}

TEST(BoundedXml, MalformedTextsAreRefused) {
  const struct {
    const char* name;
    std::string xml;
    bool ok;
  } cases[] = {
      {"plain", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"1\">t</a>", true},
      {"doctype kept unparsed", "<!DOCTYPE a><a/>", true},
      {"unclosed", "<a><b></b>", false},
      {"wrong close", "<a></b>", false},
      {"close without open", "</a><a/>", false},
      {"open comment", "<a/><!-- x", false},
      {"open cdata", "<a><![CDATA[x</a>", false},
      {"open attribute", "<a x=\"1/>", false},
      {"declaration quote hiding markup", "<?xml version=\"1><a><a>\"?><a/>", false},
      {"the text ends at its first nul", std::string("<a/>\0<b>", 8), true},
      {"markup open at the first nul", std::string("<a>\0</a>", 8), false},
      {"slash inside tag", "<a / ><a/>", false},
  };
  // The case name goes into the failure message, so a failing row identifies itself.
  for (const auto& c : cases) EXPECT_EQ(Prepare(c.xml), c.ok) << c.name;
}

TEST(BoundedXml, BlankContentIsKeptOnlyWhenAsked) {
  std::string out;
  // The first element's whole content is blank (a space and a character reference for a newline),
  // so it is rewritten as CDATA with the reference decoded. The content of b is not blank and is
  // left as written.
  ASSERT_TRUE(Prepare("<a> &#x0A;</a><b> x </b>", &out, true));
  EXPECT_EQ(out, "<a><![CDATA[ \n]]></a><b> x </b>");
  ASSERT_TRUE(Prepare("<a> &#x0A;</a>", &out, false));
  // Without keepWhitespace, the same blank content comes back exactly as it was written.
  EXPECT_EQ(out, "<a> &#x0A;</a>");
  // Blank text between elements is no element's whole content.
  ASSERT_TRUE(Prepare("<a> <b/> </a>", &out, true));
  EXPECT_EQ(out, "<a> <b/> </a>");
}

TEST(BoundedXml, EverythingButBlankContentIsWrittenAsItCame) {
  const struct {
    const char* xml;
    const char* prepared;  // with whitespace kept
  } cases[] = {
      {"<?xml version='1.0'?><!--c--><a x = '1'><![CDATA[d]]> t <b/></a >",
       "<?xml version='1.0'?><!--c--><a x = '1'><![CDATA[d]]> t <b/></a >"},
      {"<a><b> </b>x<c>&#9;</c><!--n--><d>\n</d></a> ",
       "<a><b><![CDATA[ ]]></b>x<c><![CDATA[\t]]></c><!--n--><d><![CDATA[\n]]></d></a> "},
      {"<a>\t</a><!DOCTYPE z><?pi ?><b>  </b>\n",
       "<a><![CDATA[\t]]></a><!DOCTYPE z><?pi ?><b><![CDATA[  ]]></b>\n"},
  };
  // Each row is prepared twice. With whitespace kept it must match the prepared column, where &#9;
  // becomes a tab inside CDATA. Without it the output must equal the input byte for byte.
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(Prepare(c.xml, &out, true)) << c.xml;
    EXPECT_EQ(out, c.prepared) << c.xml;
    ASSERT_TRUE(Prepare(c.xml, &out, false)) << c.xml;
    EXPECT_EQ(out, c.xml);
  }
}

}  // namespace BoundedXmlTestCases
