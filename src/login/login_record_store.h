#pragma once
// The zones logged into on this device, kept under the preference
// "LoginRecord" as compact JSON ([{"zone":12,"level":1},...]), loaded once
// per process on first use. A stored value that cannot be read is logged
// and kept under "LoginRecord.bak" before the next Add replaces it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace login {

class LoginRecordStore {
 public:
  static constexpr const char* kKey = "LoginRecord";
  static constexpr const char* kBackupKey = "LoginRecord.bak";

  struct Data {
    std::int32_t zone = 0;
    std::int32_t level = 0;
  };
  using Records = std::vector<std::shared_ptr<Data>>;

  // The list itself (not a copy), loaded on first use.
  static Records& GetAll();
  // The first record of the zone, or null.
  static std::shared_ptr<Data> Get(std::int32_t zone);
  // Overwrites the level of the zone's record or appends the record; saves.
  static void Add(std::shared_ptr<Data> record);
  static void Add(std::int32_t zone, std::int32_t level);
  // Writes the list under "LoginRecord".
  static void Save();
  // Reads the list from "LoginRecord" (GetAll does on first use).
  static void Load();
  // One error line per record: "zone = {0}, level = {1}".
  static void Show();
  // The stored text of a list (what Save writes).
  static std::string Serialize(const Records& records);

  static void ResetForTests();
};

}  // namespace login
