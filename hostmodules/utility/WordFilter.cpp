/*
 * Builds and applies the sensitive-word filter. ParseWordList turns a UTF-8 XML document into
 * words, and CWordTrie stores them case-folded in a node vector whose sorted child lists are
 * binary-searched. CSensitiveWordsFilter swaps in a new trie under its lock and masks matches in
 * the caller's text. LoadWordList reads, parses and then calls SetWords, so a failed read or parse
 * leaves the current list in use.
 */
#include "hostmodules/utility/WordFilter.h"

#include "hostmodules/utility/ModuleText.h"

#include <windows.h>

#include <tinyxml.h>

#include "utility/XmlConfig.h"

#include <algorithm>
#include <cstring>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {
namespace {

constexpr char kRootElement[] = "SensitiveWords";
constexpr char kWordElement[] = "Word";

// Case folding for matching: simple one-to-one lower-casing, so positions in the text and in
// the folded text stay the same.
wchar_t Fold(wchar_t c) {
  // ASCII is folded here without a system call; other characters go through CharLowerBuffW.
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  wchar_t folded = c;
  CharLowerBuffW(&folded, 1);
  return folded;
}

}  // namespace

bool ParseWordList(const char* bytes, std::size_t size, std::vector<std::wstring>& words) {
  words.clear();
  if (bytes == nullptr || size == 0 || size > kMaxWordListBytes) return false;
  // TinyXML reads to a NUL: an inner NUL would silently cut the document.
  if (std::memchr(bytes, 0, size) != nullptr) return false;
  TiXmlDocument document;
  const bool parsed = Client::Utility::ParseXmlDocument(document, bytes, size, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = parsed ? document.RootElement() : nullptr;
  if (root == nullptr || root->ValueStr() != kRootElement) return false;

  for (const TiXmlElement* item = root->FirstChildElement(kWordElement); item != nullptr;
       item = item->NextSiblingElement(kWordElement)) {
    const char* value = item->GetText();
    std::wstring word;
    if (value == nullptr || !Utf8ToWide(value, std::strlen(value), word)) continue;
    if (word.empty() || word.size() > kMaxWordLength) continue;
    // Reaching the cap before adding means the document has more than kMaxWordCount usable words,
    // so the whole list is refused rather than truncated.
    if (words.size() == kMaxWordCount) {
      words.clear();
      return false;
    }
    words.push_back(std::move(word));
  }
  return true;
}

// Node 0 is the root; an empty trie has only this node.
CWordTrie::CWordTrie() : m_nodes(1) {}

std::size_t CWordTrie::Child(std::size_t node, wchar_t c) const {
  const auto& children = m_nodes[node].children;
  // The pair (c, 0) sorts before any (c, n) with n of 1 or more, so lower_bound lands on the entry
  // for c when one exists.
  auto found =
      std::lower_bound(children.begin(), children.end(), std::make_pair(c, std::size_t(0)));
  return (found != children.end() && found->first == c) ? found->second : 0;
}

void CWordTrie::Add(const std::wstring& word) {
  if (word.empty()) return;
  std::size_t node = 0;
  for (wchar_t raw : word) {
    const wchar_t c = Fold(raw);
    std::size_t next = Child(node, c);
    if (next == 0) {
      next = m_nodes.size();
      // The children reference is taken only after emplace_back, because growing m_nodes can move
      // every node.
      m_nodes.emplace_back();
      auto& children = m_nodes[node].children;
      children.insert(
          std::lower_bound(children.begin(), children.end(), std::make_pair(c, std::size_t(0))),
          std::make_pair(c, next));
    }
    node = next;
  }
  m_nodes[node].isWordEnd = true;
}

std::size_t CWordTrie::LongestMatch(const wchar_t* text, std::size_t start) const {
  std::size_t node = 0, longest = 0;
  // The walk stops at the NUL or at the first character with no child. With the words ab and abcd,
  // the text abcx reaches a word end at b (longest 2), passes c, stops at x and gives 2.
  for (std::size_t i = start; text[i] != L'\0'; ++i) {
    node = Child(node, Fold(text[i]));
    if (node == 0) break;
    if (m_nodes[node].isWordEnd) longest = i - start + 1;
  }
  return longest;
}

bool CSensitiveWordsFilter::LoadWordList(const wchar_t* path) {
  if (path == nullptr) return false;
  std::string bytes;
  std::vector<std::wstring> words;
  if (!ReadSmallFile(path, kMaxWordListBytes, bytes) ||
      !ParseWordList(bytes.data(), bytes.size(), words))
    return false;
  SetWords(words);
  return true;
}

void CSensitiveWordsFilter::SetWords(const std::vector<std::wstring>& words) {
  // The trie is built before locking, so Filter callers wait only for the move.
  CWordTrie trie;
  for (const std::wstring& word : words) trie.Add(word);
  std::lock_guard<std::mutex> hold(m_lock);
  m_words = std::move(trie);
}

bool CSensitiveWordsFilter::Filter(wchar_t* text) {
  if (text == nullptr) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_words.IsEmpty()) return false;
  bool replaced = false;
  // Matched characters are skipped, not rescanned. With the words ab and bc, the text abc becomes
  // **c.
  for (std::size_t i = 0; text[i] != L'\0';) {
    const std::size_t length = m_words.LongestMatch(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    std::fill(text + i, text + i + length, kMaskCharacter);
    i += length;
    replaced = true;
  }
  return replaced;
}

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
