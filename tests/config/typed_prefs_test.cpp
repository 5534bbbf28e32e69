/*
 * Checks JSON values kept in the preferences and two ways to notice a new day: a saved tick mark
 * and a saved date. A manual clock supplies the time, so a day passes when a test sets it. The raw
 * preference text is compared as well, which pins the stored format and not just the round trip.
 */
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
  // Milliseconds are added after the division because FromParts takes none. One second and 5 ms
  // past the epoch gives 1000 + 5 = 1005.
  return (t.ticks - DateTime::kUnixEpochTicks) / DateTime::kTicksPerMillisecond + ms;
}

class TypedPrefsTest : public ::testing::Test {
 protected:
  testing::ScopedPrefs prefs_;
  // Must be declared before scoped_, which refers to it and has to be destroyed first.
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
  // Keys keep the order in which they were added; sorted keys would put level before zone.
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
  // A stored null is valid JSON, yet it gives the same null value as a broken text and also logs
  // one error.
  engine::PlayerPrefs::SetString("null", "null");
  log.Clear();
  EXPECT_TRUE(TypedPrefs::Get("null").is_null());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(TypedPrefsTest, NewDayAfterTheFollowingMidnight) {
  // A missing or empty mark counts as a new day, but a text that is no number does not.
  EXPECT_TRUE(TypedPrefs::ChecIsNewDayByKey("never"));
  engine::PlayerPrefs::SetString("empty", "");
  EXPECT_TRUE(TypedPrefs::ChecIsNewDayByKey("empty"));
  engine::PlayerPrefs::SetString("junk", "yesterday");
  EXPECT_FALSE(TypedPrefs::ChecIsNewDayByKey("junk"));

  // The limit is the midnight that follows the mark, and now must be later than it. A mark of 10
  // March 23:59 has the limit 11 March 00:00: that very moment is false, one millisecond later is
  // true. Elapsed time plays no part, so almost 24 hours within one date stay false. A clock set
  // back stays before the limit and gives false.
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
    // The mark is taken from the clock, so the saved time has to be set before the save and the
    // later time after it.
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
  // In UTC both moments fall on 10 March, so a comparison without the offset would give false.
  EXPECT_TRUE(TypedPrefs::ChecIsNewDayByKey("tick"));
}

TEST_F(TypedPrefsTest, DailyFlagComparesTheWholeDate) {
  clock_.SetWallMillis(Ms(2026, 3, 10, 9));
  EXPECT_FALSE(DailyFlag::HasFlag("daily"));
  DailyFlag::SetFlag("daily");
  EXPECT_EQ(engine::PlayerPrefs::GetString("daily"), "2026-03-10");
  EXPECT_TRUE(DailyFlag::HasFlag("daily"));
  clock_.SetWallMillis(Ms(2026, 3, 11, 0, 0, 1));
  EXPECT_FALSE(DailyFlag::HasFlag("daily"));
  // The same day of the year a year later is another day.
  clock_.SetWallMillis(Ms(2027, 3, 10, 9));
  EXPECT_FALSE(DailyFlag::HasFlag("daily"));
  // An unreadable date means that the flag is not set, so the daily action is open again; an
  // unreadable tick mark above leans the other way.
  engine::PlayerPrefs::SetString("daily", "not a date");
  EXPECT_FALSE(DailyFlag::HasFlag("daily"));
}

TEST_F(TypedPrefsTest, SecondsToMidnight) {
  // Part seconds are cut: at 23:59:30.400 there are 29.6 seconds left, which gives 29. Midnight
  // itself belongs to the day that starts, so it gives the full 86400 and not 0.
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
  // Counted to the UTC midnight instead, this would be 86400 - 3570 = 82830.
  EXPECT_EQ(DailyFlag::ZeroClickRemained(), 30u);
  // The offset of minus one hour is still set, so this start is not shifted to local time.
  EXPECT_EQ(DailyFlag::BeginTime().ToString(), "1970-01-01 00:00:00");
}

}  // namespace
}  // namespace config
