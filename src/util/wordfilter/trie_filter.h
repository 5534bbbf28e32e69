#pragma once
// A word filter on a character trie of folded characters (WordHelper::
// ToSenseWord); found words are the text's own characters.
#include <memory>
#include <unordered_map>

#include "util/wordfilter/i_word_filter.h"

namespace util {

class TrieNode {
 public:
  TrieNode() = default;
  TrieNode(const TrieNode&) = delete;
  TrieNode& operator=(const TrieNode&) = delete;
  // Takes the children apart one at a time: a word has no length limit, and
  // a chain as deep as a long word would run the stack out if each node
  // freed its children in turn.
  ~TrieNode();
  // The child for the character, made (empty, not an end) when missing.
  TrieNode& Add(char16_t c);
  // The child for the character, or nullptr.
  const TrieNode* TryGetValue(char16_t c) const;
  bool m_end = false;

 private:
  std::unordered_map<char16_t, std::unique_ptr<TrieNode>> m_values;
};

// FindAll lists every match, nested and overlapping ones too; Replace masks
// the longest word at a start and resumes after it.
class TrieFilter : public TrieNode, public IWordFilter {
 public:
  // An empty key is ignored.
  void AddKey(std::u16string_view key) override;
  bool HasBadWord(std::u16string_view text) const override;
  std::u16string FindOne(std::u16string_view text) const override;
  std::vector<std::u16string> FindAll(std::u16string_view text) const override;
  std::u16string Replace(std::u16string_view text, char16_t mask) const override;

 private:
  // Calls found(end) for each word that starts at `start` and ends at
  // `end` (inclusive), shortest first; found returns false to stop.
  template <class Found>
  void Walk(std::u16string_view text, std::size_t start, Found found) const;
};

}  // namespace util
