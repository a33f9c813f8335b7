#include "ui/images/BoundedXml.h"

#include <cstring>
#include <vector>

#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace UI {

namespace {

// The prepared text ends in the NULs the utility library pads every parsed text with.
using Utility::kXmlPadding;

// The scanner follows TinyXML's own reading of markup (tinyxmlparser.cpp), so that every
// element TinyXML would descend into is counted here first. The prepared text is the input
// with blank element content rewritten: unchanged runs are copied whole when a rewrite or the
// end comes, not markup by markup.
class CXmlScanner {
 public:
  CXmlScanner(const char* data, std::size_t size, const XmlParseOptions& options, std::string& out)
      : m_data(data), m_size(size), m_options(options), m_out(out) {}

  bool Run() {
    m_out.clear();
    m_out.reserve(m_size + kXmlPadding);
    while (m_pos < m_size) {
      if (m_data[m_pos] != '<') {
        if (!Text()) return false;
      } else if (!Markup()) {
        return false;
      }
    }
    if (!m_open.empty()) return false;
    CopyUnchanged(m_size);
    m_out.append(kXmlPadding, '\0');
    return true;
  }

 private:
  static bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  static bool IsAsciiAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
  // TinyXML: a name starts with a letter, '_' or any byte of a multi-byte character.
  static bool IsNameStart(unsigned char c) { return IsAsciiAlpha(c) || c == '_' || c >= 127; }
  static bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  }

  bool StartsWith(const char* text) const {
    const std::size_t length = std::strlen(text);
    return m_size - m_pos >= length && std::memcmp(m_data + m_pos, text, length) == 0;
  }

  // "<?xml" in any case, as TinyXML tells a declaration.
  bool StartsWithDeclaration() const {
    static const char kOpen[] = "<?xml";
    if (m_size - m_pos < sizeof(kOpen) - 1) return false;
    for (std::size_t i = 0; i + 1 < sizeof(kOpen); ++i) {
      if ((m_data[m_pos + i] | (i >= 2 ? 0x20 : 0)) != kOpen[i]) return false;
    }
    return true;
  }

  // Writes the input from the end of the last write up to end as it is.
  void CopyUnchanged(std::size_t end) {
    m_out.append(m_data + m_copied, end - m_copied);
    m_copied = end;
  }

  // Steps through the end of the first terminator after the current position.
  bool StepThrough(const char* terminator) {
    const std::size_t length = std::strlen(terminator);
    for (std::size_t at = m_pos; at + length <= m_size; ++at) {
      if (std::memcmp(m_data + at, terminator, length) == 0) {
        m_pos = at + length;
        return true;
      }
    }
    return false;
  }

  void SkipSpace() {
    while (m_pos < m_size && IsSpace(static_cast<unsigned char>(m_data[m_pos]))) ++m_pos;
  }

  std::size_t NameEnd(std::size_t at) const {
    if (at >= m_size || !IsNameStart(static_cast<unsigned char>(m_data[at]))) return at;
    while (at < m_size && IsNameChar(static_cast<unsigned char>(m_data[at]))) ++at;
    return at;
  }

  // Text runs to the next '<'. With keepWhitespace, a run that is an element's whole content
  // and blank once its character references are read goes out as CDATA, which TinyXML keeps.
  bool Text() {
    const void* open = std::memchr(m_data + m_pos, '<', m_size - m_pos);
    const std::size_t end = open != nullptr ? static_cast<const char*>(open) - m_data : m_size;
    std::string blank;
    if (m_options.keepWhitespace && m_afterStartTag && end + 1 < m_size && m_data[end + 1] == '/' &&
        DecodeBlank(m_pos, end, blank)) {
      CopyUnchanged(m_pos);
      m_out += "<![CDATA[";
      m_out += blank;
      m_out += "]]>";
      m_copied = end;
    }
    m_pos = end;
    m_afterStartTag = false;
    return true;
  }

  // True when [from, to) holds only blanks and character references to blanks; writes them.
  bool DecodeBlank(std::size_t from, std::size_t to, std::string& blank) const {
    for (std::size_t at = from; at < to;) {
      const unsigned char c = static_cast<unsigned char>(m_data[at]);
      if (IsSpace(c)) {
        blank += static_cast<char>(c);
        ++at;
        continue;
      }
      if (c != '&' || at + 2 >= to || m_data[at + 1] != '#') return false;
      std::size_t digit = at + 2;
      const bool hex = m_data[digit] == 'x';
      if (hex) ++digit;
      unsigned value = 0;
      std::size_t digits = 0;
      for (; digit < to && m_data[digit] != ';' && digits < 8; ++digit, ++digits) {
        const char d = m_data[digit];
        if (d >= '0' && d <= '9') {
          value = value * (hex ? 16 : 10) + static_cast<unsigned>(d - '0');
        } else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') {
          value = value * 16 + static_cast<unsigned>((d | 0x20) - 'a' + 10);
        } else {
          return false;
        }
      }
      if (digits == 0 || digit >= to || m_data[digit] != ';' || value > 0x7F ||
          !IsSpace(static_cast<unsigned char>(value))) {
        return false;
      }
      blank += static_cast<char>(value);
      at = digit + 1;
    }
    return from < to;
  }

  // By the byte after '<': only '!' can open a comment or CDATA, '/' an end tag and '?' a
  // declaration, none of which starts a name.
  bool Markup() {
    m_afterStartTag = false;
    const char next = m_pos + 1 < m_size ? m_data[m_pos + 1] : '\0';
    if (next == '!') {
      if (StartsWith("<!--")) return StepThrough("-->");
      if (StartsWith("<![CDATA[")) return StepThrough("]]>");
    } else if (next == '/') {
      return EndTag();
    } else if (next == '?') {
      if (StartsWithDeclaration()) return Declaration();
    } else if (IsNameStart(static_cast<unsigned char>(next))) {
      return StartTag();
    }
    return StepThrough(">");  // anything else TinyXML keeps unparsed up to the next '>'
  }

  // The declaration ends at the first '>'; quotes before it must close before it, or TinyXML
  // would read on past it inside an attribute value.
  bool Declaration() {
    char quote = 0;
    for (std::size_t at = m_pos + 5; at < m_size; ++at) {
      const char c = m_data[at];
      if (quote != 0) {
        if (c == quote) quote = 0;
        if (c == '>' || c == '<') return false;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        m_pos = at + 1;
        return true;
      }
    }
    return false;
  }

  bool StartTag() {
    const std::size_t nameEnd = NameEnd(m_pos + 1);
    const Name name{m_pos + 1, nameEnd - m_pos - 1};
    m_pos = nameEnd;
    for (;;) {
      SkipSpace();
      if (m_pos >= m_size) return false;
      const char c = m_data[m_pos];
      if (c == '/') {
        if (m_pos + 1 >= m_size || m_data[m_pos + 1] != '>') return false;
        m_pos += 2;
        return true;
      }
      if (c == '>') {
        ++m_pos;
        m_open.push_back(name);
        m_afterStartTag = true;
        return static_cast<int>(m_open.size()) <= kMaxXmlDepth;
      }
      if (!Attribute()) return false;
    }
  }

  bool Attribute() {
    const std::size_t nameEnd = NameEnd(m_pos);
    if (nameEnd == m_pos) return false;
    m_pos = nameEnd;
    SkipSpace();
    if (m_pos >= m_size || m_data[m_pos] != '=') return false;
    ++m_pos;
    SkipSpace();
    if (m_pos >= m_size) return false;
    const char quote = m_data[m_pos];
    if (quote == '"' || quote == '\'') {
      const void* close = std::memchr(m_data + m_pos + 1, quote, m_size - m_pos - 1);
      if (close == nullptr) return false;
      m_pos = static_cast<const char*>(close) - m_data + 1;
      return true;
    }
    while (m_pos < m_size) {
      const char c = m_data[m_pos];
      if (IsSpace(static_cast<unsigned char>(c)) || c == '/' || c == '>') break;
      if (c == '"' || c == '\'' || c == '<') return false;
      ++m_pos;
    }
    return true;
  }

  bool EndTag() {
    const std::size_t nameEnd = NameEnd(m_pos + 2);
    if (m_open.empty() || m_open.back().length != nameEnd - m_pos - 2 ||
        std::memcmp(m_data + m_open.back().start, m_data + m_pos + 2, m_open.back().length) != 0) {
      return false;
    }
    m_pos = nameEnd;
    SkipSpace();
    if (m_pos >= m_size || m_data[m_pos] != '>') return false;
    ++m_pos;
    m_open.pop_back();
    return true;
  }

  // An element's name where it stands in the input.
  struct Name {
    std::size_t start;
    std::size_t length;
  };

  const char* m_data;
  std::size_t m_size;
  const XmlParseOptions& m_options;
  std::string& m_out;
  std::size_t m_pos = 0;
  std::size_t m_copied = 0;  // the input before this is written to m_out
  std::vector<Name> m_open;  // names of the elements open at m_pos
  bool m_afterStartTag = false;
};

// TinyXML's whitespace switch is a static of the library copy inside this module.
class CWhitespaceScope {
 public:
  explicit CWhitespaceScope(bool keep) : m_previous(TiXmlBase::IsWhiteSpaceCondensed()) {
    TiXmlBase::SetCondenseWhiteSpace(!keep && m_previous);
  }
  ~CWhitespaceScope() { TiXmlBase::SetCondenseWhiteSpace(m_previous); }
  CWhitespaceScope(const CWhitespaceScope&) = delete;
  CWhitespaceScope& operator=(const CWhitespaceScope&) = delete;

 private:
  bool m_previous;
};

}  // namespace

bool PrepareXmlText(const char* data, std::size_t size, const XmlParseOptions& options,
                    std::string& out) {
  if (data == nullptr && size != 0) return false;
  const void* nul = size != 0 ? std::memchr(data, 0, size) : nullptr;
  if (nul != nullptr) size = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
  return CXmlScanner(data, size, options, out).Run();
}

bool ParseXmlBytes(TiXmlDocument& document, const char* data, std::size_t size,
                   const XmlParseOptions& options) {
  document.Clear();
  document.ClearError();
  std::string text;
  if (size == 0 || !PrepareXmlText(data, size, options, text)) {
    document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr,
                      TIXML_ENCODING_UNKNOWN);
    return false;
  }
  CWhitespaceScope whitespace(options.keepWhitespace);
  if (!Utility::ParseXmlDocument(document, text.data(), text.size() - kXmlPadding,
                                 TIXML_ENCODING_UTF8)) {
    document.Clear();
    return false;
  }
  return true;
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
