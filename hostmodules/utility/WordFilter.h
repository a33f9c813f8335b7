// CSensitiveWordsFilter: the module's ISensitiveWordsFilter. Holds the word list of one
// SensitiveWords.xml (format in README.md) as a character trie and masks every listed word in
// a text in place, character for character with '*', so the text never grows. Matching
// ignores letter case; at each position the longest listed word wins. Safe on any thread
// (one lock). Owned by the module.
#pragma once

#include "utility/UtilityModule.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Ombra {
namespace HostModules {
namespace UtilityModule {

// Limits of the word-list file: larger files, longer words and further words are refused.
constexpr std::size_t kMaxWordListBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxWordLength = 64;  // characters
constexpr std::size_t kMaxWordCount = 100000;
constexpr wchar_t kMaskCharacter = L'*';

// Decodes a word-list document from a byte range. Returns false (words cleared) when the
// bytes are not a well-formed UTF-8 <SensitiveWords> document or hold more than kMaxWordCount
// words. Empty words, and words longer than kMaxWordLength, are skipped.
bool ParseWordList(const char* bytes, std::size_t size, std::vector<std::wstring>& words);

// A set of words searchable in one pass over a text. Not thread-safe by itself.
class CWordTrie {
 public:
  CWordTrie();
  void Add(const std::wstring& word);
  bool IsEmpty() const { return m_nodes.size() == 1; }
  // Length of the longest word that starts at text[start] (0 = none). The text runs to its NUL.
  std::size_t LongestMatch(const wchar_t* text, std::size_t start) const;

 private:
  struct Node {
    std::vector<std::pair<wchar_t, std::size_t>> children;  // sorted by character
    bool isWordEnd = false;
  };
  std::size_t Child(std::size_t node, wchar_t c) const;  // 0 = none (the root is never a child)

  std::vector<Node> m_nodes;
};

class CSensitiveWordsFilter : public Client::Utility::ISensitiveWordsFilter {
 public:
  bool LoadWordList(const wchar_t* path) override;
  bool Filter(wchar_t* text) override;

  // Replaces the list with these words (what LoadWordList does after reading the file).
  void SetWords(const std::vector<std::wstring>& words);

 private:
  std::mutex m_lock;
  CWordTrie m_words;  // Protected by m_lock.
};

}  // namespace UtilityModule
}  // namespace HostModules
}  // namespace Ombra
