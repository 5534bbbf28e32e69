#pragma once
// The record that carries every argument to and every result from the
// platform SDK: text keys to values, kept in the order keys were first set,
// with a compact JSON text form. Each record made by the constructor starts
// with "data_ins_key", the number of records made before it in the process.
// Values the game sets are texts; values read from a text keep their JSON
// kinds. Main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sdk {

class VaskBaseData {
 public:
  using Map = nlohmann::ordered_json;

  VaskBaseData();

  void SetData(std::string_view key, std::string value);
  void SetData(std::string_view key, const char* value) { SetData(key, std::string(value)); }
  void SetData(std::string_view key, std::int32_t value);
  void SetData(std::string_view key, bool value);
  // The value's text ("" for a missing key or a JSON null): a text as it is,
  // a whole number in decimal, a real number in its shortest form, a
  // boolean as "True"/"False", an object or array as its JSON text.
  std::string GetData(std::string_view key) const;
  // GetData as a signed 32-bit decimal (white space around it allowed);
  // std::invalid_argument when it is not one, std::out_of_range beyond 32 bits.
  std::int32_t GetInt(std::string_view key) const;
  bool GetBool(std::string_view key) const { return GetInt(key) == 1; }
  bool Has(std::string_view key) const;
  // This record's content becomes a copy of the other's ("data_ins_key" too).
  void copyData(const VaskBaseData& other);
  // The record's own map; null after reading the text "null".
  Map* attMap() { return map_ ? &*map_ : nullptr; }
  std::size_t size() const { return map_ ? map_->size() : 0; }
  std::string DataToString() const;
  // Replaces the content by what the text holds (absent or "" read as
  // "{}"). Text that is not a JSON object throws nlohmann::json::exception
  // and leaves the record empty; "null" is logged and leaves it without a map.
  void StringToData(const std::optional<std::string>& text);

  // The text form of one JSON value, as GetData gives it.
  static std::string TextOf(const Map& value);
  // A JSON text read as StringToData reads it: nlohmann::json::exception
  // when it is no JSON, std::invalid_argument when it nests deeper than the
  // records of the platform SDK ever do.
  static Map Parse(const std::string& text);

  static std::int32_t dataInsCounter();
  static void ResetCounterForTests();

 private:
  Map& Ensure();
  std::optional<Map> map_;
};

}  // namespace sdk
