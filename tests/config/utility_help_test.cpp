/*
 * Checks the helpers for texts, dates, files and web posts, and with them the code timer and the
 * StringJoiner. Plain helpers are called directly, time comes from a manual clock, and posts are
 * stepped by hand against a local server that runs on its own thread. Bad input is either logged
 * and replaced by a default or refused with an exception; the tests pin which of the two applies,
 * since callers depend on it.
 */
#include "config/utility_help.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "config/code_timer.h"
#include "config/json_manager.h"
#include "config/string_joiner.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "support/local_http_server.h"
#include "support/refused_port.h"
#include "test_support.h"

namespace config {
namespace {

using engine::LogCapture;
using engine::LogType;

TEST(UtilityHelp, DurationTexts) {
  // The last row is 93784 = 86400 + 2 * 3600 + 3 * 60 + 4, so each unit has its own digit and a
  // swap would show. In the colon forms the day is not padded and a zero hour part is left out, so
  // "1:00:00" is one day while "01:00:00" is one hour.
  const struct {
    std::int32_t total;
    const char* colon_units;
    const char* colon;
    const char* dhms;
    const char* chinese;
    const char* hms_units;
    const char* hms;
  } rows[] = {
      {0, "00m00s", "00:00", "0m0s", "", "0", "0"},
      {59, "00m59s", "00:59", "0m59s", "59s", "59s", "59"},
      {60, "01m00s", "01:00", "1m0s", "1m", "1m0s", "1m0"},
      {3600, "01h00m00s", "01:00:00", "1h0m0s", "1h", "1h0m", "10m"},
      {3725, "01h02m05s", "01:02:05", "1h2m5s", "1h2m5s", "1h2m", "12m"},
      {86400, "1d00m00s", "1:00:00", "1d0m0s", "1d", "1d", "1"},
      {93784, "1d02h03m04s", "1:02:03:04", "1d2h3m4s", "1d2h3m4s", "1d2h", "12"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.total);
    EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS_colon(r.total, true), r.colon_units);
    EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS_colon(r.total, false), r.colon);
    EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS(r.total), r.dhms);
    // Parts that are zero are left out, so a total of zero gives an empty text.
    EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithChineseDHMS(r.total), r.chinese);
    // Shows the two largest units at most: 3725 gives "1h2m" and loses its 5 seconds. Without
    // units the letters d, h and s go but m stays, so the same total reads "12m", a 1 for the hour
    // and "2m" for the minutes.
    EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithHMS(r.total, true), r.hms_units);
    EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithHMS(r.total, false), r.hms);
  }
  // Division in C++ cuts toward zero, so each part carries the sign: -3725 / 3600 is -1, and the
  // rest of -125 gives -2 and -5. The HMS form gives "0" for a negative total instead.
  EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS_colon(-3725, true), "-01h-02m-05s");
  EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithHMS(-5, true), "0");
}

TEST(UtilityHelp, TextHelpers) {
  EXPECT_EQ(UtilityHelp::GetMd5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(UtilityHelp::GetMd5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Each channel is written in hex without padding, so 255, 8, 0 becomes "FF" + "8" + "0". The
  // length therefore varies, and a negative channel takes eight digits.
  EXPECT_EQ(UtilityHelp::RGB16Str(255, 8, 0), "FF80");
  EXPECT_EQ(UtilityHelp::RGB16Str(0, 15, 255), "0FFF");
  EXPECT_EQ(UtilityHelp::RGB16Str(-1, 0, 0), "FFFFFFFF00");
  // Channels are divided by 255 and not clamped, so 510 gives 2.0.
  EXPECT_FLOAT_EQ(UtilityHelp::RGBColor(510, 0, 255).x, 2.0f);
  EXPECT_FLOAT_EQ(UtilityHelp::RGBColor(510, 0, 255).w, 1.0f);

  // A number without a unit letter counts as seconds. A number part that isn't whole gives 0 and
  // an error line, while "--" gives 0 silently. The last row wraps around: 25000 * 86400 =
  // 2160000000 is past the 32-bit maximum of 2147483647 and becomes -2134967296.
  const struct {
    const char* text;
    std::int32_t seconds;
    bool logs;
  } periods[] = {{"1d", 86400, false}, {"2H", 7200, false}, {"15m", 900, false}, {"45", 45, false},
                 {"--", 0, false},     {"xd", 0, true},     {"1.5h", 0, true},  {"25000d", 2160000000 - 4294967296LL, false}};
  for (const auto& p : periods) {
    LogCapture log;
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds(p.text), p.seconds) << p.text;
    EXPECT_EQ(log.Contains(LogType::Error, "GetPeriodSeconds:"), p.logs) << p.text;
  }
  EXPECT_THROW(UtilityHelp::GetPeriodSeconds(""), ConfigError);

  // Held at 1 from above, and a zero divisor gives 0 and not infinity.
  EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(3, 4), 0.75f);
  EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(5, 4), 1.0f);
  EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(0, 4), 0.0f);
  EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(3, 0), 0.0f);
  EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(0.5f, 2.0f), 0.25f);

  std::string out;
  // The limit counts three bytes for each character, ASCII included: 10 / 3 leaves three
  // characters of "abcde", and 2 / 3 leaves none. With 6 the Chinese text keeps two whole
  // characters, so none is cut in the middle.
  UtilityHelp::GetStringByteLenWithMaxLen("abcde", 10, out);
  EXPECT_EQ(out, "abc");
  UtilityHelp::GetStringByteLenWithMaxLen("abcde", 2, out);
  EXPECT_EQ(out, "");
  UtilityHelp::GetStringByteLenWithMaxLen("abc", 9, out);
  EXPECT_EQ(out, "abc");
  UtilityHelp::GetStringByteLenWithMaxLen("中文字符", 6, out);
  EXPECT_EQ(out, "中文");
  EXPECT_THROW(UtilityHelp::GetStringByteLenWithMaxLen("abc", -3, out), ConfigError);
  EXPECT_THROW(UtilityHelp::Assert(false), std::exception);
  EXPECT_NO_THROW(UtilityHelp::Assert(true));
}

TEST(UtilityHelp, Dates) {
  EXPECT_EQ(UtilityHelp::ConvertDateTime("2024-1-5", "7:08:09").ToString(), "2024-01-05 07:08:09");
  {
    engine::ManualClock clock(0.0, 1767225600000LL);  // 2026-01-01 UTC
    engine::ScopedClock scoped(clock);
    LogCapture log;
    // Slashes are not the expected separator. The helper logs both texts and returns the current
    // UTC time, so a caller gets a usable date that has nothing to do with its input.
    const DateTime d = UtilityHelp::ConvertDateTime("2024/1/5", "7:08:09");
    EXPECT_EQ(d.ToString(), "2026-01-01 00:00:00");
    EXPECT_EQ(d.kind, DateTimeKind::Utc);
    EXPECT_TRUE(log.Contains(LogType::Error, "ConvertDateTime : 2024/1/5  7:08:09"));
    clock.SetUtcOffset(3600);
    // 90.5 seconds are 00:01:30 past the epoch, and the offset adds one hour.
    EXPECT_EQ(UtilityHelp::GetLocalDTBySec(90.5).ToString(), "1970-01-01 01:01:30");
  }
  // Unlike the slashes above, a date of the right shape with a bad part throws: month 13, or a
  // letter for the month.
  EXPECT_THROW(UtilityHelp::ConvertDateTime("2024-13-5", "7:08:09"), ConfigError);
  EXPECT_THROW(UtilityHelp::ConvertDateTime("2024-x-5", "7:08:09"), ConfigError);
  const DateTime base = DateTime::FromParts(2020, 2, 29, 1, 2, 3);
  // Takes the day from base and replaces its whole time. A time without seconds is logged and base
  // comes back unchanged.
  EXPECT_EQ(UtilityHelp::ConvertDateTime(base, "23:59:58").ToString(), "2020-02-29 23:59:58");
  LogCapture log;
  EXPECT_EQ(UtilityHelp::ConvertDateTime(base, "23:59"), base);
  EXPECT_TRUE(log.Contains(LogType::Error, "ConvertDateTime : 23:59"));
}

// A moment given in seconds that no calendar date holds (no number, an
// infinity, before year 1 or past year 9999, such as milliseconds taken for
// seconds) is refused; the first and last seconds of the calendar are dates.
TEST(UtilityHelp, LocalDateOfSecondsOutsideTheCalendar) {
  engine::ManualClock clock(0.0, 1767225600000LL);
  engine::ScopedClock scoped(clock);
  // NaN needs its own row: every ordered comparison with it is false, so a check for "too small or
  // too large" would let it through. Converting such a value to an integer is undefined in C++, so
  // the refusal has to come first.
  const double outside[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1767225600000.0,    // a time in milliseconds
                            -1767225600000.0,
                            1e300,
                            253402300800.0,     // 10000-01-01 00:00:00
                            -62135596801.0};    // one second before year 1
  for (const double seconds : outside) {
    SCOPED_TRACE(seconds);
    EXPECT_THROW(UtilityHelp::GetLocalDTBySec(seconds), ConfigError);
  }
  EXPECT_EQ(UtilityHelp::GetLocalDTBySec(253402300799.0).ToString(), "9999-12-31 23:59:59");
  EXPECT_EQ(UtilityHelp::GetLocalDTBySec(-62135596800.0).ToString(), "0001-01-01 00:00:00");
  // The local time of the calendar's edges stays within it.
  clock.SetUtcOffset(3600);
  // One hour more would be in year 10000, so the result is held at the last second. The other edge
  // is held in the same way, while the ordinary moment below gets its full shift.
  EXPECT_EQ(UtilityHelp::GetLocalDTBySec(253402300799.0).ToString(), "9999-12-31 23:59:59");
  clock.SetUtcOffset(-3600);
  EXPECT_EQ(UtilityHelp::GetLocalDTBySec(-62135596800.0).ToString(), "0001-01-01 00:00:00");
  EXPECT_EQ(UtilityHelp::GetLocalDTBySec(1767225600.0).ToString(), "2025-12-31 23:00:00");
}

TEST(UtilityHelp, FileReads) {
  testing::TempFolder dir;
  const auto bom = dir.Write("bom.txt", "\xEF\xBB\xBFhi");
  // ReadAllBytes decodes to UTF-8 and drops the byte order mark; ReadAllBytes2 returns the bytes
  // as they are.
  EXPECT_EQ(UtilityHelp::ReadAllBytes(bom), "hi");
  EXPECT_EQ(UtilityHelp::ReadAllBytes2(bom), "\xEF\xBB\xBFhi");
  // The length is given because the text holds zero bytes; without it the string would end after
  // the h.
  const auto utf16 = dir.Write("u16.txt", std::string("\xFF\xFEh\0i\0", 6));
  EXPECT_EQ(UtilityHelp::ReadAllBytes(utf16), "hi");
  const auto invalid = dir.Write("bad.txt", "a\xFFz");
  // The byte FF can't occur in UTF-8 and is replaced by U+FFFD, so the reading goes on instead of
  // failing.
  EXPECT_EQ(UtilityHelp::ReadAllBytes(invalid), "a\xEF\xBF\xBDz");
  EXPECT_THROW(UtilityHelp::ReadAllBytes(dir.path() / "none"), std::exception);
  EXPECT_THROW(UtilityHelp::ReadAllBytes2(dir.path() / "none"), std::exception);
  EXPECT_TRUE(UtilityHelp::CheckFileExists(bom));
  // A folder exists but is not a file, so it doesn't count.
  EXPECT_FALSE(UtilityHelp::CheckFileExists(dir.path()));
  EXPECT_FALSE(UtilityHelp::CheckFileExists(""));
}

// Runs a local server for the posts. The handlers run on the server's thread and write body_ and
// content_type_, so a test should read these after its post has finished. They also capture this,
// so TearDown has to stop the server before the members are destroyed.
class PostServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Post("/pay", [this](const httplib::Request& req, httplib::Response& res) {
      body_ = req.body;
      content_type_ = req.get_header_value("Content-Type");
      res.set_content(R"({"code":100000})", "application/json");
    });
    server_.Post("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // An answer that never ends, in chunks for as long as it is read.
    server_.Post("/endless", [](const httplib::Request&, httplib::Response& res) {
      // The provider never marks the end, so the answer goes on until a write fails because the
      // reader has gone.
      res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, ' ');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // The routes are registered before the serving starts, so no request can arrive ahead of its
    // handler.
    port_ = test_support::ServeOnAnyPort(server_, thread_);
  }
  void TearDown() override {
    test_support::StopServing(server_, thread_);
  }
  // Steps the routine as the engine would, once per frame.
  static int Run(PostRoutine& r) {
    int frames = 0;
    while (r.MoveNext() && frames < 10000) {
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string body_, content_type_;
};

TEST_F(PostServer, FormPostInFieldOrder) {
  Value fields = Value::object();
  fields["userId"] = "u 1&2";
  fields["appId"] = 42;
  fields["channelId"] = 50007;
  int calls = 0;
  WebRequest seen;
  auto post = UtilityHelp::PostWWW(Url("/pay"), fields, [&](const WebRequest& r) {
    ++calls;
    seen = r;
  });
  // State 0 is a routine not yet stepped, and -1 one that has ended; stepping it again returns
  // false and doesn't repeat the callback.
  EXPECT_EQ(post->state(), 0);
  LogCapture log;
  EXPECT_GT(Run(*post), 0);
  EXPECT_EQ(post->state(), -1);
  EXPECT_FALSE(post->MoveNext());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(seen.error);
  EXPECT_EQ(seen.responseCode, 200);
  // Fields are sent in the order they were added, not sorted. The blank and the & are escaped, as
  // a bare & would start another field.
  EXPECT_EQ(body_, "userId=u%201%262&appId=42&channelId=50007");
  EXPECT_EQ(content_type_, "application/x-www-form-urlencoded");
  EXPECT_EQ(JsonManager::DeserializeObject(seen.bytes)->at("code").get<int>(), 100000);
  EXPECT_TRUE(log.Contains(LogType::Log, "request result :{\"code\":100000}"));
  // A routine runs once; another post needs another routine.
  EXPECT_THROW(post->Reset(), std::logic_error);
}

TEST_F(PostServer, ErrorsReachTheCallback) {
  int calls = 0;
  std::optional<std::string> error;
  // Shared by all posts of this test, so calls adds up: 1 after the 404, 2 after the refused
  // connection, and it must stay 2 from there on.
  auto on = [&](const WebRequest& r) {
    ++calls;
    error = r.error;
  };
  LogCapture log;
  auto notfound = UtilityHelp::PostWWW(Url("/missing"), std::nullopt, on);
  Run(*notfound);
  EXPECT_EQ(calls, 1);
  // The server did answer, but a 404 still counts as an error for the callback.
  EXPECT_TRUE(error);
  // A port nothing listens on.
  test_support::RefusedPort dead;
  const int dead_port = dead.port();
  ASSERT_NE(dead_port, 0);
  auto unreachable =
      UtilityHelp::PostWWW("http://127.0.0.1:" + std::to_string(dead_port) + "/x", std::nullopt, on);
  Run(*unreachable);
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(error);
  EXPECT_TRUE(log.Contains(LogType::Log, "error is :"));

  // A field without a value fails the routine; nothing is sent or called.
  Value fields = Value::object();
  fields["a"] = nullptr;
  auto bad = UtilityHelp::PostWWW(Url("/pay"), fields, on);
  // The null field is noticed at the first step, not when the routine is created, so callers must
  // expect the exception from MoveNext.
  EXPECT_THROW(bad->MoveNext(), ConfigError);
  EXPECT_EQ(calls, 2);
  // A disposed routine never calls back.
  auto disposed = UtilityHelp::PostWWW(Url("/pay"), std::nullopt, on);
  disposed->MoveNext();
  disposed->Dispose();
  EXPECT_FALSE(disposed->MoveNext());
  EXPECT_EQ(calls, 2);
}

// A web API's answer has the limit of its kind: one past it fails the post
// with the error that names the limit, once, and no part of it is passed on.
TEST_F(PostServer, AnEndlessAnswerIsRefusedAtItsLimit) {
  int calls = 0;
  WebRequest seen;
  LogCapture log;
  auto post = UtilityHelp::PostWWW(Url("/endless"), std::nullopt, [&](const WebRequest& r) {
    ++calls;
    seen = r;
  });
  Run(*post);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(seen.error);
  // 1048576 is 1024 * 1024, so 16 chunks of 65536 bytes just fill the limit and the 17th goes past
  // it.
  EXPECT_EQ(*seen.error, "the reply is larger than 1048576 bytes, the limit of its kind");
  EXPECT_TRUE(seen.bytes.empty());
  EXPECT_TRUE(seen.text.empty());
  // Counts lines of all log types, so the same error reported twice at different levels would fail
  // here.
  EXPECT_EQ(log.CountIf([](const auto& l) { return l.text.find("the reply is larger than") != std::string::npos; }),
            1);
}

TEST(CodeTimer, LogsMeasurements) {
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  {
    LogCapture log;
    int runs = 0;
    // Neither call runs or logs anything, not even a title.
    CodeTimer::Time("", 3, [&] { ++runs; });
    CodeTimer::Time("x", 3, CodeTimer::ActionDelegate());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(log.lines().empty());
  }
  LogCapture log;
  int runs = 0;
  CodeTimer::Time("Sort", 3, [&] {
    ++runs;
    // Three runs add up to 10 ms, or 3.33 ms each. The extra nanosecond keeps rounding from
    // leaving the sum just below 10, which would show as 9 when cut to whole milliseconds.
    clock.Advance(10.0 / 3.0 / 1000.0 + 1e-9);
  });
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(log.lines().size(), 5u);
  EXPECT_EQ(log.lines()[0].text, "Sort");
  EXPECT_EQ(log.lines()[1].text, "\tTime Elapsed:\t\t10ms");
  EXPECT_EQ(log.lines()[2].text, "\tTime Elapsed (one time):3ms");
  // CPU time doesn't come from the manual clock, so just the start of the line is compared.
  EXPECT_EQ(log.lines()[3].text.rfind("\tCPU time:\t\t", 0), 0u);

  struct Count : IAction {
    int n = 0;
    void Action() override { ++n; }
  } action;
  log.Clear();
  CodeTimer::Time("Once", 1, &action);
  EXPECT_EQ(action.n, 1);
  // Takes what follows the last colon or tab, such as "10ms". With a single run the total and the
  // figure for one run must agree.
  auto figure = [](const std::string& line) { return line.substr(line.find_last_of(":\t") + 1); };
  EXPECT_EQ(figure(log.lines()[1].text), figure(log.lines()[2].text));
  EXPECT_EQ(figure(log.lines()[3].text), figure(log.lines()[4].text));

  // The count covers all running timers, so it is compared with its value before and not with
  // zero.
  const std::size_t before = CodeTimer::RunningCount();
  const auto a = CodeTimer::StartTime("a");
  const auto b = CodeTimer::StartTime("b");
  // Stopping an unknown id leaves the running timers alone.
  CodeTimer::StopTime(a + b + 12345, "none");
  EXPECT_EQ(CodeTimer::RunningCount(), before + 2);
  CodeTimer::StopTime(a, "a");
  EXPECT_EQ(CodeTimer::RunningCount(), before + 1);
  CodeTimer::StopTime(b, "b");
  EXPECT_EQ(CodeTimer::RunningCount(), before);
}

TEST(StringJoiner, BehavesLikeAText) {
  StringJoiner j = "scripts/ui/login";
  // Unlike with std::string, + changes its left side and returns that same object, so j itself now
  // ends in "/main".
  StringJoiner& same = j + "/main";
  EXPECT_EQ(&same, &j);
  EXPECT_EQ(j.ToString(), "scripts/ui/login/main");
  j.Replace(u'/', u'_');
  EXPECT_EQ(std::string(j), "scripts_ui_login_main");
  // Null pointers count as empty text, both here and when appended. The casts pick the overload.
  StringJoiner empty = static_cast<const char*>(nullptr);
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_EQ(empty.ToString(), "");
  empty += static_cast<const char*>(nullptr);
  empty.Append(static_cast<const int*>(nullptr));
  EXPECT_EQ(empty.Length(), 0);
  empty.Append(42);
  EXPECT_EQ(empty.ToString(), "42");

  StringJoiner upper = "ABC Def";
  // ToLower returns a new object and leaves its source alone, unlike + and Replace.
  StringJoiner lower = upper.ToLower();
  EXPECT_EQ(lower.ToString(), "abc def");
  EXPECT_EQ(upper.ToString(), "ABC Def");

  StringJoiner wide = "中文\xF0\x9F\x98\x80";
  // Length counts UTF-16 units, not the 10 bytes of the UTF-8 text.
  EXPECT_EQ(wide.Length(), 4);  // two characters and a surrogate pair
  StringJoiner r = "aXbXcX";
  // The range of 3 characters from 0 covers "aXb", so just the first X is replaced. A replacement
  // of nullopt then removes the remaining ones.
  r.Replace("X", "--", 0, 3);
  EXPECT_EQ(r.ToString(), "a--bXcX");
  r.Replace("X", std::nullopt);
  EXPECT_EQ(r.ToString(), "a--bc");
  EXPECT_THROW(r.Replace("", "y"), ConfigError);
  // The text is now "a--bc" with 5 characters, so 10 from position 3 runs past its end and is
  // refused, not shortened.
  EXPECT_THROW(r.Replace(u'a', u'b', 3, 10), ConfigError);

  std::string builder = "some text";
  // Empties the text but leaves it usable for further appends.
  StringBuilderExtension::Clear(builder);
  EXPECT_EQ(builder.size(), 0u);
  builder += "again";
  EXPECT_EQ(builder, "again");
}

}  // namespace
}  // namespace config
