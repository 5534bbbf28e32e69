#include "config/typed_prefs.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "test_support.h"

namespace config {
namespace {

using engine::ManualClock;
using engine::ScopedClock;

// Wall milliseconds of a UTC date and time.
std::int64_t Ms(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  const DateTime t = DateTime::FromParts(y, mo, d, h, mi, s);
  return (t.ticks - DateTime::kUnixEpochTicks) / DateTime::kTicksPerMillisecond + ms;
}

class TypedPrefsTest : public ::testing::Test {
 protected:
  testing::ScopedPrefs prefs_;
  ManualClock clock_{0.0, Ms(2026, 3, 10, 12, 0, 0)};
  ScopedClock scoped_{clock_};
};

TEST_F(TypedPrefsTest, ValuesRoundTripAsJson) {
  TypedPrefs::Set("name", Value("abc"));
  EXPECT_EQ(engine::PlayerPrefs::GetString("name"), "\"abc\"");
  EXPECT_EQ(TypedPrefs::Get("name"), Value("abc"));
  Value records = Value::array();
  records.push_back(Value{{"zone", 3}, {"level", 10}});
  records.push_back(Value{{"zone", 5}, {"level", 2}});
  TypedPrefs::Set("LoginRecord", records);
  EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord"), R"([{"zone":3,"level":10},{"zone":5,"level":2}])");
  EXPECT_EQ(TypedPrefs::Get("LoginRecord"), records);
  EXPECT_TRUE(TypedPrefs::HasKey("LoginRecord"));
  TypedPrefs::DeleteKey("LoginRecord");
  EXPECT_FALSE(TypedPrefs::HasKey("LoginRecord"));
  EXPECT_TRUE(TypedPrefs::Get("LoginRecord").is_null());
}

TEST_F(TypedPrefsTest, InvalidJsonReadsAsAbsentWithALogLine) {
  engine::PlayerPrefs::SetString("broken", "{not json");
  engine::LogCapture log;
  Value v;
  EXPECT_NO_THROW(v = TypedPrefs::Get("broken"));
  EXPECT_TRUE(v.is_null());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "broken"));
  engine::PlayerPrefs::SetString("null", "null");
  log.Clear();
  EXPECT_TRUE(TypedPrefs::Get("null").is_null());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(TypedPrefsTest, NewDayAfterTheFollowingMidnight) {
  EXPECT_TRUE(TypedPrefs::ChecIsNewDayByKey("never"));
  engine::PlayerPrefs::SetString("empty", "");
  EXPECT_TRUE(TypedPrefs::ChecIsNewDayByKey("empty"));
  engine::PlayerPrefs::SetString("junk", "yesterday");
  EXPECT_FALSE(TypedPrefs::ChecIsNewDayByKey("junk"));

  const struct {
    std::int64_t saved;
    std::int64_t now;
    bool expected;
  } cases[] = {
      {Ms(2026, 3, 10, 23, 59), Ms(2026, 3, 10, 23, 59, 59, 999), false},
      {Ms(2026, 3, 10, 23, 59), Ms(2026, 3, 11), false},  // exactly midnight
      {Ms(2026, 3, 10, 23, 59), Ms(2026, 3, 11, 0, 0, 0, 1), true},
      {Ms(2026, 3, 10, 0, 0, 1), Ms(2026, 3, 10, 23, 59, 59), false},
      {Ms(2026, 3, 10, 0, 0, 1), Ms(2026, 3, 11, 0, 0, 1), true},
      {Ms(2026, 12, 31, 22), Ms(2027, 1, 1, 0, 0, 1), true},
      {Ms(2026, 3, 12), Ms(2026, 3, 10), false},  // clock set back
  };
  for (const auto& c : cases) {
    clock_.SetWallMillis(c.saved);
    TypedPrefs::SaveNowTickByKey("tick");
    clock_.SetWallMillis(c.now);
    EXPECT_EQ(TypedPrefs::ChecIsNewDayByKey("tick"), c.expected) << c.saved << " -> " << c.now;
  }
}

TEST_F(TypedPrefsTest, TickMarksUseLocalTime) {
  clock_.SetUtcOffset(8 * 3600);
  clock_.SetWallMillis(Ms(2026, 3, 10, 15, 30));  // 23:30 local
  TypedPrefs::SaveNowTickByKey("tick");
  EXPECT_EQ(engine::PlayerPrefs::GetString("tick"),
            std::to_string(DateTime::FromParts(2026, 3, 10, 23, 30).ticks));
  clock_.SetWallMillis(Ms(2026, 3, 10, 16, 0, 1));  // 00:00:01 local, next day
  EXPECT_TRUE(TypedPrefs::ChecIsNewDayByKey("tick"));
}

// A daily flag holds the date it was set; it is seen as set on every day
// with the same day-of-year number, whatever the year.
TEST_F(TypedPrefsTest, DailyFlagComparesTheDayOfTheYear) {
  clock_.SetWallMillis(Ms(2026, 3, 10, 9));
  EXPECT_FALSE(DailyFlag::HasFlag("daily"));
  DailyFlag::SetFlag("daily");
  EXPECT_EQ(engine::PlayerPrefs::GetString("daily"), "2026-03-10");
  EXPECT_TRUE(DailyFlag::HasFlag("daily"));

  const struct {
    const char* stored;
    std::int64_t now;
    bool expected;
  } cases[] = {
      {"2026-03-10", Ms(2026, 3, 10, 23, 59, 59), true},
      {"2026-03-10", Ms(2026, 3, 11, 0, 0, 1), false},  // the next day
      {"2026-03-10", Ms(2026, 3, 9, 12), false},
      // A year later: day 69 of 2027 is 10 March again.
      {"2026-03-10", Ms(2027, 3, 10, 9), true},
      // Into a leap year day 69 is 9 March, and 10 March is day 70.
      {"2026-03-10", Ms(2028, 3, 9, 9), true},
      {"2026-03-10", Ms(2028, 3, 10, 9), false},
      // January and February keep the calendar date across leap years.
      {"2027-02-14", Ms(2028, 2, 14, 9), true},
      {"2028-02-29", Ms(2029, 3, 1, 9), true},  // day 60 both
      {"2028-12-31", Ms(2029, 12, 31, 9), false},  // day 366 never comes in 2029
      {"2028-12-31", Ms(2032, 12, 31, 9), true},
      {"2026-03-10 08:00:00", Ms(2030, 3, 10, 20), true},
      {"not a date", Ms(2026, 3, 10, 9), false},
      {"", Ms(2026, 3, 10, 9), false},
  };
  for (const auto& c : cases) {
    engine::PlayerPrefs::SetString("daily", c.stored);
    clock_.SetWallMillis(c.now);
    EXPECT_EQ(DailyFlag::HasFlag("daily"), c.expected) << c.stored << " at " << c.now;
  }
}

// Today is the local day.
TEST_F(TypedPrefsTest, DailyFlagUsesLocalTime) {
  clock_.SetUtcOffset(8 * 3600);
  clock_.SetWallMillis(Ms(2026, 3, 10, 20));  // 04:00 local on 11 March
  DailyFlag::SetFlag("daily");
  EXPECT_EQ(engine::PlayerPrefs::GetString("daily"), "2026-03-11");
  EXPECT_TRUE(DailyFlag::HasFlag("daily"));
  clock_.SetWallMillis(Ms(2026, 3, 11, 16, 0, 1));  // 00:00:01 local on 12 March
  EXPECT_FALSE(DailyFlag::HasFlag("daily"));
}

TEST_F(TypedPrefsTest, SecondsToMidnight) {
  const struct {
    std::int64_t now;
    std::uint64_t expected;
  } cases[] = {
      {Ms(2026, 3, 10, 23, 59, 30, 400), 29},
      {Ms(2026, 3, 10), 86400},
      {Ms(2026, 12, 31, 23, 59), 60},
      {Ms(2028, 2, 29, 12), 43200},
  };
  for (const auto& c : cases) {
    clock_.SetWallMillis(c.now);
    EXPECT_EQ(DailyFlag::ZeroClickRemained(), c.expected) << c.now;
  }
  clock_.SetUtcOffset(-3600);
  clock_.SetWallMillis(Ms(2026, 3, 11, 0, 59, 30));  // 23:59:30 local
  EXPECT_EQ(DailyFlag::ZeroClickRemained(), 30u);
  EXPECT_EQ(DailyFlag::BeginTime().ToString(), "1970-01-01 00:00:00");
}

}  // namespace
}  // namespace config
