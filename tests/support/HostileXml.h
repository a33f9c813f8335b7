// Hostile XML texts for the tests of every road of XML (the loader, the image bundles, the
// Flash bridge): texts that end inside a UTF-8 character, texts whose first NUL follows the
// lead byte of one, elements with as many attributes as asked, and texts nested as deep as
// asked, in the plain way and in three ways a scanner beside TinyXML reads as shallow while
// TinyXML's parser descends one level per repeat. Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace Ombra {
namespace TestSupport {

// Texts that end inside a multi-byte character, in each place TinyXML reads characters.
const char* const kCutXmlTexts[] = {
    "<a>x\xF0",          // element text, four-byte lead
    "<a>\xE2\x82",       // element text, three-byte sequence cut after two
    "<a b=\"\xE2\x82",   // attribute value
    "<a b='x\xC3",       // attribute value, two-byte lead
    "<a\xF0",            // element name
    "<a><!--\xF0",       // comment
    "<a><![CDATA[\xF0",  // CDATA
    "\xF0",
};

// Texts whose first NUL follows the lead byte of a multi-byte character, with an element
// "hidden" behind the NUL. TinyXML takes the lead byte and the bytes after it as one
// character, NUL included, and parses on; a text that ends at its first NUL has no "hidden".
template <size_t N>
std::string WithNuls(const char (&text)[N]) {
  return std::string(text, N - 1);
}
const std::string kLeadByteBeforeNulTexts[] = {
    WithNuls("<r>\xF0\0xy<hidden/></r>"),       // element text, four-byte lead
    WithNuls("<r>\xE2\0x<hidden/></r>"),        // element text, three-byte lead
    WithNuls("<r a=\"\xC3\0\"><hidden/></r>"),  // attribute value, two-byte lead
};

// " a0=\"\" a1=\"\" ...": count attributes of distinct names, for one element. TinyXML compares
// each attribute with every earlier one of its element.
inline std::string ManyAttributes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
  return text;
}

// Attributes on one element far beyond the cap that every road must stop at.
constexpr int kAttributeFlood = 20000;

inline std::string Repeated(const char* piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// <e><e>...</e></e>
inline std::string NestedXml(int depth) { return Repeated("<e>", depth) + Repeated("</e>", depth); }

struct DeepXmlShape {
  const char* name;
  std::string (*Build)(int depth);
};

// TinyXML reads the declaration's quoted value across '>': a scanner that ends the declaration
// there sees the comment it opens hide every element after it.
inline std::string DeclarationValueAcrossTheEnd(int depth) {
  return "<?xml version=\"><!--\" ?>" + Repeated("<e>", depth) + "-->";
}
// In a UTF-8 parse TinyXML takes a lead byte and the two bytes after it as one character, so
// "</" after it ends no element.
inline std::string LeadByteSwallowsTheEndTag(int depth) { return Repeated("<e>\xE2</e>", depth); }
// TinyXML takes everything from "&#" to the next ';' as one character reference when the
// digits before the ';' follow a '#', end tags included.
inline std::string ReferenceHidesTheEndTag(int depth) { return Repeated("<e>&#</e>#1;", depth); }

const DeepXmlShape kDeepXmlShapes[] = {
    {"declaration value across '>'", DeclarationValueAcrossTheEnd},
    {"UTF-8 lead byte before '</'", LeadByteSwallowsTheEndTag},
    {"character reference over '</e>'", ReferenceHidesTheEndTag},
};

}  // namespace TestSupport
}  // namespace Ombra
