#pragma once
// The client's one front for reading and writing JSON: typed reads of texts,
// bytes and files with the client's failure handling, compact writing, and
// the column-wise data tables (Parse2Table, ParseConfigRows).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_table.h"
#include "config/value.h"

namespace config {

// The rows of one table file, read lazily: every begin() parses the bytes
// into a table of its own and yields that table's shared row for each row,
// so two enumerations running at once never read each other's data.
class RowSequence {
  struct State {
    ConfigTable table;
    std::int32_t index = 0;
    std::int32_t count = 0;
  };

 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ConfigRow;
    using difference_type = std::ptrdiff_t;
    using pointer = ConfigRow*;
    using reference = ConfigRow&;

    iterator() = default;
    ConfigRow& operator*() const { return const_cast<ConfigRow&>(state_->table.sharedRow()); }
    ConfigRow* operator->() const { return &**this; }
    iterator& operator++();
    bool operator==(std::default_sentinel_t) const noexcept { return !state_ || state_->index >= state_->count; }
    std::int32_t index() const noexcept { return state_ ? state_->index : 0; }

   private:
    friend class RowSequence;
    explicit iterator(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  explicit RowSequence(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  // First step of a new enumeration: parses the bytes. Malformed JSON, a top
  // level that is no object of arrays, or no value at all raise their error.
  iterator begin() const;
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  std::shared_ptr<const std::string> bytes_;
};

class JsonManager {
 public:
  JsonManager() = delete;

  static constexpr const char* kNullResultMessage = "Json.Deserialize出错，得到null，请检查配置格式！！";

  // Compact JSON text (no blanks, members in the value's order). A text
  // that is no UTF-8 (a name cut by bytes inside a character, a legacy code
  // page) is written with each stray byte as U+FFFD, as a read takes it,
  // rather than costing the whole value.
  static std::string Serialize(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
  }
  template <class T>
  static std::string Serialize(const T& value) {
    return Serialize(Value(value));
  }

  // The untyped read of a text or of bytes (a UTF-8, UTF-16 or UTF-32
  // byte-order mark is honoured). Malformed JSON raises the reader's error;
  // no value or JSON null logs the null-result message and gives null.
  static Value Deserialize(std::string_view text);
  // Read as a map from text to untyped value (a JSON object), as a list /
  // array node, or as the column map of a data table. A top level of another
  // kind raises a Type error; no value or null gives none after the message.
  static std::optional<Value> DeserializeObject(std::string_view text);
  static std::optional<Value> DeserializeArray(std::string_view text);
  static std::optional<ColumnMap> DeserializeColumns(std::string_view bytes);

  // Whole-file reads; every failure is logged (the path, then the error) and
  // gives none. A file larger than kMaxFileBytes is refused unread past the
  // bound: the files read so are the launch files, which the launcher takes
  // from the file server up to the same size.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{4} << 20;
  static std::optional<Value> DeserializeFileObject(const std::filesystem::path& path);
  static std::optional<Value> DeserializeFileArray(const std::filesystem::path& path);
  // The same reads of a file's bytes held in memory; `source` names the
  // file in the log.
  static std::optional<Value> DeserializeBytesObject(std::string_view bytes, const std::string& source);
  static std::optional<Value> DeserializeBytesArray(std::string_view bytes, const std::string& source);

  // A new table from the bytes (or text) of a table file; none after any
  // failure, logged. Data without an "id" column gives a table without rows.
  static std::unique_ptr<ConfigTable> Parse2Table(std::string_view bytes);
  // The rows of a table file; the call itself never fails or parses.
  static RowSequence ParseConfigRows(std::string bytes) {
    return RowSequence(std::make_shared<const std::string>(std::move(bytes)));
  }
  static RowSequence ParseConfigRows(std::shared_ptr<const std::string> bytes) { return RowSequence(std::move(bytes)); }

  // The JSON text of bytes as UTF-8: a UTF-8 mark is skipped (no copy), a
  // UTF-16 / UTF-32 mark decodes the rest into `storage`.
  static std::string_view Utf8View(std::string_view bytes, std::string& storage);
};

// A bit array stored as a text of '0' and '1', highest bit first.
class JsonSerializationBitArray {
 public:
  JsonSerializationBitArray() = default;
  explicit JsonSerializationBitArray(std::vector<bool> bits) : target_(std::move(bits)) {}

  // Serializer hooks: before writing, flags follow the bits; after reading,
  // the bits follow flags.
  void OnBeforeSerialize();
  void OnAfterDeserialize();
  std::vector<bool>& ToBitArray() noexcept { return target_; }

  const std::optional<std::string>& flags() const noexcept { return flags_; }
  void set_flags(std::optional<std::string> f) { flags_ = std::move(f); }

 private:
  std::optional<std::string> flags_;
  std::vector<bool> target_;
};
// Stored form: {"flags":"0101"}.
void to_json(Value& j, const JsonSerializationBitArray& b);
void from_json(const Value& j, JsonSerializationBitArray& b);

struct JsonWindowConfigNodeM {
  std::string Name;
  std::string Title;
  std::int32_t Index = 0;
  std::string ScriptString;
};
void to_json(Value& j, const JsonWindowConfigNodeM& n);
void from_json(const Value& j, JsonWindowConfigNodeM& n);

struct JsonWindowConfigNodeMList {
  std::vector<JsonWindowConfigNodeM> functionNodeList;
};
void to_json(Value& j, const JsonWindowConfigNodeMList& l);
void from_json(const Value& j, JsonWindowConfigNodeMList& l);

// Writes an exception report to the engine log at error level.
void LogException(const std::exception& e);

}  // namespace config
