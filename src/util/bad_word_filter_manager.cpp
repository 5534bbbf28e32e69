#include "util/bad_word_filter_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utf8.h>

#include "engine/debug.h"

namespace util {

namespace {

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

char32_t CodePoint(const nlohmann::json& row, const char* a, const char* b) {
  const nlohmann::json* v = row.contains(a) ? &row[a] : (row.contains(b) ? &row[b] : nullptr);
  if (!v || !v->is_number_integer()) throw std::runtime_error(std::string("range row without ") + a);
  return static_cast<char32_t>(v->get<std::int64_t>());
}

}  // namespace

BadWordFilterManager& BadWordFilterManager::Instance() {
  static BadWordFilterManager m;
  return m;
}

void BadWordFilterManager::SetTableSource(TableSource source) { Source() = std::move(source); }

bool BadWordFilterManager::Initialize() {
  try {
    auto f = std::make_unique<Filter_>();
    for (const auto& row : ReadRows("normal/BadWords")) {
      std::string word;
      if (row.is_string()) {
        word = row.get<std::string>();
      } else if (row.is_object()) {
        if (row.contains("word") && row["word"].is_string()) {
          word = row["word"].get<std::string>();
        } else {
          for (const auto& [k, v] : row.items())  // the first text column
            if (v.is_string()) {
              word = v.get<std::string>();
              break;
            }
        }
      }
      if (!word.empty()) f->words.push_back(Decode(word));
    }
    std::sort(f->words.begin(), f->words.end(),
              [](const std::u32string& a, const std::u32string& b) { return a.size() > b.size(); });
    for (const auto& row : ReadRows("normal/CodeRanges")) {
      if (!row.is_object()) throw std::runtime_error("range row is not an object");
      char32_t lo = CodePoint(row, "start", "min"), hi = CodePoint(row, "end", "max");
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
