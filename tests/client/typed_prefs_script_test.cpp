// Structured preferences as the booted client's scripts see them: a value
// the player's stored preferences hold comes back whole however deep it
// nests (as deep as the JSON reader takes), and a script table that refers
// to the same tables or texts over and over is refused once what it stands
// for passes what one value may be, in place of being written out without
// bound. A daily flag whose stored date lies outside the calendar is no
// flag of any day.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/resources/prefs.h"
#include "support/booted_client.h"

namespace {

// A JSON text of `levels` nested arrays around the object {"leaf":"end"}
// (the object is the innermost level).
std::string NestedText(int levels) {
  std::string text;
  for (int i = 1; i < levels; ++i) text += "[";
  text += R"({"leaf":"end"})";
  for (int i = 1; i < levels; ++i) text += "]";
  return text;
}

const int kNestedCases[] = {1, 64, 65, 100, 256, 257};

// The stored file names each case's key "Deep<levels>".
class TypedPrefsOnClient : public test_support::BootedClient {
 protected:
  void Configure(client::BootSettings& settings) override {
    nlohmann::json entries = nlohmann::json::object();
    for (int levels : kNestedCases)
      entries["Deep" + std::to_string(levels)] = {{"type", "string"}, {"value", NestedText(levels)}};
    const nlohmann::json file = {{"entries", entries}, {"format", 1}};
    dir.Write("p/prefs.json", file.dump());
    (void)settings;
  }
  bool Run(const std::string& chunk) {
    auto* lm = script::LuaManager::Find();
    EXPECT_NE(lm, nullptr);
    const bool ok = lm && lm->state()->DoString(chunk, "test");
    EXPECT_TRUE(ok) << chunk;
    return ok;
  }
  std::string Str(const std::string& expr) {
    if (!Run("__r = tostring(" + expr + ")")) return "<error>";
    return script::LuaManager::Find()->state()->GetGlobal("__r").AsString();
  }
};

// A stored value nested past the levels a script may store reads back with
// every level (a script that reads and stores it again is refused and loses
// nothing); one nested past the reader's limit reads as absent.
TEST_F(TypedPrefsOnClient, AStoredValueReadsBackWithEveryLevelItHolds) {
  Run("function __depth(t) local n = 0; while type(t) == 'table' do n = n + 1; t = t[1] or t.leaf end; return n end "
      "function __leaf(t) while type(t) == 'table' and t[1] do t = t[1] end; return type(t) == 'table' and t.leaf end");
  for (int levels : kNestedCases) {
    const std::string key = "'Deep" + std::to_string(levels) + "'";
    if (levels > 256) {
      EXPECT_EQ(Str("TypedPrefs.Get(" + key + ")"), "nil") << levels;
      continue;
    }
    EXPECT_EQ(Str("__depth(TypedPrefs.Get(" + key + "))"), std::to_string(levels)) << levels;
    EXPECT_EQ(Str("__leaf(TypedPrefs.Get(" + key + "))"), "end") << levels;
    const std::string before = engine::PlayerPrefs::GetString("Deep" + std::to_string(levels));
    Run("__ok, __err = pcall(TypedPrefs.Set, " + key + ", TypedPrefs.Get(" + key + "))");
    EXPECT_EQ(Str("__ok"), levels <= 64 ? "true" : "false") << levels;
    EXPECT_EQ(nlohmann::json::parse(engine::PlayerPrefs::GetString("Deep" + std::to_string(levels))),
              nlohmann::json::parse(before))
        << levels;
    EXPECT_EQ(Str("__depth(TypedPrefs.Get(" + key + "))"), std::to_string(levels)) << levels;
  }
}

// What a script hands over to be written out as JSON (a value to store, a
// text's format arguments) may share its tables and texts; once the text it
// stands for would pass the limit it is refused with an error that says so,
// the key keeps what it held, and the client goes on.
TEST_F(TypedPrefsOnClient, AValueThatStandsForTooLongATextIsRefused) {
  Run(R"(
    -- A chain of tables each holding the next one twice: 2^n leaves.
    function __shared(n) local t = 'leaf'; for i = 1, n do t = {t, t} end; return t end
    -- One text of `mib` MiB, `times` times over.
    function __texts(mib, times) local s = string.rep('x', mib * 1048576); local t = {}
      for i = 1, times do t[i] = s end; return t end
    function __cycle() local t = {}; t[1] = t; return t end
  )");
  struct Case {
    std::string value;
    bool stored;
    std::string error;  // part of the error when refused
  };
  const std::vector<Case> cases = {
      {"__shared(10)", true, ""},
      {"__texts(4, 1)", true, ""},
      {"__texts(1, 6)", true, ""},
      {"__shared(60)", false, "MiB"},
      {"__shared(40)", false, "MiB"},
      {"__texts(1, 40)", false, "MiB"},
      {"__texts(3, 3)", false, "MiB"},
      {"__texts(8, 1000000)", false, "MiB"},
      {"{a = __shared(50), b = 1}", false, "MiB"},
      {"__cycle()", false, "deep"},
  };
  for (const Case& c : cases) {
    Run("TypedPrefs.Set('Shared', 'before')");
    Run("__ok, __err = pcall(TypedPrefs.Set, 'Shared', " + c.value + ")");
    EXPECT_EQ(Str("__ok"), c.stored ? "true" : "false") << c.value;
    if (c.stored) {
      Run("__v = " + c.value);
      const std::string text = engine::PlayerPrefs::GetString("Shared");
      Run("TypedPrefs.Set('Again', TypedPrefs.Get('Shared'))");
      EXPECT_EQ(engine::PlayerPrefs::GetString("Again"), text) << c.value;
      EXPECT_NE(Str("TypedPrefs.Get('Shared')"), "before") << c.value;
    } else {
      EXPECT_NE(Str("__err").find(c.error), std::string::npos) << c.value << ": " << Str("__err");
      EXPECT_EQ(Str("TypedPrefs.Get('Shared')"), "before") << c.value;
    }
  }
  // A text's format arguments, as one list and as a list with holes.
  for (const std::string args : {"__shared(60)", "{__shared(60)}", "{__shared(60), nil, 'x'}",
                                 "{__texts(1, 40), nil, __texts(1, 40)}"}) {
    Run("__ok, __err = pcall(function() return LanguageService.Instance:GetFromFileWithParam(TextType.INTERFACE, "
        "1024, " + args + ") end)");
    EXPECT_EQ(Str("__ok"), "false") << args;
    EXPECT_NE(Str("__err").find("MiB"), std::string::npos) << args << ": " << Str("__err");
  }
  // Small arguments still make the text.
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.INTERFACE, 1024, {__shared(3)})"),
            "知道了");
}

// A text's format arguments given one by one are bounded as one list of
// them is: together, not each by itself.
TEST_F(TypedPrefsOnClient, FormatArgumentsGivenOneByOneShareOneBound) {
  Run(R"(
    function __texts(mib, times) local s = string.rep('x', mib * 1048576); local t = {}
      for i = 1, times do t[i] = s end; return t end
    function __text(mib) return string.rep('y', mib * 1048576) end
  )");
  struct Case {
    std::string args;
    bool made;
  };
  const std::vector<Case> cases = {
      {"__texts(1, 3), __texts(1, 3)", true},
      {"__text(2), __text(2), __text(2)", true},
      {"__texts(1, 6), __texts(1, 6)", false},
      {"__text(5), __text(5)", false},
      {"__text(1), __text(1), __text(1), __text(1), __text(1), __text(1), __text(1), __text(1), "
       "__text(1), __text(1), __text(1), __text(1), __text(1), __text(1), __text(1), __text(1)",
       false},
      {"__text(7), nil, nil, __text(7)", false},
  };
  for (const Case& c : cases) {
    for (const std::string& given : {c.args, "{" + c.args + "}"}) {
      Run("__ok, __err = pcall(function() return LanguageService.Instance:GetFromFileWithParam(TextType.INTERFACE, "
          "1024, " + given + ") end)");
      EXPECT_EQ(Str("__ok"), c.made ? "true" : "false") << given;
      if (c.made)
        EXPECT_EQ(Str("__err"), "知道了") << given;
      else
        EXPECT_NE(Str("__err").find("MiB"), std::string::npos) << given << ": " << Str("__err").substr(0, 200);
    }
  }
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.INTERFACE, 1024, 'a', 'b')"), "知道了");
}

}  // namespace

namespace {

// Flags the stored file holds, as a script reads them on 5 January 2000
// (local time): a date whose year, month, day or time has more digits than
// any calendar takes names no day, however its digits would wrap.
struct StoredFlag {
  std::string text;
  bool today;
};
const StoredFlag kStoredFlags[] = {
    {"2000-01-05", true},
    {"2000/1/5", true},
    {"2000-01-05 07:08:09", true},
    {"2000-01-05T23:59:59", true},
    {"2000-01-04", false},
    {"1999-01-05", false},
    {"4294969296-01-05", false},
    {"-4294965296-01-05", false},
    {"18446744073709553616-01-05", false},
    {"2000-4294967297-05", false},
    {"2000-01-4294967301", false},
    {"2000-01-05 4294967296:00", false},
    {"2000-01-05 00:4294967296", false},
    {"2000-01-05 00:00:4294967296", false},
    {"99999999999999999999999999-01-05", false},
    {"10000-01-05", false},
};

class DailyFlagsOnClient : public test_support::BootedClient {
 protected:
  void Configure(client::BootSettings& settings) override {
    nlohmann::json entries = nlohmann::json::object();
    for (std::size_t i = 0; i < std::size(kStoredFlags); ++i)
      entries["Flag" + std::to_string(i)] = {{"type", "string"}, {"value", kStoredFlags[i].text}};
    const nlohmann::json file = {{"entries", entries}, {"format", 1}};
    dir.Write("p/prefs.json", file.dump());
    (void)settings;
  }
  std::string Str(const std::string& expr) {
    auto* lm = script::LuaManager::Find();
    EXPECT_NE(lm, nullptr);
    if (!lm || !lm->state()->DoString("__r = tostring(" + expr + ")", "test")) return "<error>";
    return lm->state()->GetGlobal("__r").AsString();
  }
};

TEST_F(DailyFlagsOnClient, AStoredDateOutsideTheCalendarIsNoFlagOfToday) {
  // 2000-01-05 12:00:00 UTC, local time the same.
  engine::ManualClock clock(engine::Clock::Get().Monotonic(), 947'073'600'000LL, 0);
  engine::ScopedClock scoped(clock);
  for (std::size_t i = 0; i < std::size(kStoredFlags); ++i) {
    const std::string key = "Flag" + std::to_string(i);
    ASSERT_EQ(engine::PlayerPrefs::GetString(key), kStoredFlags[i].text);
    EXPECT_EQ(Str("DailyFlag.HasFlag('" + key + "')"), kStoredFlags[i].today ? "true" : "false")
        << kStoredFlags[i].text;
  }
  // Setting the flag today makes it today's, whatever it held.
  EXPECT_EQ(Str("(function() DailyFlag.SetFlag('Flag6'); return DailyFlag.HasFlag('Flag6') end)()"), "true");
  EXPECT_EQ(engine::PlayerPrefs::GetString("Flag6"), "2000-01-05");
}

}  // namespace
