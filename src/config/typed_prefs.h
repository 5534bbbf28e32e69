#pragma once
// Structured values kept as JSON text in the engine's preferences, tick
// marks for once-a-day checks, and per-key daily flags.
#include <cstdint>
#include <string>

#include "config/date_time.h"
#include "config/value.h"

namespace config {

class TypedPrefs {
 public:
  // The stored JSON text parsed; null when the key is missing, holds the
  // JSON null, or holds text that is not JSON (logged, never thrown).
  static Value Get(const std::string& key);
  // A value holding an infinity or a NaN, which JSON cannot hold, raises an
  // Argument error and leaves the key as it was.
  static void Set(const std::string& key, const Value& value);
  template <class T>
  static void Set(const std::string& key, const T& value) {
    Set(key, Value(value));
  }
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  // Stores the current local time as a tick count in decimal digits.
  static void SaveNowTickByKey(const std::string& key);
  // True after the midnight that follows the stored tick mark (and for a
  // missing or empty key); false for text that is no tick count.
  static bool ChecIsNewDayByKey(const std::string& key);
};

class DailyFlag {
 public:
  // Whether the key holds today's local date ("yyyy-MM-dd"), year included.
  static bool HasFlag(const std::string& key);
  static void SetFlag(const std::string& key);
  // Whole seconds until the next local midnight (86400 at midnight).
  static std::uint64_t ZeroClickRemained();
  static DateTime BeginTime();
  static void SetBeginTime(DateTime t);
};

}  // namespace config
