// The notice manager on the real panel manager, message boxes, preferences
// and bundle loading: reading the notice file, presence, the once-a-day and
// version rules, message-box notices, the notice panel and its button.
#include <string>
#include <vector>

#include "config/client_config.h"
#include "config/typed_prefs.h"
#include "notice_fixture.h"

namespace notice_test {
namespace {

using launch::NoticeManager;

// One notice entry of the file.
std::string Entry(int type, const std::string& extra = "") {
  // The type number goes into the title and content too, so a test can tell which notice is on
  // screen: Entry(2) has the title "Title 2" and the content "Content 2". The extra text must be
  // bare JSON members without braces or a leading comma, since the comma is added here.
  return "{\"type\":" + std::to_string(type) + ",\"show\":1,\"title\":\"Title " + std::to_string(type) +
         "\",\"content\":\"Content " + std::to_string(type) + "\",\"btntext\":\"OK\",\"stringconst\":1" +
         (extra.empty() ? "" : "," + extra) + "}";
}

using NoticeManagerTest = NoticeFixture;

// Five elements leave three entries, for kinds 3, 7 and 2: the null is passed over without
// stopping the reading, and the second entry of kind 3 is dropped with an error.
TEST_F(NoticeManagerTest, LoadKeepsTheFirstEntryOfAKindAndMarksPresence) {
  ASSERT_TRUE(LoadNotices(R"([
    {"type": 3, "show": 0, "title": "first"},
    {"type": 3, "show": 1, "title": "second"},
    null,
    {"type": 7, "show": 1, "title": "seven"},
    {"type": 2, "show": 0}
  ])"));
  EXPECT_EQ(M().NoticeDict().size(), 3u);
  EXPECT_EQ(M().NoticeDict().at(Type::LoginNotice).GetString(launch::NoticeInfoValueEnum::title), "first");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "ShowNoticeUI Error: Notice Type [LoginNotice] is exist!"));
  // The kept entry of kind 3 has show 0 and the dropped one has show 1, so presence is gathered
  // from every entry read and not from the dictionary. Kind 2 is in the dictionary but absent,
  // because its only entry has show 0.
  EXPECT_TRUE(M().CheckNoticeExist(Type::LoginNotice)) << "the dropped duplicate still marks its kind";
  EXPECT_FALSE(M().CheckNoticeExist(Type::UpdateNotice));
  EXPECT_FALSE(M().CheckNoticeExist(static_cast<Type>(7))) << "only kinds 1 to 4 are ever present";
  EXPECT_TRUE(M().NoticeDict().count(static_cast<Type>(7)));

  // Kind 7 still shows, in the bundle panel, once the bundle has arrived.
  M().ShowNoticeUI(static_cast<Type>(7), nullptr, "", "", false);
  // The bundle panel is loaded over several frames, so the test steps until the manager holds it.
  ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; }));
  EXPECT_EQ(Panel()->gameObject()->name(), NoticeManager::kBundlePanelName);
  EXPECT_EQ(Panel()->Title(), "seven");
}

// The forced show still needs an entry: without one it logs, holds no panel and leaves the day
// mark unwritten.
TEST_F(NoticeManagerTest, BeforeAnyLoadNothingIsPresentAndShowingOnlyLogs) {
  for (int t = 0; t <= 6; ++t) EXPECT_FALSE(M().CheckNoticeExist(static_cast<Type>(t))) << t;
  M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", true);
  Step();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "ShowNoticeUI Error: can't find _eNoticeType[LoginNotice]"));
  EXPECT_EQ(M().HeldPanel(), nullptr);
  EXPECT_FALSE(config::TypedPrefs::HasKey(NoticeManager::kDailyTickKey));
  M().CloseNoticeUI();  // nothing held: nothing happens
}

TEST_F(NoticeManagerTest, UnreadableFilesLeaveNoEntriesAndNoNoticePresent) {
  // The null pointer stands for a file that does not exist. The others are cut-off JSON, an
  // object, a JSON null and an empty file, and all of them end in the same error.
  const char* unreadable[] = {nullptr, "[{\"type\":1,", "{\"type\":1}", "null", ""};
  for (const char* content : unreadable) {
    SCOPED_TRACE(content ? content : "<missing>");
    // A good file is loaded first in every round, so the empty dictionary and the absent notice
    // afterwards are the work of the second load and not just the starting state. The log is
    // cleared in between for the same reason.
    ASSERT_TRUE(LoadNotices("[" + Entry(1) + "]"));
    ASSERT_TRUE(M().CheckNoticeExist(Type::CloseServerNotice));
    log_.Clear();
    const std::string path = content ? (dir_.Write("data/cn/bad.json", content), dir_.str("data/cn/bad.json"))
                                     : dir_.str("data/cn/absent.json");
    EXPECT_TRUE(M().Load(path)) << "the launcher goes on without notices";
    EXPECT_TRUE(M().NoticeDict().empty());
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Notice Parse Error:base node is not list"));
    EXPECT_FALSE(M().CheckNoticeExist(Type::CloseServerNotice)) << "no array: no notice of the earlier file stays";
  }
}

// Unlike a file with no list at all, for which Load returns true, a list with a bad element makes
// Load return false. The valid entry behind the bad one is not reached, so its kind stays absent,
// and the bad entry itself is not kept even when its type could be read.
TEST_F(NoticeManagerTest, ABadEntryStopsTheReadingAndKeepsTheEntriesBefore) {
  const std::string cases[] = {
      "[" + Entry(1) + ", 5, " + Entry(2) + "]",
      "[" + Entry(1) + ", \"text\", " + Entry(2) + "]",
      "[" + Entry(1) + ", [1], " + Entry(2) + "]",
      "[" + Entry(1) + ", {\"type\": 2, \"show\": \"yes\"}, " + Entry(3) + "]",
      "[" + Entry(1) + ", {\"type\": {}, \"show\": 1}, " + Entry(3) + "]",
  };
  for (const std::string& json : cases) {
    SCOPED_TRACE(json);
    log_.Clear();
    EXPECT_FALSE(LoadNotices(json));
    EXPECT_GE(log_.Count(engine::LogType::Error), 1u);
    EXPECT_EQ(M().NoticeDict().size(), 1u);
    EXPECT_TRUE(M().CheckNoticeExist(Type::CloseServerNotice));
    EXPECT_FALSE(M().CheckNoticeExist(Type::UpdateNotice));
    EXPECT_FALSE(M().CheckNoticeExist(Type::LoginNotice));
  }
}

// The notice file comes from the file server. A member nested 50,000 deep
// (100 KB) ran the stack out when the notice was copied; nested that deep
// inside a notice's multilingual text, when the notice was shown. Past 256
// levels the text is refused as unreadable; 200 levels still read.
TEST_F(NoticeManagerTest, ANoticeNestedTooDeepIsRefusedNotACrash) {
  // Gives balanced brackets, so depth is the only thing wrong with the text: nested(3) is
  // "[[[]]]".
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  log_.Clear();
  LoadNotices("[" + Entry(1, "\"x\":" + nested(50000)) + "]");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "nests deeper than 256 levels"));
  EXPECT_TRUE(M().NoticeDict().empty());

  // The list and the entry around the 200 brackets make 202 levels, still within the limit of 256.
  ASSERT_TRUE(LoadNotices("[" + Entry(1, "\"x\":" + nested(200)) + "]"));
  EXPECT_EQ(M().NoticeDict().size(), 1u);

  // The backslashes stay in this raw string, so the deep text reaches the file as one JSON string.
  // Loading sees only a string and succeeds; the nesting is met when the notice is shown and its
  // multilingual text is parsed.
  const std::string ml = R"({\"English\":{\"content\":)" + nested(100000) + "}}";
  ASSERT_TRUE(LoadNotices(R"([{"type":1,"show":1,"messagebox":1,"stringconst":1,"content":"closed","multilingual":")" +
                          ml + R"("}])"));
  log_.Clear();
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "nests deeper than 256 levels"));
}

// ---- the once-a-day and version rule ------------------------------------

struct RuleCase {
  const char* name;
  const char* noticeVersion;  // "" : none
  const char* remembered;     // nullptr: none
  bool newDay;                // the day mark is from yesterday (else from this morning)
  bool shown;
  const char* rememberedAfter;  // nullptr: none
  bool markWritten;
};

// Each row stores a day mark and a remembered version, shows one notice at 09:00 and then checks
// the panel, the remembered version and the mark together. In the last row 1.0.9 is older than
// 1.0.10 because 9 is less than 10; compared as text it would look newer and show.
TEST_F(NoticeManagerTest, OnceADayAndVersionRule) {
  const RuleCase cases[] = {
      {"no version, same day", "", "1.0.0", false, false, "1.0.0", false},
      {"no version, new day", "", "1.0.0", true, true, "1.0.0", true},
      {"0.0.0 always", "0.0.0", "5.0.0", false, true, "0.0.0", true},
      {"first version", "1.0.3", nullptr, false, true, "1.0.3", true},
      {"newer version", "1.0.9", "1.0.8", false, true, "1.0.9", true},
      {"seen version, same day", "1.0.9", "1.0.9", false, false, "1.0.9", false},
      {"seen version, new day", "1.0.9", "1.0.9", true, true, "1.0.9", true},
      {"older than remembered (numeric)", "1.0.9", "1.0.10", false, false, "1.0.10", false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A panel left from the row before would still be held and would make this row look as if its
    // notice had been shown.
    CloseAll();
    // The stored state: the day mark and the remembered version.
    At(c.newDay ? kNewYear - 2 * kHour : kNewYear + 7 * kHour);
    // The mark takes the time of the manual clock, which is 22:00 on 31 December for a new day and
    // 07:00 on 1 January otherwise. Both come before the show at 09:00, so a mark written again
    // has a different value.
    config::TypedPrefs::SaveNowTickByKey(NoticeManager::kDailyTickKey);
    // The saved versions must be in place before LoadNotices, because the manager's map is
    // refreshed from the preferences by a load and not by clearing or setting the key.
    NoticeManager::ClearNoticeVersion();
    if (c.remembered) config::TypedPrefs::Set(NoticeManager::kNoticePrefsKey, config::Value::parse(
                          std::string(R"([{"type":1,"version":")") + c.remembered + "\"}]"));
    const std::string markBefore = engine::PlayerPrefs::GetString(NoticeManager::kDailyTickKey);
    At(kNewYear + 9 * kHour);

    std::string extra = "\"onceoneday\":1";
    if (*c.noticeVersion) extra += std::string(",\"noticeversion\":\"") + c.noticeVersion + "\"";
    ASSERT_TRUE(LoadNotices("[" + Entry(1, extra) + "]"));
    // Kind 1 uses the built-in panel, which is up when the call returns, so the result can be
    // checked without stepping frames.
    M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);

    EXPECT_EQ(Panel() != nullptr, c.shown);
    auto it = NoticeManager::NoticeVersions().find(Type::CloseServerNotice);
    const char* after = it == NoticeManager::NoticeVersions().end() ? nullptr : it->second.c_str();
    // EXPECT_STREQ takes two null pointers as equal and a null as different from any text, so
    // "nothing remembered" is compared like any other value.
    EXPECT_STREQ(after, c.rememberedAfter);
    EXPECT_EQ(engine::PlayerPrefs::GetString(NoticeManager::kDailyTickKey) != markBefore, c.markWritten);
  }
}

// Three rules in turn: an unforced show writes the mark and is then held back, forced shows pass
// the mark without changing it, and an entry without onceoneday neither reads nor writes anything
// in the preferences.
TEST_F(NoticeManagerTest, ForcedShowsIgnoreTheDayMarkAndEntriesWithoutTheRuleTouchNothing) {
  ASSERT_TRUE(LoadNotices("[" + Entry(3, "\"onceoneday\":1") + "," + Entry(1) + "]"));
  M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
  ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; }));
  const std::string mark = engine::PlayerPrefs::GetString(NoticeManager::kDailyTickKey);
  ASSERT_FALSE(mark.empty());
  CloseAll();

  M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
  // The bundle panel needs frames to appear, so frames are run before its absence is taken as
  // proof.
  Step(3);
  EXPECT_EQ(Panel(), nullptr) << "once a day";

  clock_.Advance(60);
  // Each round closes the panel it opened, so every forced show has to bring up a new one rather
  // than find one still held.
  for (int i = 0; i < 3; ++i) {
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", true);
    ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; })) << i;
    CloseAll();
  }
  EXPECT_EQ(engine::PlayerPrefs::GetString(NoticeManager::kDailyTickKey), mark) << "forced shows leave the mark";

  // With the mark deleted first, its absence after the show proves that an entry without the rule
  // writes none.
  engine::PlayerPrefs::DeleteKey(NoticeManager::kDailyTickKey);
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  EXPECT_TRUE(Panel());
  EXPECT_FALSE(config::TypedPrefs::HasKey(NoticeManager::kDailyTickKey));
  EXPECT_FALSE(config::TypedPrefs::HasKey(NoticeManager::kNoticePrefsKey));
}

// The mark is one key for all kinds: an update notice shown in a message box at 09:00 holds back
// the login notice at 10:00.
TEST_F(NoticeManagerTest, OneDayMarkServesEveryKind) {
  ASSERT_TRUE(LoadNotices("[" + Entry(2, "\"onceoneday\":1,\"messagebox\":1") + "," +
                          Entry(3, "\"onceoneday\":1") + "]"));
  At(kNewYear + 9 * kHour);
  M().ShowNoticeUI(Type::UpdateNotice, nullptr, "", "3", false);
  EXPECT_EQ(BoxText(), "Content 2");
  CloseAll();

  At(kNewYear + 10 * kHour);
  M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
  Step(5);
  EXPECT_EQ(Panel(), nullptr) << "the update notice's mark of this morning holds";

  // This is 00:01 on 2 January, only 15 hours and 1 minute after the mark, so what counts is the
  // change of calendar day and not 24 hours gone by.
  At(kNewYear + 24 * kHour + 60 * 1000);
  M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
  EXPECT_TRUE(StepUntil([] { return Panel() != nullptr; })) << "00:01 the next day";
}

TEST_F(NoticeManagerTest, ADayMarkThatNamesNoPastDayDoesNotHoldTheNoticeBackForGood) {
  // The mark is this client's own record of the day it last showed a notice:
  // one from a clock that ran ahead, or one it cannot read, names no day that
  // has passed, and a once-a-day notice shows (and marks today) again.
  constexpr std::int64_t kDay = 24 * kHour;
  // Only a mark from the current day holds the notice back, even one from later that day: at 09:00
  // a mark of 10:00 today hides it, while a mark of 09:00 tomorrow does not. Text that is no
  // number, a negative number and the largest signed 64-bit value name no usable day, so the
  // notice shows.
  struct Case {
    const char* name;
    std::int64_t markAt;  // the wall time the mark was written at, or 0 for `markText`
    const char* markText;
    bool shown;
  } cases[] = {
      {"clock a year ahead", kNewYear + 365 * kDay, nullptr, true},
      {"clock a day ahead", kNewYear + kDay + 9 * kHour, nullptr, true},
      {"later the same day (clock set back an hour)", kNewYear + 10 * kHour, nullptr, false},
      {"earlier the same day", kNewYear + 8 * kHour, nullptr, false},
      {"yesterday", kNewYear - 2 * kHour, nullptr, true},
      {"no number", 0, "yesterday", true},
      {"negative", 0, "-5", true},
      {"past the calendar", 0, "9223372036854775807", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAll();
    if (c.markText) {
      // The text goes straight into the preferences, because the normal way of saving a mark can
      // only write the clock's own time.
      engine::PlayerPrefs::SetString(NoticeManager::kDailyTickKey, c.markText);
    } else {
      At(c.markAt);
      config::TypedPrefs::SaveNowTickByKey(NoticeManager::kDailyTickKey);
    }
    At(kNewYear + 9 * kHour);
    ASSERT_TRUE(LoadNotices("[" + Entry(3, "\"onceoneday\":1") + "]"));
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
    // A notice that should show gets up to 30 frames to arrive, one that should not is watched for
    // 5. StepUntil returns whether the panel was there at the end, which is compared with the
    // expected outcome.
    EXPECT_EQ(StepUntil([] { return Panel() != nullptr; }, c.shown ? 30 : 5), c.shown);
    if (!c.shown) continue;
    // Shown and marked today: once a day again from here.
    CloseAll();
    // It is now 11:00 on the same day. The show at 09:00 must have replaced the odd mark with a
    // proper one, or this second show would bring the panel again.
    At(kNewYear + 11 * kHour);
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
    Step(5);
    EXPECT_EQ(Panel(), nullptr) << "shown once today";
  }
}

// Follows one remembered version through saving, a restart and clearing. The exact text is
// compared, so the saved form has no spaces and keeps type before version.
TEST_F(NoticeManagerTest, VersionsAreSavedAsACompactListAndSurviveARestart) {
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("onceoneday":1,"noticeversion":"1.0.9")") + "]"));
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  EXPECT_EQ(engine::PlayerPrefs::GetString(NoticeManager::kNoticePrefsKey), R"([{"type":1,"version":"1.0.9"}])");
  CloseAll();

  // A restart: the preferences come back from their file.
  engine::PlayerPrefs::Save();
  engine::PlayerPrefs::Close();
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir_.path() / "persist" / "prefs.json"));
  // Reopening the file restores the preferences, and this drops what the manager holds in memory.
  // The version found after the next load can then only have come from the file.
  NoticeManager::ResetForTests();
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("onceoneday":1,"noticeversion":"1.0.9")") + "]"));
  EXPECT_EQ(NoticeManager::NoticeVersions().at(Type::CloseServerNotice), "1.0.9");
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  EXPECT_EQ(Panel(), nullptr) << "seen, and shown today already";

  // Clearing the versions: the map survives until the next load.
  NoticeManager::ClearNoticeVersion();
  EXPECT_FALSE(config::TypedPrefs::HasKey(NoticeManager::kNoticePrefsKey));
  // Clearing removes the saved key only. The map in memory keeps its one version until a load
  // reads the preferences again.
  EXPECT_EQ(NoticeManager::NoticeVersions().size(), 1u);
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("onceoneday":1,"noticeversion":"1.0.9")") + "]"));
  EXPECT_TRUE(NoticeManager::NoticeVersions().empty());
  // Today's day mark is still there, but with no version remembered 1.0.9 counts as a first
  // version, and that shows in spite of the mark.
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  EXPECT_TRUE(Panel()) << "every versioned notice shows once more";
}

// Damaged records are dropped one at a time and the load still succeeds. A type given as text or a
// version given as a number makes a record unusable, while a good record in the same list is kept.
TEST_F(NoticeManagerTest, DamagedSavedVersionsAreSkipped) {
  const char* stored[] = {
      R"("not a list")", R"({"type":1})", R"([1, "x", {"type":"1","version":"1.0.0"}, {"type":2}, {"version":"1"}])",
      R"([{"type":1,"version":5}, {"type":3,"version":"2.0.0"}])",
      // Kinds past the 32-bit range, the signed 64-bit one included (read as
      // kinds -1 and -2 before), or in exponent form.
      R"([{"type":4294967297,"version":"9.9.9"}, {"type":18446744073709551615,"version":"9.9.9"},
          {"type":18446744073709551614,"version":"9.9.9"}, {"type":1e30,"version":"9.9.9"},
          {"type":3,"version":"2.0.0"}])",
  };
  // The large kinds would turn into small ones if cut to fewer bits: 4294967297 is 2 to the power
  // 32 plus 1 and would pass for kind 1.
  for (const char* s : stored) {
    SCOPED_TRACE(s);
    engine::PlayerPrefs::SetString(NoticeManager::kNoticePrefsKey, s);
    ASSERT_TRUE(LoadNotices("[" + Entry(3) + "]"));
    // Whatever is kept must be kind 3 with version 2.0.0. The first three texts hold no usable
    // pair, so the map may be empty for them.
    for (const auto& [type, version] : NoticeManager::NoticeVersions()) {
      EXPECT_EQ(type, Type::LoginNotice);
      EXPECT_EQ(version, "2.0.0");
    }
  }
  // This text is not JSON at all; loading the notices still succeeds and starts with no remembered
  // versions.
  engine::PlayerPrefs::SetString(NoticeManager::kNoticePrefsKey, "{broken");
  EXPECT_TRUE(LoadNotices("[" + Entry(3) + "]"));
  EXPECT_TRUE(NoticeManager::NoticeVersions().empty());
}

// Here the remembered version is sound and the notice's own is not. The comparison fails, so the
// notice is not shown, the remembered 1.0.0 stays, no day mark is written and an error is logged.
TEST_F(NoticeManagerTest, VersionThatCannotBeComparedShowsAndRemembersNothing) {
  config::TypedPrefs::Set(NoticeManager::kNoticePrefsKey, config::Value::parse(R"([{"type":1,"version":"1.0.0"}])"));
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("onceoneday":1,"noticeversion":"1.a.0")") + "]"));
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_EQ(NoticeManager::NoticeVersions().at(Type::CloseServerNotice), "1.0.0");
  EXPECT_FALSE(config::TypedPrefs::HasKey(NoticeManager::kDailyTickKey));
  EXPECT_GE(log_.Count(engine::LogType::Error), 1u);
}

TEST_F(NoticeManagerTest, AVersionOnceRememberedThatCannotBeComparedDoesNotHoldBackLaterNotices) {
  // The file once gave a version that is no version; the client remembered
  // it when it showed that notice. The file is put right on the next day.
  const char* damaged[] = {"1.a.0", "v1.0.1", "1..2", "2026-01-01"};
  // With nothing remembered there is no comparison to fail, so each of these texts shows on the
  // first day and is remembered exactly as it was written.
  for (const char* bad : damaged) {
    SCOPED_TRACE(bad);
    CloseAll();
    // The version and the day mark left by the round before are removed, since either could decide
    // the first show of this round.
    NoticeManager::ClearNoticeVersion();
    engine::PlayerPrefs::DeleteKey(NoticeManager::kDailyTickKey);
    At(kNewYear + 9 * kHour);
    ASSERT_TRUE(LoadNotices("[" + Entry(3, std::string(R"("onceoneday":1,"noticeversion":")") + bad + "\"") + "]"));
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
    ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; }));
    ASSERT_EQ(engine::PlayerPrefs::GetString(NoticeManager::kNoticePrefsKey),
              std::string(R"([{"type":3,"version":")") + bad + "\"}]");
    CloseAll();

    // 33 hours after New Year is 09:00 on 2 January, so yesterday's mark does not hold the notice
    // back. The unreadable remembered text must not do so either, and it is replaced by 1.0.1.
    At(kNewYear + 33 * kHour);
    ASSERT_TRUE(LoadNotices("[" + Entry(3, R"("onceoneday":1,"noticeversion":"1.0.1")") + "]"));
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
    EXPECT_TRUE(StepUntil([] { return Panel() != nullptr; })) << "the mended notice shows";
    EXPECT_EQ(engine::PlayerPrefs::GetString(NoticeManager::kNoticePrefsKey), R"([{"type":3,"version":"1.0.1"}])");
    CloseAll();

    // And it is then remembered as any other: seen today, not shown again.
    ASSERT_TRUE(LoadNotices("[" + Entry(3, R"("onceoneday":1,"noticeversion":"1.0.1")") + "]"));
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
    Step(5);
    EXPECT_EQ(Panel(), nullptr);
  }
}

// The counterpart for a forced show of a built-in panel: the call reports true, the new version
// replaces the unreadable one and no error is logged.
TEST_F(NoticeManagerTest, ACloseServerNoticeAfterARememberedVersionThatCannotBeComparedIsShown) {
  config::TypedPrefs::Set(NoticeManager::kNoticePrefsKey, config::Value::parse(R"([{"type":1,"version":"1.x"}])"));
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("onceoneday":1,"noticeversion":"2.0.0")") + "]"));
  EXPECT_TRUE(M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", true));
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->Title(), "Title 1");
  EXPECT_EQ(NoticeManager::NoticeVersions().at(Type::CloseServerNotice), "2.0.0");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// ---- message-box notices --------------------------------------------------

TEST_F(NoticeManagerTest, MessageBoxTextsAndTheirArgument) {
  struct Case {
    const char* entry;
    const char* url;
    const char* expected;
  };
  // For message boxes the url argument carries the value put into the text. Without stringconst
  // the built-in text is used and the number gets two decimals, so "12.5" reads 12.50MB. With
  // stringconst the entry's own content is the pattern: doubled braces give a literal brace, 2.25
  // with one decimal gives 2.2, and {0,5} pads on the left to width 5 while {0,-5} pads on the
  // right.
  const Case cases[] = {
      {R"({"type":2,"show":1,"messagebox":1})", "12.5", "12.50MB file need to be updated\nplease make sure to have WIFI"},
      {R"({"type":2,"show":1,"messagebox":1})", " 3 ", "3.00MB file need to be updated\nplease make sure to have WIFI"},
      {R"({"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"Size {0}"})", "abc", "Size abc"},
      {R"({"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"Size {0}"})", "0.1", "Size 0.1"},
      {R"({"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"{{{0:0.0}}}"})", "2.25", "{2.2}"},
      {R"({"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"no item"})", "7", "no item"},
      {R"({"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"[{0,5}|{0,-5}]"})", "abc", "[  abc|abc  ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The box of the case before must be gone, or BoxText would read the old text.
    CloseAll();
    ASSERT_TRUE(LoadNotices(std::string("[") + c.entry + "]"));
    M().ShowNoticeUI(Type::UpdateNotice, nullptr, "", c.url, false);
    EXPECT_EQ(BoxText(), c.expected);
  }
}

// A box notice hands its callback a null object, unlike a panel notice, which hands over its
// button. Callbacks shared by both must therefore accept null.
TEST_F(NoticeManagerTest, MessageBoxOkCallsBackWithoutObjectAndClosesTheBox) {
  ASSERT_TRUE(LoadNotices(R"([{"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"Go {0}"}])"));
  std::vector<engine::GameObject*> clicks;
  auto onClick = [&](engine::GameObject* g) { clicks.push_back(g); };
  M().ShowNoticeUI(Type::UpdateNotice, onClick, "", "1", false);
  ASSERT_EQ(BoxText(), "Go 1");
  // The same text again while its box is open: not shown a second time.
  M().ShowNoticeUI(Type::UpdateNotice, onClick, "", "1", false);
  // No suspended box means that the second call was dropped and not queued behind the first, so
  // one press on OK is enough to clear the notice.
  EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u);

  PressBoxOk();
  EXPECT_EQ(clicks, (std::vector<engine::GameObject*>{nullptr}));
  EXPECT_FALSE(ui::UI_MessageBox_Manager::Exists()) << "the box closed itself through the service";
  Step();

  M().ShowNoticeUI(Type::UpdateNotice, nullptr, "", "1", false);
  EXPECT_EQ(BoxText(), "Go 1") << "once confirmed, it can show again";
  PressBoxOk();  // no callback: only closes
  EXPECT_FALSE(ui::UI_MessageBox_Manager::Exists());
}

// The box closes before its callback runs, so a box the callback puts up
// (the launcher's network prompt after a close-server notice) stays up.
TEST_F(NoticeManagerTest, MessageBoxOkClosesItsOwnBoxBeforeCallingBack) {
  ASSERT_TRUE(LoadNotices(R"([{"type":1,"show":1,"messagebox":1,"stringconst":1,"content":"Closed"}])"));
  auto onClick = [](engine::GameObject*) {
    ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", "Next prompt", nullptr, "", "", true, true, true);
  };
  M().ShowNoticeUI(Type::CloseServerNotice, onClick, "", "", true);
  ASSERT_EQ(BoxText(), "Closed");
  PressBoxOk();
  EXPECT_EQ(BoxText(), "Next prompt");
  EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u) << "the confirmed notice does not come back";
}

TEST_F(NoticeManagerTest, BadMessagePatternIsLoggedAndShowsNothing) {
  // A width past the formatter's limit is as bad as a broken item: the
  // file server's text never makes the client pad it to gigabytes.
  for (const char* content : {"{1}", "{", "}", "{x}", "{0,1000000}", "{0,-1000000}", "{0,-2147483648}"}) {
    SCOPED_TRACE(content);
    CloseAll();
    log_.Clear();
    ASSERT_TRUE(LoadNotices(std::string(R"([{"type":2,"show":1,"messagebox":1,"stringconst":1,"content":")") + content +
                            "\"}]"));
    M().ShowNoticeUI(Type::UpdateNotice, nullptr, "", "1", false);
    EXPECT_EQ(BoxText(), "<no box>");
    EXPECT_GE(log_.Count(engine::LogType::Error), 1u);
  }
}

// ---- the notice panel -------------------------------------------------------

TEST_F(NoticeManagerTest, PanelTemplateAndSourceByKind) {
  struct Case {
    Type type;
    const char* panel;
    bool local;  // built-in: shown inside the call
  };
  // Kinds 1 and 4 use the built-in template, kinds 2 and 3 the one from the bundle.
  const Case cases[] = {{Type::CloseServerNotice, "UI_ServerNotice_Panel", true},
                        {Type::ForceUpdateNotice, "UI_ServerNotice_Panel", true},
                        {Type::UpdateNotice, NoticeManager::kBundlePanelName, false},
                        {Type::LoginNotice, NoticeManager::kBundlePanelName, false}};
  ASSERT_TRUE(LoadNotices("[" + Entry(1) + "," + Entry(2) + "," + Entry(3) + "," + Entry(4) + "]"));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    CloseAll();
    M().ShowNoticeUI(c.type, nullptr, "", "", false);
    // Checked before any frame is stepped: a built-in panel must be there when the call returns.
    // Nothing is claimed for the bundle kinds at this point, because their panel may or may not
    // have arrived.
    if (c.local) {
      EXPECT_TRUE(Panel());
    }
    ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; }));
    EXPECT_EQ(Panel()->gameObject()->name(), c.panel);
    EXPECT_EQ(Panel()->Title(), "Title " + std::to_string(static_cast<int>(c.type)));
    EXPECT_EQ(OpenPanels(c.panel), 1);
  }
}

// Kinds 1 and 4 share a template, so the second notice is written into the panel already open. A
// text given by the caller replaces the entry's own, an empty one leaves it in place, and skip
// decides whether a click closes the panel.
TEST_F(NoticeManagerTest, HeldPanelShowsTheNextNoticeAndCallerTextsWin) {
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("url":"http://own")") + "," + Entry(4, R"("skip":1)") + "]"));
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  auto* first = Panel();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ButtonText(), "OK");
  EXPECT_EQ(first->Url(), "http://own");
  EXPECT_FALSE(first->CloseOnClick());

  M().ShowNoticeUI(Type::ForceUpdateNotice, nullptr, "Update now", "http://store", false);
  EXPECT_EQ(Panel(), first) << "the held panel is reused";
  EXPECT_EQ(first->Title(), "Title 4");
  EXPECT_EQ(first->ButtonText(), "Update now");
  EXPECT_EQ(first->Url(), "http://store");
  EXPECT_TRUE(first->CloseOnClick());
  EXPECT_EQ(OpenPanels("UI_ServerNotice_Panel"), 1);
}

// Without stringconst the title, content and button text are the built-in ones, and both the
// entry's texts and the caller's "ignored" are passed over. The link still comes from the entry.
TEST_F(NoticeManagerTest, ForcedUpdateNoticeWithBuiltInTexts) {
  config::Client::SetVersion("1.0.5");
  dir_.Write("data/cn/server_list.json",
             R"({"id":1,"name":"cn","version_min":"1.1.0","version_max":"1.3.0","servers":[]})");
  // The server list must be loaded before the notice is shown, because the text quotes its version
  // range next to the client's version.
  ASSERT_TRUE(launch::ServerListConfig::Instance().Load(dir_.str("data/cn/server_list.json")));
  ASSERT_TRUE(LoadNotices(R"([{"type":4,"show":1,"title":"own","content":"own","btntext":"own","url":"http://store"}])"));
  M().ShowNoticeUI(Type::ForceUpdateNotice, nullptr, "ignored", "", false);
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->Title(), "Mandatory update notification");
  EXPECT_EQ(Panel()->ContentText(),
            "The current version is out of date, please update the newest version.\n"
            "Current client version [1.0.5],server version [1.1.0-1.3.0]");
  EXPECT_EQ(Panel()->ButtonText(), "UPDATE");
  EXPECT_EQ(Panel()->Url(), "http://store");
  // The client version is set through a static call and is not part of the fixture, so the test
  // does not leave 1.0.5 behind for the tests after it.
  config::Client::SetVersion("1.0.0.1");
}

TEST_F(NoticeManagerTest, PanelButtonRunsTheCallbackOrOpensTheLink) {
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("url":"http://news","skip":1)") + "," + Entry(4, R"("url":"http://s")") +
                          "]"));
  // With a callback: called with the button, then the panel closes (skip).
  std::vector<engine::GameObject*> clicks;
  M().ShowNoticeUI(Type::CloseServerNotice, [&](engine::GameObject* g) { clicks.push_back(g); }, "", "", false);
  ASSERT_TRUE(Panel());
  // The button is fetched before the press because the panel closes on the click and Panel() would
  // no longer lead to it.
  engine::GameObject* button = Panel()->ButtonObject();
  PressPanelButton();
  EXPECT_EQ(clicks, (std::vector<engine::GameObject*>{button}));
  EXPECT_TRUE(opened_.empty()) << "a callback replaces the link";
  // The closed panel is checked only after a frame has run, as in the other closing checks of this
  // test.
  Step();
  EXPECT_EQ(Panel(), nullptr) << "closed by its own button: the manager holds none";
  EXPECT_EQ(OpenPanels("UI_ServerNotice_Panel"), 0);

  // Without a callback: skip closes, then the link opens.
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  ASSERT_TRUE(Panel()) << "a new panel";
  PressPanelButton();
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://news"}));
  Step();
  EXPECT_EQ(Panel(), nullptr);

  // Without skip the panel stays open.
  M().ShowNoticeUI(Type::ForceUpdateNotice, nullptr, "", "", false);
  PressPanelButton();
  Step();
  EXPECT_TRUE(Panel());
  EXPECT_EQ(opened_.back(), "http://s");

  // The launcher's own callback closes the panel through the manager; with
  // skip on the panel closes once.
  ASSERT_TRUE(LoadNotices("[" + Entry(1, R"("skip":1)") + "]"));
  // The panel of the forced update notice is still open from the step above and has the same
  // template. Closing it here makes the next show build a panel of its own.
  CloseAll();
  M().ShowNoticeUI(Type::CloseServerNotice, [](engine::GameObject*) { NoticeManager::Instance().CloseNoticeUI(); },
                   "", "", false);
  PressPanelButton();
  Step();
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_EQ(OpenPanels("UI_ServerNotice_Panel"), 0);
}

// The link comes from the downloaded file: only web pages and stores open.
TEST_F(NoticeManagerTest, PanelButtonOpensOnlyWebAndStoreLinks) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://news.example/a", true},   {"market://details?id=com.zq", true}, {"itms-apps://apps/zq", true},
      {"file:///data/local/evil.apk", false}, {"intent://scan#Intent;end", false}, {"javascript:alert(1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CloseAll();
    // Opened links and log lines pile up over the test, so both are emptied for each case;
    // otherwise an earlier link would count for a later one.
    opened_.clear();
    log_.Clear();
    ASSERT_TRUE(LoadNotices("[" + Entry(3, std::string(R"("skip":1,"url":")") + c.url + "\"") + "]"));
    M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", true);
    ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; }));
    PressPanelButton();
    EXPECT_EQ(opened_, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    // Exactly one of two things happens for each link: it is opened, or an error naming it is
    // logged.
    EXPECT_EQ(log_.Contains(engine::LogType::Error, std::string("refused to open the link ") + c.url), !c.opens);
    Step();
    EXPECT_EQ(Panel(), nullptr) << "the panel closes (skip) either way";
  }
}

// The button follows the text of each notice, not that of the first: the held panel hides it when
// neither the entry nor the caller gives a text, and shows it again once the caller passes "Go".
TEST_F(NoticeManagerTest, EmptyButtonTextHidesTheButton) {
  ASSERT_TRUE(LoadNotices(R"([{"type":1,"show":1,"stringconst":1,"title":"t","content":"c"}])"));
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  ASSERT_TRUE(Panel());
  EXPECT_FALSE(Panel()->ButtonObject()->activeSelf());
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "Go", "", true);
  EXPECT_TRUE(Panel()->ButtonObject()->activeSelf());
  EXPECT_EQ(Panel()->ButtonText(), "Go");
  EXPECT_EQ(Panel()->ContentText(), "c");
}

// Neither call finds a held panel, since the bundle has not arrived, so both ask for one. The
// second creation is refused with an error and a single panel results.
TEST_F(NoticeManagerTest, TwoBundleNoticesBeforeThePanelArrivesShowOnlyOne) {
  ASSERT_TRUE(LoadNotices("[" + Entry(2) + "," + Entry(3) + "]"));
  M().ShowNoticeUI(Type::UpdateNotice, nullptr, "", "", false);
  M().ShowNoticeUI(Type::LoginNotice, nullptr, "", "", false);
  ASSERT_TRUE(StepUntil([] { return Panel() != nullptr; }));
  // The extra frames give a second panel the time to appear, so the count of one is not just taken
  // too early.
  Step(5);
  EXPECT_EQ(OpenPanels(NoticeManager::kBundlePanelName), 1);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "panel has existed that can NOT create again"));
}

// A custom notice needs no loaded file and writes no day mark. With nothing held it opens the
// built-in panel; otherwise it fills the held one, whichever notice opened that.
TEST_F(NoticeManagerTest, CustomNoticeUsesTheHeldPanelOrTheBuiltInOne) {
  std::vector<engine::GameObject*> clicks;
  M().ShowNoticeUICustom("T", "C", "B", "http://u", [&](engine::GameObject* g) { clicks.push_back(g); }, true);
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->gameObject()->name(), "UI_ServerNotice_Panel");
  EXPECT_EQ(Panel()->ContentText(), "C");
  auto* held = Panel();
  M().ShowNoticeUICustom("T2", "C2", "", "", nullptr, false);
  EXPECT_EQ(Panel(), held);
  EXPECT_EQ(Panel()->Title(), "T2");
  EXPECT_FALSE(config::TypedPrefs::HasKey(NoticeManager::kDailyTickKey));
  M().CloseNoticeUI();
  // The manager lets go of the panel at once, while the object itself is counted only after the
  // next frame.
  EXPECT_EQ(M().HeldPanel(), nullptr);
  Step();
  EXPECT_EQ(OpenPanels("UI_ServerNotice_Panel"), 0);
}

// The built-in window's template damaged (it loads, but carries no notice
// window): the custom notice's empty panel goes as it comes, and does not
// keep the name from the next notice.
TEST_F(NoticeManagerTest, CustomNoticeOnADamagedBuiltInTemplateLeavesNoPanel) {
  // This overwrites the copy in the temporary folder, not the source data. The cache is cleared
  // next, so that the changed file is read and not a template loaded earlier.
  dir_.Write("data/Resources/UIPrefab/UI_ServerNotice_Panel.prefab.json",
             R"({"name": "UI_ServerNotice_Panel", "rect": true})");
  engine::Resources::ClearCache();
  M().ShowNoticeUICustom("T", "C", "B", "", nullptr, true);
  Step();
  EXPECT_EQ(M().HeldPanel(), nullptr);
  // The name must be free again, because a panel path still marked as open would make the next
  // notice fail as already existing.
  EXPECT_FALSE(script::PanelManager::IsOpen(NoticeManager::kLocalPanelPath));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "[PanelManager] UI_ServerNotice_Panel carries no notice window; it is closed"));
  ASSERT_TRUE(LoadNotices("[" + Entry(1) + "]"));
  // An ordinary notice on the same damaged template takes the same way out: no complaint about an
  // existing panel, and again nothing left open.
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  Step();
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "panel has existed that can NOT create again"));
  EXPECT_FALSE(script::PanelManager::IsOpen(NoticeManager::kLocalPanelPath));
}

// Here the template cannot be loaded at all, unlike the damaged one above, which loads but has no
// notice window. The show logs the failure and the manager is left without a panel.
TEST_F(NoticeManagerTest, MissingPanelTemplateIsLoggedAndNothingIsHeld) {
  std::filesystem::remove(dir_.path() / "data" / "Resources" / "UIPrefab" / "UI_ServerNotice_Panel.prefab.json");
  engine::Resources::ClearCache();
  ASSERT_TRUE(LoadNotices("[" + Entry(1) + "]"));
  M().ShowNoticeUI(Type::CloseServerNotice, nullptr, "", "", false);
  Step();
  EXPECT_EQ(M().HeldPanel(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "InvalidPrefab"));
}

}  // namespace
}  // namespace notice_test
