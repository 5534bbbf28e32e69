#pragma once
// Calendar dates and times as tick counts (100-nanosecond units since
// midnight of 1 January of year 1), read from the engine clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config {

enum class DateTimeKind { Unspecified, Utc, Local };

struct DateTime {
  static constexpr std::int64_t kTicksPerMillisecond = 10'000;
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerDay = 864'000'000'000;
  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
  static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

  std::int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;

  // Throws ConfigError (OutOfRange) for a date or time that does not exist.
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            DateTimeKind kind = DateTimeKind::Unspecified);
  static DateTime FromTicks(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  // The engine clock's wall time, as local time and as UTC.
  static DateTime Now();
  static DateTime UtcNow();
  // Seconds since 1970-01-01 UTC, converted to local time. Throws ConfigError
  // (OutOfRange) for a count that is no number or lies outside years 1 to 9999.
  static DateTime LocalFromUnixSeconds(double seconds);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int DayOfYear() const;
  DateTime Date() const { return {ticks - ticks % kTicksPerDay, kind}; }
  DateTime AddDays(int days) const { return {ticks + days * kTicksPerDay, kind}; }

  // "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss".
  std::string ToDateString() const;
  std::string ToString() const;
  // A date with an optional time: "2024-01-05", "2024/1/5", "2024-01-05 07:08:09",
  // "2024-01-05T07:08:09". None when the text is no valid date.
  static std::optional<DateTime> Parse(std::string_view text);

  friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
};

}  // namespace config
