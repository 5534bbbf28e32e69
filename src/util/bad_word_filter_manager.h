#pragma once
// The bad-word filter: words from the table "normal/BadWords" and the
// allowed code-point ranges from "normal/CodeRanges", both read through a
// table source that the asset layer sets at start-up (the resource
// manager's configuration read). A table is a JSON list of row objects or an
// object of equally long columns; a bad-word row gives its word under "word"
// (else its first text value); a range row gives "start" and "end" code
// points (inclusive; "min"/"max" also read).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace util {

class BadWordFilterManager {
 public:
  using TableSource = std::function<std::optional<std::string>(const std::string& name)>;

  static BadWordFilterManager& Instance();
  static void SetTableSource(TableSource source);
  // Whether a table source is set (before start-up wiring there is none).
  static bool HasTableSource();

  // Builds a new filter from the two tables; false, after logging the
  // error's message, when a table is missing or malformed.
  bool Initialize();
  // Drops the filter; the queries then find nothing.
  void Release();
  bool IsInitialized() const { return filter_ != nullptr; }

  // The text with every bad word replaced by the replacement, once per
  // character of the word.
  std::string Filter(const std::string& text, const std::string& replacement) const;
  bool HasFilterWord(const std::string& text) const;
  // True when a character lies outside every allowed range; false for "".
  bool HasNontext(const std::string& text) const;

 private:
  struct Filter_ {
    std::vector<std::u32string> words;  // longest first
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  std::unique_ptr<Filter_> filter_;
};

}  // namespace util
