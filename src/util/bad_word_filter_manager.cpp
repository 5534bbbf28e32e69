#include "util/bad_word_filter_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utf8.h>

#include "engine/core/debug.h"

namespace util {

namespace {

constexpr std::size_t kMaxWordLength = 16;  // characters

BadWordFilterManager::TableSource& Source() {
  static BadWordFilterManager::TableSource s;
  return s;
}

std::u32string Decode(const std::string& s) {
  std::u32string out;
  // Broken UTF-8 is read with replacement characters, never thrown on.
  std::string fixed = utf8::replace_invalid(s);
  utf8::utf8to32(fixed.begin(), fixed.end(), std::back_inserter(out));
  return out;
}

std::string Encode(const std::u32string& s) {
  std::string out;
  utf8::utf32to8(s.begin(), s.end(), std::back_inserter(out));
  return out;
}

nlohmann::json ReadRows(const std::string& name) {
  if (!Source()) throw std::runtime_error("no table source for " + name);
  auto text = Source()(name);
  if (!text) throw std::runtime_error("table not found: " + name);
  nlohmann::json doc = nlohmann::json::parse(*text);  // throws on broken JSON
  if (doc.is_array()) return doc;
  // A table stored by columns: {"id":[1,2],"word":["a","b"]}.
  if (!doc.is_object()) throw std::runtime_error("table is neither rows nor columns: " + name);
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& [col, values] : doc.items()) {
    if (!values.is_array()) throw std::runtime_error("column " + col + " is not a list: " + name);
    for (std::size_t i = 0; i < values.size(); ++i) {
      while (rows.size() <= i) rows.push_back(nlohmann::json::object());
      rows[i][col] = values[i];
    }
  }
  return rows;
}

// A bound of an allowed range: hexadecimal text (0-9, a-f, A-F) with an
// optional 0x prefix, fitting in 32 bits; a missing bound reads as 0.
char32_t HexBound(const nlohmann::json& row, const char* field) {
  if (!row.contains(field)) return 0;
  const nlohmann::json& v = row[field];
  const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  std::uint64_t value = 0;
  bool ok = v.is_string() && !digits.empty();
  for (char c : digits) {
    if (!ok) break;
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    ok = d >= 0;
    value = value * 16 + static_cast<std::uint64_t>(d < 0 ? 0 : d);
    ok = ok && value <= 0xFFFFFFFFull;
  }
  if (!ok) throw std::runtime_error(std::string("code range \"") + field + "\" is not hexadecimal: " + text);
  return static_cast<char32_t>(value);
}

}  // namespace

BadWordFilterManager& BadWordFilterManager::Instance() {
  static BadWordFilterManager m;
  return m;
}

void BadWordFilterManager::SetTableSource(TableSource source) { Source() = std::move(source); }
bool BadWordFilterManager::HasTableSource() { return static_cast<bool>(Source()); }

bool BadWordFilterManager::Initialize() {
  try {
    auto f = std::make_unique<Filter_>();
    for (const auto& row : ReadRows("normal/BadWords")) {
      if (!row.is_object() || !row.contains("string") || !row["string"].is_string())
        throw std::runtime_error("bad word row without \"string\": " + row.dump());
      std::u32string word = Decode(row["string"].get<std::string>());
      if (word.empty() || word.size() > kMaxWordLength)
        throw std::runtime_error("bad word of " + std::to_string(word.size()) + " characters (1 to " +
                                 std::to_string(kMaxWordLength) + " allowed): " + row["string"].get<std::string>());
      f->words.push_back(std::move(word));
    }
    std::sort(f->words.begin(), f->words.end(),
              [](const std::u32string& a, const std::u32string& b) { return a.size() > b.size(); });
    for (const auto& row : ReadRows("normal/CodeRanges")) {
      if (!row.is_object()) throw std::runtime_error("range row is not an object");
      char32_t lo = HexBound(row, "from"), hi = HexBound(row, "to");
      if (lo > hi) std::swap(lo, hi);
      f->ranges.emplace_back(lo, hi);
    }
    filter_ = std::move(f);
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return false;
  }
}

void BadWordFilterManager::Release() { filter_.reset(); }

std::string BadWordFilterManager::Filter(const std::string& text, const std::string& replacement) const {
  if (!filter_ || filter_->words.empty()) return text;
  std::u32string in = Decode(text), rep = Decode(replacement), out;
  for (std::size_t i = 0; i < in.size();) {
    std::size_t hit = 0;
    for (const auto& w : filter_->words)
      if (!w.empty() && in.compare(i, w.size(), w) == 0) {
        hit = w.size();
        break;
      }
    if (hit) {
      for (std::size_t k = 0; k < hit; ++k) out += rep;
      i += hit;
    } else {
      out += in[i++];
    }
  }
  return Encode(out);
}

bool BadWordFilterManager::HasFilterWord(const std::string& text) const {
  if (!filter_) return false;
  std::u32string in = Decode(text);
  for (const auto& w : filter_->words)
    if (!w.empty() && in.find(w) != std::u32string::npos) return true;
  return false;
}

bool BadWordFilterManager::HasNontext(const std::string& text) const {
  if (text.empty() || !filter_) return false;
  for (char32_t c : Decode(text)) {
    bool inside = false;
    for (const auto& [lo, hi] : filter_->ranges)
      if (c >= lo && c <= hi) {
        inside = true;
        break;
      }
    if (!inside) return true;
  }
  return false;
}

}  // namespace util
