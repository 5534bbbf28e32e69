/*
 * Stores the words as paths of folded characters from the filter itself, which is the root node,
 * and marks the node where a word ends. The searches try each start position in the text and let
 * Walk follow the path from there, folding each character as AddKey did. What they do at a match
 * is decided by the callback they pass to Walk.
 */
#include "util/wordfilter/trie_filter.h"

#include <vector>

#include "util/wordfilter/word_helper.h"

namespace util {

TrieNode::~TrieNode() {
  std::vector<std::unique_ptr<TrieNode>> pending;
  for (auto& [c, child] : m_values) pending.push_back(std::move(child));
  m_values.clear();
  while (!pending.empty()) {
    std::unique_ptr<TrieNode> node = std::move(pending.back());
    pending.pop_back();
    // The children move to pending before node is destroyed, so its own destructor finds none and
    // the recursion stays shallow.
    for (auto& [c, child] : node->m_values) pending.push_back(std::move(child));
    node->m_values.clear();
  }
}

TrieNode& TrieNode::Add(char16_t c) {
  // The look-up inserts a null pointer for a new character, which the next line fills.
  auto& child = m_values[c];
  if (!child) child = std::make_unique<TrieNode>();
  return *child;
}

const TrieNode* TrieNode::TryGetValue(char16_t c) const {
  const auto it = m_values.find(c);
  return it == m_values.end() ? nullptr : it->second.get();
}

void TrieFilter::AddKey(std::u16string_view key) {
  if (key.empty()) return;
  TrieNode* node = this;
  for (char16_t c : key) node = &node->Add(WordHelper::ToSenseWord(c));
  node->m_end = true;
}

template <class Found>
void TrieFilter::Walk(std::u16string_view text, std::size_t start, Found found) const {
  const TrieNode* node = this;
  for (std::size_t j = start; j < text.size(); ++j) {
    node = node->TryGetValue(WordHelper::ToSenseWord(text[j]));
    if (!node) return;
    if (node->m_end && !found(j)) return;
  }
}

// An empty result can only mean no match, since Walk reports a word after at least one character.
bool TrieFilter::HasBadWord(std::u16string_view text) const { return !FindOne(text).empty(); }

std::u16string TrieFilter::FindOne(std::u16string_view text) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = std::u16string_view::npos;
    Walk(text, i, [&](std::size_t j) {
      end = j;
      // Stops at the shortest word: with keys "ab" and "abc", "xabc" gives "ab".
      return false;
    });
    if (end != std::u16string_view::npos) return std::u16string(text.substr(i, end - i + 1));
  }
  return {};
}

std::vector<std::u16string> TrieFilter::FindAll(std::u16string_view text) const {
  std::vector<std::u16string> words;
  for (std::size_t i = 0; i < text.size(); ++i)
    Walk(text, i, [&](std::size_t j) {
      words.emplace_back(text.substr(i, j - i + 1));
      return true;
    });
  return words;
}

std::u16string TrieFilter::Replace(std::u16string_view text, char16_t mask) const {
  std::u16string out(text);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t last = i;
    bool any = false;
    Walk(text, i, [&](std::size_t j) {
      // A longer match masks on from the end of the shorter one. With keys "ab" and "abcd",
      // "abcde" is masked at 0 to 1, then 1 to 3, and the search resumes at 4.
      for (std::size_t k = last; k <= j; ++k) out[k] = mask;
      last = j;
      any = true;
      return true;
    });
    i = any ? last + 1 : i + 1;
  }
  return out;
}

}  // namespace util
