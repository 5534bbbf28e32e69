// The bad-word service as the configuration feeds it: the word table and the
// range table (JSON texts; the input's parts before its first and second
// line "---"), then a text to filter (the rest). The words go into the
// service's filter and into the trie filter too; once a text is filtered,
// no bad word is left in it (unless a word holds the mask itself).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.h"
#include "fuzz_target.h"
#include "util/strings.h"
#include "util/wordfilter/bad_word_filter_manager.h"
#include "util/wordfilter/trie_filter.h"
#include "util/wordfilter/word_helper.h"

namespace {

std::vector<std::string> Parts(std::string_view input) {
  std::vector<std::string> parts;
  for (int i = 0; i < 2; ++i) {
    const std::size_t cut = input.find("\n---\n");
    if (cut == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, cut));
    input.remove_prefix(cut + 5);
  }
  parts.emplace_back(input);
  return parts;
}

// Whether a word, folded as the filter compares, holds the mask.
bool HoldsMask(std::u16string_view word, char16_t mask) {
  for (char16_t c : word)
    if (util::WordHelper::ToSenseWord(c) == mask) return true;
  return false;
}

}  // namespace

ZQ_FUZZ_TARGET(word_filter) {
  static const bool dataFolder = [] {
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
    return true;
  }();
  (void)dataFolder;
  const std::vector<std::string> parts = Parts(zq_fuzz::AsText(data, size));
  const std::string words = parts.size() > 1 ? parts[0] : R"({"string": ["bad", "坏蛋", "ＸＸ", "😀x"]})";
  const std::string ranges = parts.size() > 2 ? parts[1] : R"([{"from": "0x20", "to": "0x7e"}, {"from": "4e00", "to": "9fa5"}])";
  const std::string& text = parts.back();
  util::BadWordFilterManager::SetTableSource([&](const std::string& name) -> std::optional<std::string> {
    if (name == util::BadWordFilterManager::badWordsPath) return words;
    if (name == util::BadWordFilterManager::codeRangesPath) return ranges;
    return std::nullopt;
  });
  util::BadWordFilterManager& service = util::BadWordFilterManager::Instance();
  (void)service.Initialize();
  (void)service.HasNontext(text);
  const bool found = service.HasFilterWord(text);
  const std::string filtered = service.Filter(text, "*");
  zq_fuzz::Expect(found || filtered == text, "a text without bad words is left as it is");
  const util::FastFilter* filter = service.filter();
  zq_fuzz::Expect(filter != nullptr, "the service has a filter once initialised");
  // A bad word left after filtering is one made with the mask (a word of
  // the table that holds it, met where other characters were masked).
  for (const std::u16string& left : filter->FindAll(util::ToUtf16(filtered)))
    zq_fuzz::Expect(HoldsMask(left, u'*'), "no bad word is left after filtering");

  // The trie filter over the words the service found in the text: its mask
  // leaves none of them either, and keeps the text's length.
  const std::u16string in = util::ToUtf16(text);
  util::TrieFilter trie;
  for (const std::u16string& w : filter->FindAll(in)) trie.AddKey(w);
  const std::u16string masked = trie.Replace(in, u'*');
  zq_fuzz::Expect(masked.size() == in.size(), "masking keeps the text's length");
  for (const std::u16string& left : trie.FindAll(masked))
    zq_fuzz::Expect(left.find(u'*') != std::u16string::npos, "the trie's mask leaves no word");
  std::u16string inPlace = in;
  filter->ReplaceInPlace(inPlace, u'*');
  zq_fuzz::Expect(inPlace == filter->Replace(in, u'*'), "masking in place masks the same");
  service.Release();
  return 0;
}
