/*
 * Reads the forbidden words and the allowed code ranges as JSON through an installed callback and
 * answers text queries against them. ReadRows brings either table layout to one list of rows, from
 * which the two loaders fill a FastFilter and a range list; a bad row is caught and logged inside
 * its own loop step, so the next one still loads. The queries convert UTF-8 to UTF-16 first,
 * because the filter's positions and lengths count 16-bit units. SetTableSource has to run before
 * Initialize, or neither table can be read.
 */
#include "util/wordfilter/bad_word_filter_manager.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/json_nesting.h"
#include "util/strings.h"

namespace util {

namespace {

// A function-local static is built on first use, so a source can be set whatever the order of
// static initialization. Release leaves it in place, and a later Initialize can read again.
BadWordFilterManager::TableSource& Source() {
  static BadWordFilterManager::TableSource s;
  return s;
}

// How deep a table may nest; real rows are two levels deep.
constexpr int kMaxTableDepth = 256;

void LogError(const std::string& text) { engine::Debug::LogError("[BadWordFilterManager]" + text); }

// The rows of a table, given as a list of rows or as an object of columns
// ({"id":[1,2],"string":["a","b"]}); nothing (after logging why) when the
// table cannot be read.
std::optional<nlohmann::json> ReadRows(const std::string& name) {
  try {
    if (!Source()) throw std::runtime_error("no table source for " + name);
    auto text = Source()(name);
    if (!text) throw std::runtime_error("table not found: " + name);
    // The tables come with the update, and their rows are copied and
    // printed for messages: a table nested past the limit is refused.
    bool tooDeep = false;
    nlohmann::json doc = util::ParseNestedWithin(*text, kMaxTableDepth, tooDeep, true);  // throws on broken JSON
    if (tooDeep)
      throw std::runtime_error("table nests deeper than " + std::to_string(kMaxTableDepth) + " levels: " + name);
    if (doc.is_array()) return doc;
    if (!doc.is_object()) throw std::runtime_error("table is neither rows nor columns: " + name);
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& [col, values] : doc.items()) {
      if (!values.is_array()) throw std::runtime_error("column " + col + " is not a list: " + name);
      // Entry i of a column goes to row i: {"from":["30"],"to":["39"]} becomes
      // [{"from":"30","to":"39"}]. A shorter column leaves its field out of the later rows: a
      // missing word rejects the row, a missing bound reads as 0.
      for (std::size_t i = 0; i < values.size(); ++i) {
        while (rows.size() <= i) rows.push_back(nlohmann::json::object());
        rows[i][col] = values[i];
      }
    }
    return rows;
  } catch (const std::exception& e) {
    LogError(e.what());
    return std::nullopt;
  }
}

// A bound of an allowed range: hexadecimal text (0-9, a-f, A-F) with an
// optional 0x prefix, fitting in 32 bits; a missing bound reads as 0.
std::uint32_t HexBound(const nlohmann::json& row, const char* field) {
  if (!row.contains(field)) return 0;
  const nlohmann::json& v = row[field];
  // A value that is not a string is dumped only for the error message; ok starts false for it, so
  // even a plain JSON number is refused.
  const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
  std::string_view digits = text;
  // The size test keeps a bare "0x" whole, so it fails at the x instead of passing as an empty
  // number.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  std::uint64_t value = 0;
  bool ok = v.is_string() && !digits.empty();
  for (char c : digits) {
    if (!ok) break;
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    ok = d >= 0;
    value = value * 16 + static_cast<std::uint64_t>(d < 0 ? 0 : d);
    // Checking after each digit keeps value below 2^32 before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is; "100000000" fails at its ninth digit.
    ok = ok && value <= 0xFFFFFFFFull;
  }
  if (!ok) throw std::runtime_error(std::string("code range \"") + field + "\" is not hexadecimal: " + text);
  return static_cast<std::uint32_t>(value);
}

// Each UTF-16 unit of a text with the code point it belongs to (a
// surrogate pair is one character of the text).
std::size_t PointLength(std::u16string_view s, std::size_t i) {
  // A lone surrogate counts as one unit, and the bound is tested before the second unit is read.
  return s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF ? 2 : 1;
}

}  // namespace

BadWordFilterManager& BadWordFilterManager::Instance() {
  static BadWordFilterManager m;
  return m;
}

void BadWordFilterManager::SetTableSource(TableSource source) { Source() = std::move(source); }
bool BadWordFilterManager::HasTableSource() { return static_cast<bool>(Source()); }

bool BadWordFilterManager::Initialize() {
  // A repeated call destroys the previous filter here, so a pointer taken earlier from filter() no
  // longer holds.
  filter_ = std::make_unique<FastFilter>();
  const bool words = LoadBadWords();
  const bool ranges = LoadCodeRanges();
  return words && ranges;
}

bool BadWordFilterManager::LoadBadWords() {
  const std::optional<nlohmann::json> rows = ReadRows(badWordsPath);
  if (!rows) return false;
  bool whole = true;
  for (const auto& row : *rows) {
    try {
      // The contains test must come first: operator[] on a const JSON object requires the key to
      // exist.
      if (!row.is_object() || !row.contains("string") || !row["string"].is_string())
        throw std::runtime_error("bad word row without \"string\": " + row.dump());
      const std::string& text = row["string"].get_ref<const std::string&>();
      const std::u16string word = ToUtf16(text);
      // The length counts UTF-16 units, so a character outside the basic plane takes two of the
      // sixteen.
      if (word.empty() || word.size() > static_cast<std::size_t>(FastFilter::kMaxWordLength))
        throw std::runtime_error("bad word of " + std::to_string(word.size()) + " characters (1 to " +
                                 std::to_string(FastFilter::kMaxWordLength) + " allowed): " + text);
      filter_->AddKey(word);
    } catch (const std::exception& e) {
      LogError(std::string(e.what()) + "; the row is left out");
      whole = false;
    }
  }
  return whole;
}

bool BadWordFilterManager::LoadCodeRanges() {
  // Cleared before the read, so a table that fails leaves no ranges, and HasNontext is then true
  // for every non-empty text.
  codeRanges_.clear();
  const std::optional<nlohmann::json> rows = ReadRows(codeRangesPath);
  if (!rows) return false;
  bool whole = true;
  for (const auto& row : *rows) {
    try {
      if (!row.is_object()) throw std::runtime_error("range row is not an object: " + row.dump());
      std::uint32_t from = HexBound(row, "from"), to = HexBound(row, "to");
      // Reversed bounds are accepted. A row with only "from":"41" has 0 as its other bound and
      // becomes the range 0 to 0x41.
      if (from > to) std::swap(from, to);
      codeRanges_.push_back({from, to});
    } catch (const std::exception& e) {
      LogError(std::string(e.what()) + "; the row is left out");
      whole = false;
    }
  }
  return whole;
}

void BadWordFilterManager::Release() { filter_.reset(); }

std::string BadWordFilterManager::Filter(const std::string& text, const std::string& replacement) const {
  if (!filter_) return text;
  const std::u16string in = ToUtf16(text);
  std::u16string out;
  std::size_t copied = 0;
  const std::u16string mask = ToUtf16(replacement);
  filter_->Scan(in, [&](int at, int n) {
    // Copies the untouched stretch since the last match. With "ab" forbidden and "*" as
    // replacement, "xaby" gives "x", then "**", then the tail "y" after the scan.
    out.append(in, copied, at - copied);
    // Steps by code point, so a surrogate pair gets one replacement, not two.
    for (std::size_t k = at; k < static_cast<std::size_t>(at + n); k += PointLength(in, k)) out += mask;
    copied = at + n;
    return true;
  });
  // After any match copied is above zero, even if an empty replacement left out empty. Without a
  // match the original bytes go back, not a round trip that would turn broken UTF-8 into U+FFFD.
  if (copied == 0 && out.empty()) return text;
  out.append(in, copied, std::u16string::npos);
  return ToUtf8(out);
}

bool BadWordFilterManager::HasFilterWord(const std::string& text) const {
  return filter_ && filter_->HasBadWord(ToUtf16(text));
}

bool BadWordFilterManager::HasNontext(const std::string& text) const {
  const std::u16string in = ToUtf16(text);
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t n = PointLength(in, i);
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const std::uint32_t c = n == 2 ? 0x10000u + ((in[i] - 0xD800u) << 10) + (in[i + 1] - 0xDC00u) : in[i];
    i += n;
    bool inside = false;
    for (const auto& r : codeRanges_)
      if (c >= r.from && c <= r.to) {
        inside = true;
        break;
      }
    if (!inside) return true;
  }
  return false;
}

namespace {
// The filter and the ranges of the last start.
[[maybe_unused]] const engine::ResetRegistration kReset{"util::BadWordFilterManager", engine::reset_rank::kUtil, [] {
  BadWordFilterManager::Instance().Release();
}};
}  // namespace

}  // namespace util
