#include "config/json_manager.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <utf8.h>

#include "config/json_reader.h"
#include "engine/core/debug.h"
#include "engine/resources/file_read.h"

namespace config {
namespace {

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool AllBlank(std::string_view s) {
  for (char c : s)
    if (!IsJsonBlank(c)) return false;
  return true;
}

std::u16string ReadUtf16(std::string_view b, bool little) {
  std::u16string out;
  out.reserve(b.size() / 2);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
    out.push_back(static_cast<char16_t>(little ? (lo | (hi << 8)) : ((lo << 8) | hi)));
  }
  return out;
}

std::u32string ReadUtf32(std::string_view b, bool little) {
  std::u32string out;
  out.reserve(b.size() / 4);
  for (std::size_t i = 0; i + 3 < b.size(); i += 4) {
    const auto b0 = static_cast<unsigned char>(b[i]), b1 = static_cast<unsigned char>(b[i + 1]),
               b2 = static_cast<unsigned char>(b[i + 2]), b3 = static_cast<unsigned char>(b[i + 3]);
    const char32_t cp = little ? (char32_t(b0) | char32_t(b1) << 8 | char32_t(b2) << 16 | char32_t(b3) << 24)
                               : (char32_t(b3) | char32_t(b2) << 8 | char32_t(b1) << 16 | char32_t(b0) << 24);
    // Invalid code points become U+FFFD rather than failing the decoder.
    out.push_back(cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? char32_t(0xFFFD) : cp);
  }
  return out;
}

// How deep a JSON text may nest. The texts come from the file server and
// from bundles; reading and freeing one does not recurse, but copying one and
// writing it out as text go one call deeper per level, so a notice nested
// 50,000 deep ran the stack out. Real configuration stays far below this.
// The reader refuses a deeper text at its first level past the limit: a
// file of brackets only would otherwise be built whole first, some hundred
// bytes a level.
constexpr int kMaxJsonDepth = 256;

// Parses one JSON value; nullopt when the text holds no value or the null.
// A text nested deeper than kMaxJsonDepth is a format error.
std::optional<Value> ParseOne(std::string_view bytes) {
  std::string storage;
  std::string_view text = JsonManager::Utf8View(bytes, storage);
  if (AllBlank(text)) {
    engine::Debug::LogError(JsonManager::kNullResultMessage);
    return std::nullopt;
  }
  Value v;
  try {
    v = ParseValueWithin(text, kMaxJsonDepth);
  } catch (const nlohmann::json::parse_error&) {
    // The reader takes UTF-8 only. Bytes that are none (a file saved in a
    // legacy code page, a damaged byte) are read as a UTF-8 decoder reads
    // them, each as U+FFFD, so that one stray byte in a text does not cost
    // the whole file; a text that fails for another reason fails as before.
    const auto bad = utf8::find_invalid(text.begin(), text.end());
    if (bad == text.end()) throw;
    engine::Debug::LogWarning("Json: the text holds bytes that are no UTF-8 (the first at byte " +
                              std::to_string(bad - text.begin()) + "); each is read as U+FFFD");
    std::string decoded;
    decoded.reserve(text.size() + 16);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(decoded));
    v = ParseValueWithin(decoded, kMaxJsonDepth);
  }
  if (v.is_null()) {
    engine::Debug::LogError(JsonManager::kNullResultMessage);
    return std::nullopt;
  }
  return v;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "Could not find file '" + path.string() + "'";
    return std::nullopt;
  }
  std::string data;
  switch (engine::ReadFileWithin(path, JsonManager::kMaxFileBytes, data)) {
    case engine::FileReadFault::None:
      return data;
    case engine::FileReadFault::CannotOpen:
      *error = "Could not open file '" + path.string() + "'";
      break;
    case engine::FileReadFault::TooLarge:
      *error = engine::FileTooLargeMessage(path, JsonManager::kMaxFileBytes, "a JSON file");
      break;
    case engine::FileReadFault::ReadError:
      *error = "Could not read file '" + path.string() + "'";
      break;
  }
  return std::nullopt;
}

template <class Fn>
auto DeserializeFileAs(const std::filesystem::path& path, Fn fn) -> decltype(fn(std::string_view())) {
  try {
    std::string error;
    auto bytes = ReadFileBytes(path, &error);
    if (!bytes) throw std::runtime_error(error);
    return fn(*bytes);
  } catch (const std::exception& e) {
    engine::Debug::LogError(path.string());
    LogException(e);
    return std::nullopt;
  }
}

template <class Fn>
auto DeserializeBytesAs(std::string_view bytes, const std::string& source, Fn fn) -> decltype(fn(bytes)) {
  try {
    return fn(bytes);
  } catch (const std::exception& e) {
    engine::Debug::LogError(source);
    LogException(e);
    return std::nullopt;
  }
}

}  // namespace

void LogException(const std::exception& e) {
  const char* kind = "Exception";
  if (dynamic_cast<const nlohmann::json::exception*>(&e)) kind = "JsonException";
  else if (dynamic_cast<const ConfigError*>(&e)) kind = "ConfigError";
  engine::Debug::LogError(std::string(kind) + ": " + e.what());
}

std::string_view JsonManager::Utf8View(std::string_view b, std::string& storage) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 4 && at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
    std::u32string u = ReadUtf32(b.substr(4), true);
    storage.clear();
    utf8::utf32to8(u.begin(), u.end(), std::back_inserter(storage));
    return storage;
  }
  if (b.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
    std::u32string u = ReadUtf32(b.substr(4), false);
    storage.clear();
    utf8::utf32to8(u.begin(), u.end(), std::back_inserter(storage));
    return storage;
  }
  if (b.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    std::u16string u = ReadUtf16(b.substr(2), at(0) == 0xFF);
    storage.clear();
    // Lone surrogates are replaced rather than failing the decoder.
    std::u16string clean;
    clean.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
      const char16_t c = u[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        clean.push_back(c);
        clean.push_back(u[++i]);
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        clean.push_back(u'\uFFFD');
      } else {
        clean.push_back(c);
      }
    }
    utf8::utf16to8(clean.begin(), clean.end(), std::back_inserter(storage));
    return storage;
  }
  if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return b.substr(3);
  return b;
}

Value JsonManager::Deserialize(std::string_view text) {
  auto v = ParseOne(text);
  return v ? std::move(*v) : Value();
}

std::optional<Value> JsonManager::DeserializeObject(std::string_view text) {
  auto v = ParseOne(text);
  if (!v) return std::nullopt;
  if (!v->is_object())
    throw ConfigError(ConfigError::Kind::Type, std::string("Cannot read a JSON ") + KindName(*v) + " as an object");
  return v;
}

std::optional<Value> JsonManager::DeserializeArray(std::string_view text) {
  auto v = ParseOne(text);
  if (!v) return std::nullopt;
  if (!v->is_array())
    throw ConfigError(ConfigError::Kind::Type, std::string("Cannot read a JSON ") + KindName(*v) + " as an array");
  return v;
}

std::optional<ColumnMap> JsonManager::DeserializeColumns(std::string_view bytes) {
  auto v = ParseOne(bytes);
  if (!v) return std::nullopt;
  if (!v->is_object())
    throw ConfigError(ConfigError::Kind::Type, std::string("A data table must be a JSON object, not ") + KindName(*v));
  auto& members = v->get_ref<Value::object_t&>();
  ColumnMap columns;
  columns.reserve(members.size());
  for (auto& [name, cells] : members) {
    if (!cells.is_array())
      throw ConfigError(ConfigError::Kind::Type, "Column '" + name + "' must be an array, not " + KindName(cells));
    // The parsed array is moved, not copied, into the column.
    columns.push_back(Column{name, std::move(cells.get_ref<Value::array_t&>())});
  }
  return columns;
}

std::optional<Value> JsonManager::DeserializeFileObject(const std::filesystem::path& path) {
  return DeserializeFileAs(path, [](std::string_view b) { return DeserializeObject(b); });
}

std::optional<Value> JsonManager::DeserializeFileArray(const std::filesystem::path& path) {
  return DeserializeFileAs(path, [](std::string_view b) { return DeserializeArray(b); });
}

std::optional<Value> JsonManager::DeserializeBytesObject(std::string_view bytes, const std::string& source) {
  return DeserializeBytesAs(bytes, source, [](std::string_view b) { return DeserializeObject(b); });
}

std::optional<Value> JsonManager::DeserializeBytesArray(std::string_view bytes, const std::string& source) {
  return DeserializeBytesAs(bytes, source, [](std::string_view b) { return DeserializeArray(b); });
}

std::unique_ptr<ConfigTable> JsonManager::Parse2Table(std::string_view bytes) {
  try {
    auto columns = DeserializeColumns(bytes);
    if (!columns) throw ConfigError(ConfigError::Kind::Argument, "Value cannot be null. (table data)");
    auto table = std::make_unique<ConfigTable>();
    table->ResetData(std::move(*columns));
    return table;
  } catch (const std::exception& e) {
    LogException(e);
    return nullptr;
  }
}

RowSequence::iterator RowSequence::begin() const {
  if (!bytes_) throw ConfigError(ConfigError::Kind::Argument, "Value cannot be null. (bytes)");
  auto state = std::make_shared<State>();
  auto columns = JsonManager::DeserializeColumns(*bytes_);
  if (!columns) throw ConfigError(ConfigError::Kind::Argument, "Value cannot be null. (table data)");
  if (!state->table.ResetData(std::move(*columns))) return iterator(std::move(state));
  state->count = state->table.Count();
  if (state->count > 0) state->table.UseRowByIndex(0);
  return iterator(std::move(state));
}

RowSequence::iterator& RowSequence::iterator::operator++() {
  if (state_ && state_->index < state_->count) {
    ++state_->index;
    if (state_->index < state_->count) state_->table.UseRowByIndex(state_->index);
  }
  return *this;
}

void JsonSerializationBitArray::OnBeforeSerialize() {
  std::string f;
  f.reserve(target_.size());
  for (std::size_t i = target_.size(); i-- > 0;) f.push_back(target_[i] ? '1' : '0');
  flags_ = std::move(f);
}

void JsonSerializationBitArray::OnAfterDeserialize() {
  const std::string f = flags_.value_or(std::string());
  target_.assign(f.size(), false);
  for (std::size_t i = 0; i < f.size(); ++i) target_[f.size() - 1 - i] = f[i] == '1';
}

void to_json(Value& j, const JsonSerializationBitArray& b) {
  j = Value::object();
  j["flags"] = b.flags() ? Value(*b.flags()) : Value();
}

void from_json(const Value& j, JsonSerializationBitArray& b) {
  auto it = j.find("flags");
  if (it != j.end() && it->is_string()) b.set_flags(it->get<std::string>());
  else b.set_flags(std::nullopt);
}

void to_json(Value& j, const JsonWindowConfigNodeM& n) {
  j = Value{{"Name", n.Name}, {"Title", n.Title}, {"Index", n.Index}, {"ScriptString", n.ScriptString}};
}

void from_json(const Value& j, JsonWindowConfigNodeM& n) {
  n.Name = j.value("Name", std::string());
  n.Title = j.value("Title", std::string());
  n.Index = j.value("Index", 0);
  n.ScriptString = j.value("ScriptString", std::string());
}

void to_json(Value& j, const JsonWindowConfigNodeMList& l) {
  j = Value::object();
  j["functionNodeList"] = Value::array();
  for (const auto& n : l.functionNodeList) j["functionNodeList"].push_back(Value(n));
}

void from_json(const Value& j, JsonWindowConfigNodeMList& l) {
  l.functionNodeList.clear();
  auto it = j.find("functionNodeList");
  if (it == j.end() || !it->is_array()) return;
  for (const auto& n : *it) l.functionNodeList.push_back(n.get<JsonWindowConfigNodeM>());
}

}  // namespace config
