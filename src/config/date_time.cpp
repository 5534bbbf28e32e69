#include "config/date_time.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <limits>

#include "config/value.h"
#include "engine/core/clock.h"

namespace config {
namespace {

using namespace std::chrono;

year_month_day Ymd(std::int64_t ticks) {
  const std::int64_t days = ticks / DateTime::kTicksPerDay - DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;
  return year_month_day{sys_days{std::chrono::days{days}}};
}

std::int64_t TicksOfDay(std::int64_t ticks) { return ticks % DateTime::kTicksPerDay; }

// A decimal number of a date text at `at` (white space before it and a sign
// allowed), which `at` is moved past. A number of more digits than an int
// holds is no number of any date: it is refused, never cut to its low bits.
bool ScanInt(std::string_view text, std::size_t& at, int& out) {
  std::size_t i = at;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first = i;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > std::numeric_limits<int>::max()) return false;
  }
  if (i == first) return false;
  out = static_cast<int>(negative ? -magnitude : magnitude);
  at = i;
  return true;
}

}  // namespace

DateTime DateTime::FromParts(int y, int mo, int d, int h, int mi, int s, DateTimeKind kind) {
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || !ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Year, Month, Day, Hour, Minute and Second describe an unrepresentable DateTime: %d-%d-%d %d:%d:%d",
                  y, mo, d, h, mi, s);
    throw ConfigError(ConfigError::Kind::OutOfRange, buf);
  }
  const std::int64_t days = sys_days{ymd}.time_since_epoch().count();
  const std::int64_t secs = days * 86400 + h * 3600 + mi * 60 + s;
  return {secs * kTicksPerSecond + kUnixEpochTicks, kind};
}

DateTime DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind) { return {ticks, kind}; }

DateTime DateTime::UtcNow() {
  return {engine::Clock::Get().WallMillis() * kTicksPerMillisecond + kUnixEpochTicks, DateTimeKind::Utc};
}

DateTime DateTime::Now() {
  const auto& c = engine::Clock::Get();
  const std::int64_t local_ms = c.WallMillis() + static_cast<std::int64_t>(c.UtcOffsetSeconds()) * 1000;
  return {local_ms * kTicksPerMillisecond + kUnixEpochTicks, DateTimeKind::Local};
}

DateTime DateTime::LocalFromUnixSeconds(double seconds) {
  // The seconds from 1970 to the first moment of year 1 and to the first of
  // year 10000. A count outside them (or no number at all) names no date: it
  // is refused before it is turned into ticks, where it would not fit.
  constexpr double kFirstSecond = -static_cast<double>(kUnixEpochTicks / kTicksPerSecond);
  constexpr double kPastLastSecond = static_cast<double>((kMaxTicks + 1 - kUnixEpochTicks) / kTicksPerSecond);
  if (!(seconds >= kFirstSecond && seconds < kPastLastSecond)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g seconds from 1970 make an unrepresentable DateTime", seconds);
    throw ConfigError(ConfigError::Kind::OutOfRange, buf);
  }
  const auto clamp = [](std::int64_t t) { return t < 0 ? 0 : t > kMaxTicks ? kMaxTicks : t; };
  const std::int64_t utc = clamp(kUnixEpochTicks + static_cast<std::int64_t>(seconds * static_cast<double>(kTicksPerSecond)));
  // Local time at either end of the calendar stays at that end.
  const std::int64_t offset = engine::Clock::Get().UtcOffsetSeconds();
  return {clamp(utc + offset * kTicksPerSecond), DateTimeKind::Local};
}

int DateTime::Year() const { return static_cast<int>(Ymd(ticks).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(Ymd(ticks).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(Ymd(ticks).day())); }
int DateTime::Hour() const { return static_cast<int>(TicksOfDay(ticks) / (3600 * kTicksPerSecond)); }
int DateTime::Minute() const { return static_cast<int>(TicksOfDay(ticks) / (60 * kTicksPerSecond) % 60); }
int DateTime::Second() const { return static_cast<int>(TicksOfDay(ticks) / kTicksPerSecond % 60); }

int DateTime::DayOfYear() const {
  const auto ymd = Ymd(ticks);
  const sys_days jan1{ymd.year() / January / 1};
  return static_cast<int>((sys_days{ymd} - jan1).count()) + 1;
}

std::string DateTime::ToDateString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", Year(), Month(), Day());
  return buf;
}

std::string DateTime::ToString() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", Year(), Month(), Day(), Hour(), Minute(), Second());
  return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  std::size_t at = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char sep1 = 0, sep2 = 0;
  const auto separator = [&](char& c) {
    if (at >= text.size()) return false;
    c = text[at++];
    return true;
  };
  const auto literal = [&](char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  };
  if (!(ScanInt(text, at, y) && separator(sep1) && ScanInt(text, at, mo) && separator(sep2) &&
        ScanInt(text, at, d)))
    return std::nullopt;
  if (sep1 != sep2 || (sep1 != '-' && sep1 != '/' && sep1 != '.')) return std::nullopt;
  at = std::min(text.find_first_not_of(" \t", at), text.size());
  if (at < text.size()) {
    literal('T');
    if (!(ScanInt(text, at, h) && literal(':') && ScanInt(text, at, mi))) return std::nullopt;
    if (literal(':') && !ScanInt(text, at, sec)) return std::nullopt;
    if (text.find_first_not_of(" \t", at) != std::string_view::npos) return std::nullopt;
  }
  try {
    return FromParts(y, mo, d, h, mi, sec);
  } catch (const ConfigError&) {
    return std::nullopt;
  }
}

}  // namespace config
