#pragma once
// The client's bad-word service: the forbidden words and the allowed
// character ranges of the configuration tables, asked by the game manager
// at start-up and by the scripts' text helpers. Texts are UTF-8.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/wordfilter/fast_filter.h"

namespace util {

// Initialize reads two tables through a table source that the asset layer
// sets at start-up (the resource manager's configuration read):
// "normal/BadWords", whose column "string" holds one forbidden word a row,
// and "normal/CodeRanges", whose columns "from" and "to" hold the first and
// last allowed character code as hexadecimal text (an optional 0x prefix; a
// missing one reads as 0). A table is a JSON object of equally long columns
// or a list of row objects. Words are found by a FastFilter, which folds
// case, width, decorated digits and traditional characters.
class BadWordFilterManager {
 public:
  using TableSource = std::function<std::optional<std::string>(const std::string& name)>;

  // An allowed range of character codes, both ends included.
  struct CodeRange {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
  };

  static constexpr const char* badWordsPath = "normal/BadWords";
  static constexpr const char* codeRangesPath = "normal/CodeRanges";

  static BadWordFilterManager& Instance();
  static void SetTableSource(TableSource source);
  // Whether a table source is set (before start-up wiring there is none).
  static bool HasTableSource();

  // Builds a new filter from the word table and a new range list from the
  // range table. A table that cannot be read, or a row that does not hold a
  // word of 1 to 16 characters or a hexadecimal 32-bit bound, is logged as
  // an error naming it and left out; every other row still loads, and the
  // range table loads whatever happened to the words. True when nothing
  // was left out.
  bool Initialize();
  // Drops the filter (the queries then find nothing); the ranges stay.
  void Release();
  bool IsInitialized() const { return filter_ != nullptr; }

  // The text with every character of every bad word replaced by the
  // replacement; the text itself when none is found.
  std::string Filter(const std::string& text, const std::string& replacement) const;
  bool HasFilterWord(const std::string& text) const;
  // True when a character (code point) lies in no allowed range; false for "".
  bool HasNontext(const std::string& text) const;

  const FastFilter* filter() const { return filter_.get(); }
  const std::vector<CodeRange>& codeRanges() const { return codeRanges_; }

 private:
  bool LoadBadWords();
  bool LoadCodeRanges();

  std::unique_ptr<FastFilter> filter_;
  std::vector<CodeRange> codeRanges_;
};

}  // namespace util
