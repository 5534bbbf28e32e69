// The configuration classes as scripts see them, in a real script state.
#include "config/lua_bindings.h"

#include <gtest/gtest.h>

#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/language_service.h"
#include "config/typed_prefs.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "lua/state.h"
#include "test_support.h"

namespace config {
namespace {

class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    dir_.Write("config/string/StringConfig_Hint.json", R"({"id":[1,2],"string":["A","B {0} {1}"]})");
    BindConfig(state_);
  }
  void TearDown() override {
    state_.Close();
    engine::ResetWorld();
  }
  // Runs a chunk that must succeed.
  void Run(const std::string& code) { ASSERT_TRUE(state_.DoString(code)) << code; }
  std::string Str(const std::string& expr) {
    Run("__r = tostring(" + expr + ")");
    return state_.GetGlobal("__r").AsString();
  }

  testing::TempFolder dir_;
  testing::ScopedSources sources_{dir_.path()};
  testing::ScopedPrefs prefs_;
  lua::State state_;
};

TEST_F(Bindings, Client) {
  Run("Client.Zone = 12; Client.ZoneName = 'East'; Client.LoginUrls = {'a:1', 'b:2'}; Client.groupSuffix = 2");
  EXPECT_EQ(Client::Zone(), 12);
  EXPECT_EQ(Client::ZoneName(), "East");
  EXPECT_EQ(Client::LoginUrls(), (std::vector<std::string>{"a:1", "b:2"}));
  EXPECT_EQ(Str("Client.ChannelToGetGoodsId"), "50200");
  EXPECT_EQ(Str("Client.GameID"), "default");
  EXPECT_EQ(Str("#Client.LoginUrls"), "2");
  Run("Client.Version = '9.9.9.9'");
  EXPECT_EQ(Client::Version(), "9.9.9.9");
}

// The zone's name is text that may be absent: none before a server is chosen,
// and scripts may set it back to nil.
TEST_F(Bindings, ClientZoneNameMayBeNil) {
  EXPECT_EQ(Str("Client.ZoneName"), "nil");
  Run("Client.ZoneName = 'East'");
  EXPECT_EQ(Str("Client.ZoneName"), "East");
  Run("Client.ZoneName = nil");
  EXPECT_EQ(Str("Client.ZoneName"), "nil");
  EXPECT_FALSE(Client::ZoneNameOrNone());
  EXPECT_EQ(Client::ZoneName(), "");  // native readers see the empty text
  Run("Client.ZoneName = ''");
  EXPECT_EQ(Str("Client.ZoneName"), "");
  EXPECT_TRUE(Client::ZoneNameOrNone());
}

TEST_F(Bindings, DebugConfig) {
  const auto file = dir_.Write("debug.json", R"({"gm_view_flag":1,"Res_loading_show_button_type":2,)"
                                             R"("Res_loading_show_button_url_1":"http://a","gm":"x"})");
  Run("ok = DebugConfig.Instance:Load('" + file.string() + "')");
  EXPECT_EQ(Str("ok"), "true");
  EXPECT_EQ(Str("DebugConfig.Instance:GMViewFlag()"), "1");
  Run("r, t, u1, u2 = DebugConfig.Instance:GetResLoadingShowBtnState()");
  EXPECT_EQ(Str("r"), "true");
  EXPECT_EQ(Str("t"), "2");
  EXPECT_EQ(Str("u1"), "http://a");
  EXPECT_EQ(Str("u2"), "");
  Run("own = DebugConfig.New(); lvl = own:GetQNPayOpenLevel()");
  EXPECT_EQ(Str("lvl"), "2147483647");
  // A conversion error reaches the script as an error, not a crash.
  ASSERT_TRUE(DebugConfig::Instance().ApplyConfig(Value::parse(R"({"gm_view_flag":"abc"})")));
  engine::LogCapture log;
  EXPECT_FALSE(state_.DoString("DebugConfig.Instance:GMViewFlag()"));
}

TEST_F(Bindings, TypedPrefsAndDailyFlag) {
  Run("TypedPrefs.Set('LoginRecord', {{zone = 3, level = 10}})");
  // A script table has no member order of its own: compare unordered.
  EXPECT_EQ(nlohmann::json::parse(engine::PlayerPrefs::GetString("LoginRecord")),
            nlohmann::json::parse(R"([{"zone":3,"level":10}])"));
  Run("rec = TypedPrefs.Get('LoginRecord')");
  EXPECT_EQ(Str("rec[1].zone + rec[1].level"), "13");
  Run("TypedPrefs.Set('name', 'abc'); TypedPrefs.Set('big', 1.5)");
  EXPECT_EQ(engine::PlayerPrefs::GetString("name"), "\"abc\"");
  EXPECT_EQ(Str("TypedPrefs.Get('name')"), "abc");
  EXPECT_EQ(Str("TypedPrefs.Get('big')"), "1.5");
  EXPECT_EQ(Str("TypedPrefs.Get('missing')"), "nil");
  EXPECT_EQ(Str("TypedPrefs.HasKey('name')"), "true");
  Run("TypedPrefs.DeleteKey('name')");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("name"));

  engine::ManualClock clock(0.0, 1767225600000LL + 3600 * 1000);
  engine::ScopedClock scoped(clock);
  EXPECT_EQ(Str("TypedPrefs.ChecIsNewDayByKey('tick')"), "true");
  Run("TypedPrefs.SaveNowTickByKey('tick')");
  EXPECT_EQ(Str("TypedPrefs.ChecIsNewDayByKey('tick')"), "false");
  Run("DailyFlag.SetFlag('d')");
  EXPECT_EQ(Str("DailyFlag.HasFlag('d')"), "true");
  EXPECT_EQ(Str("DailyFlag.ZeroClickRemained"), std::to_string(23 * 3600));
}

// A list with a gap (a slot emptied, a first entry not yet set) keeps each
// entry at its place: what Get gives back is indexed as the script stored it.
TEST_F(Bindings, TypedPrefsKeepAListsEntriesAtTheirPlacesAcrossGaps) {
  struct Case {
    const char* stored;
    const char* read;  // entries 1 to 4 of what Get gives back
  };
  const Case cases[] = {
      {"{'a', nil, 'c'}", "a,nil,c,nil"},
      {"{nil, 'b'}", "nil,b,nil,nil"},
      {"(function() local t = {10, 20, 30, 40}; t[2] = nil; t[3] = nil; return t end)()", "10,nil,nil,40"},
      {"{{x = 1}, nil, {x = 3}}", "table,nil,table,nil"},
  };
  for (const Case& c : cases) {
    Run(std::string("TypedPrefs.Set('slots', ") + c.stored + ")");
    Run("local t = TypedPrefs.Get('slots'); local out = {}; "
        "for i = 1, 4 do out[i] = type(t[i]) == 'table' and 'table' or tostring(t[i]) end; "
        "__r = table.concat(out, ',')");
    EXPECT_EQ(state_.GetGlobal("__r").AsString(), c.read) << c.stored << " stored as "
                                                          << engine::PlayerPrefs::GetString("slots");
  }
  // A table keyed by words or by far-apart numbers is still an object.
  Run("TypedPrefs.Set('map', {[1] = 'a', [1000] = 'b', n = 2})");
  EXPECT_TRUE(nlohmann::json::parse(engine::PlayerPrefs::GetString("map")).is_object());
}

// JSON has no infinity and no NaN: a value holding one (math.huge as a "no
// best time yet", say) is refused with an error, and what the key held stays,
// rather than being stored as null and read back as nil.
TEST_F(Bindings, TypedPrefsRefuseNumbersJsonCannotHold) {
  Run("TypedPrefs.Set('best', {time = 12.5})");
  const char* refused[] = {"math.huge", "-math.huge", "0/0", "{time = math.huge}", "{1, {2, 0/0}}"};
  for (const char* value : refused) {
    Run(std::string("__ok, __err = pcall(TypedPrefs.Set, 'best', ") + value + ")");
    EXPECT_EQ(Str("__ok"), "false") << value;
    EXPECT_NE(Str("__err").find("JSON"), std::string::npos) << value << ": " << Str("__err");
    EXPECT_EQ(Str("TypedPrefs.Get('best').time"), "12.5") << value;
  }
  Run("TypedPrefs.Set('best', {time = 1e308})");
  EXPECT_EQ(Str("TypedPrefs.Get('best').time"), "1e+308");
}

// A key that is no UTF-8 text cannot be written to the file: it is named
// once and kept for the run, and every other preference still reaches the
// disk, those set after it too.
TEST_F(Bindings, AKeyThatIsNoTextCostsNoOtherPreferenceItsSave) {
  const std::filesystem::path file = dir_.path() / "prefs.json";
  ASSERT_TRUE(engine::PlayerPrefs::Open(file));
  engine::LogCapture log;
  auto named = [&log] {
    int n = 0;
    for (const auto& line : log.lines()) n += line.text.find("is no UTF-8 text") != std::string::npos;
    return n;
  };
  Run("TypedPrefs.Set('before', 1); TypedPrefs.Set('bad\\255key', 2); TypedPrefs.Set('after', 'yes')");
  EXPECT_EQ(Str("TypedPrefs.Get('bad\\255key')"), "2");
  EXPECT_EQ(named(), 1);
  engine::PlayerPrefs::Save();
  Run("TypedPrefs.Set('later', 3)");
  engine::PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_EQ(named(), 1);
  EXPECT_FALSE(log.Contains("saving failed"));

  engine::PlayerPrefs::Close();
  ASSERT_TRUE(engine::PlayerPrefs::Open(file));
  EXPECT_EQ(Str("TypedPrefs.Get('before')"), "1");
  EXPECT_EQ(Str("TypedPrefs.Get('after')"), "yes");
  EXPECT_EQ(Str("TypedPrefs.Get('later')"), "3");
  EXPECT_EQ(Str("TypedPrefs.HasKey('bad\\255key')"), "false");
}

// A text that is no UTF-8 (a name cut by bytes in the middle of a
// character, a name in a legacy code page) is stored with its other fields,
// each stray byte read back as U+FFFD, as a stored file with such bytes is
// read; before, the whole value was refused and the key kept its old value.
TEST_F(Bindings, TypedPrefsStoreAValueWhoseTextIsNoUtf8) {
  struct Case {
    const char* name;      // the script expression of the stored name
    const char* readBack;  // the name Get gives back, as UTF-8 bytes
  };
  const Case cases[] = {
      {"string.sub('\\229\\144\\141\\229\\173\\151', 1, 4)", "\xE5\x90\x8D\xEF\xBF\xBD"},  // 名 and a cut 字
      // 你好 in a legacy code page: C4 | E3 BA | C3, each a broken sequence of its own
      {"'\\196\\227\\186\\195'", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"'ok\\255'", "ok\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Run("TypedPrefs.Set('LoginRecord', {{zone = 1, name = 'old'}})");
    Run(std::string("__ok, __err = pcall(TypedPrefs.Set, 'LoginRecord', {{zone = 3, level = 10, name = ") + c.name +
        "}})");
    EXPECT_EQ(Str("__ok"), "true") << c.name << ": " << Str("__err");
    EXPECT_EQ(Str("TypedPrefs.Get('LoginRecord')[1].zone"), "3") << c.name;
    EXPECT_EQ(Str("TypedPrefs.Get('LoginRecord')[1].level"), "10") << c.name;
    EXPECT_EQ(Str("TypedPrefs.Get('LoginRecord')[1].name"), c.readBack) << c.name;
  }
  // A valid text is stored as it is.
  Run("TypedPrefs.Set('name', '\\229\\144\\141')");
  EXPECT_EQ(engine::PlayerPrefs::GetString("name"), "\"\xE5\x90\x8D\"");
}

// Numbers past 2^53 reach scripts as boxed 64-bit integers (a saved tick
// among them); they are stored exactly, not as null.
TEST_F(Bindings, TypedPrefsKeepBoxedIntegersExactly) {
  Run("TypedPrefs.Set('boxed', 9007199254740993LL)");
  EXPECT_EQ(engine::PlayerPrefs::GetString("boxed"), "9007199254740993");
  Run("TypedPrefs.Set('unsigned', 18446744073709551615ULL)");
  EXPECT_EQ(engine::PlayerPrefs::GetString("unsigned"), "18446744073709551615");
  Run("TypedPrefs.Set('rec', {id = -9007199254740993LL, n = 1})");
  EXPECT_EQ(nlohmann::json::parse(engine::PlayerPrefs::GetString("rec")),
            nlohmann::json::parse(R"({"id":-9007199254740993,"n":1})"));
  // What Get gives back is stored again unchanged.
  Run("TypedPrefs.Set('copy', TypedPrefs.Get('boxed'))");
  EXPECT_EQ(engine::PlayerPrefs::GetString("copy"), "9007199254740993");
  EXPECT_EQ(Str("TypedPrefs.Get('copy') == 9007199254740993LL"), "true");
}

// A value nested as deep as a script may store it comes back whole; one
// nested deeper is refused when stored, and the key keeps what it held.
TEST_F(Bindings, TypedPrefsGiveBackEveryLevelTheyStore) {
  Run("function __nest(n) local t = {leaf = 'end'}; for i = 2, n do t = {t} end; return t end "
      "function __depth(t) local n = 0; while type(t) == 'table' do n = n + 1; t = t[1] or t.leaf end; return n end");
  struct Case {
    int levels;
    bool stored;
  };
  const Case cases[] = {{1, true}, {2, true}, {63, true}, {64, true}, {65, false}, {200, false}};
  for (const Case& c : cases) {
    Run("TypedPrefs.Set('deep', 'before')");
    Run("__ok, __err = pcall(TypedPrefs.Set, 'deep', __nest(" + std::to_string(c.levels) + "))");
    EXPECT_EQ(Str("__ok"), c.stored ? "true" : "false") << c.levels;
    if (c.stored) {
      EXPECT_EQ(Str("__depth(TypedPrefs.Get('deep'))"), std::to_string(c.levels));
      Run("local t = TypedPrefs.Get('deep'); while type(t[1]) == 'table' do t = t[1] end; __r = tostring(t.leaf)");
      EXPECT_EQ(state_.GetGlobal("__r").AsString(), "end") << c.levels;
      // What Get gave back is stored again as it was.
      const std::string text = engine::PlayerPrefs::GetString("deep");
      Run("TypedPrefs.Set('deep', TypedPrefs.Get('deep'))");
      EXPECT_EQ(engine::PlayerPrefs::GetString("deep"), text) << c.levels;
    } else {
      EXPECT_NE(Str("__err").find("deep"), std::string::npos) << Str("__err");
      EXPECT_EQ(Str("TypedPrefs.Get('deep')"), "before") << c.levels;
    }
  }
}


// A script's dictionary of 200,000 entries is stored and read back whole, and
// a name two keys share (the text '7' and the number 7) is stored once with
// one of their values.
TEST_F(Bindings, TypedPrefsStoreABigDictionaryWhole) {
  Run("local t = {}; for i = 1, 200000 do t['k' .. i] = i end; t['7'] = 'text'; t[7] = 'number'; t[7.5] = 'half'; "
      "TypedPrefs.Set('big', t)");
  const nlohmann::json stored = nlohmann::json::parse(engine::PlayerPrefs::GetString("big"));
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored.size(), 200002u);
  Run("local t = TypedPrefs.Get('big'); local n, bad = 0, 0; "
      "for k, v in pairs(t) do n = n + 1 end; "
      "for i = 1, 200000 do if t['k' .. i] ~= i then bad = bad + 1 end end; "
      "__r = n .. ' ' .. bad .. ' ' .. tostring(t['7.5']); __seven = t['7']");
  EXPECT_EQ(state_.GetGlobal("__r").AsString(), "200002 0 half");
  const std::string seven = Str("__seven");
  EXPECT_TRUE(seven == "text" || seven == "number") << seven;
  Run("TypedPrefs.Set('pair', {['7'] = 'text', [7] = 'number'})");
  const Value pair = Value::parse(engine::PlayerPrefs::GetString("pair"));
  ASSERT_TRUE(pair.is_object());
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_TRUE(pair["7"] == "text" || pair["7"] == "number") << pair.dump();
}


TEST_F(Bindings, LanguageService) {
  engine::LogCapture log;
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFile(TextType.HINT, 1)"), "A");
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFile(TextType.HINT, 1, 'x')"), "A");
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 2, 7, 'x')"), "B 7 x");
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 2, {8, 9})"), "B 8 9");
  EXPECT_EQ(Str("LanguageService.Default"), "Chinese");
  EXPECT_EQ(Str("LanguageService.Languages[1]"), "Chinese");
  EXPECT_EQ(Str("TextType.ZORVIKEGG"), "8");
  // A handle kept across Clear reads absent instead of pointing at freed memory.
  Run("old = LanguageService.Instance; old:Clear()");
  EXPECT_EQ(Str("IsNull(old)"), "true");
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFile(TextType.HINT, 1)"), "A");
  Run("mine = LanguageService.New(); mine.Language = 'Chinese'");
  EXPECT_EQ(Str("mine.Language"), "Chinese");
}

// A text table saved in a legacy code page (a translator's "ä" as the one
// byte 0xE4) is read as a UTF-8 reader decodes it: each such byte stands as
// U+FFFD, and every text of the table is there, none lost to a stray byte.
TEST_F(Bindings, ATextTableWithBytesThatAreNoUtf8KeepsEveryText) {
  dir_.Write("config/string/StringConfig_Hint.json",
             "{\"id\":[1,2,3],\"string\":[\"Best\xE4tigen\",\"B {0}\",\"\xE6\x97\xA5 \xFF\xFE\"]}");
  engine::LogCapture log;
  Run("LanguageService.Instance.Language = 'Chinese'");
  const struct {
    const char* call;
    const char* text;
  } kReads[] = {
      {"GetFromFile(TextType.HINT, 1)", "Best\xEF\xBF\xBDtigen"},
      {"GetFromFileWithParam(TextType.HINT, 2, 7)", "B 7"},
      {"GetFromFile(TextType.HINT, 3)", "\xE6\x97\xA5 \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& r : kReads)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:") + r.call), r.text) << r.call;
  EXPECT_FALSE(log.Contains("format error"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no UTF-8"));
}

TEST_F(Bindings, GetFromFileGivesTheTablesOwnTextAfterEachReload) {
  engine::LogCapture log;
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFile(TextType.HINT, 1)"), "A");
  // A language change reloads the tables: the scripts read the new text.
  dir_.Write("config/string/StringConfig_Hint.json",
             R"({"id":[1,2,3],"string":["a text longer than a short string's room",null,"C"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  const struct {
    const char* call;
    const char* text;
  } kReads[] = {
      {"GetFromFile(TextType.HINT, 1)", "a text longer than a short string's room"},
      {"GetFromFile(TextType.HINT, 1, 'x')", "a text longer than a short string's room"},
      {"GetFromFile(TextType.HINT, 2)", "nil"},  // a null cell
      {"GetFromFile(TextType.HINT, 3, 'x')", "C"},
      {"GetFromFile(TextType.HINT, 9)", "ERROR_TEXT"},
      {"GetFromFile(TextType.HINT, 9, 'x')", "ERROR_TEXT"},
  };
  for (const auto& r : kReads)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:") + r.call), r.text) << r.call;
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "HINT Localization ID Not Found : 9"));
}

// A format argument a script gives as nil keeps its place: the arguments
// after it stay under their own numbers, and the nil shows as nothing.
TEST_F(Bindings, GetFromFileWithParamKeepsEachArgumentInItsPlace) {
  dir_.Write("config/string/StringConfig_Hint.json",
             R"({"id":[2,3,4],"string":["B {0} {1}","{0}-{1}-{2}","[{3}]"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  engine::LogCapture log;
  const struct {
    const char* args;
    const char* text;
  } kCalls[] = {
      {"2, 7, 'x'", "B 7 x"},
      {"2, nil, 'x'", "B  x"},
      {"3, 'a', nil, 'c'", "a--c"},
      {"3, nil, nil, 'c'", "--c"},
      {"4, nil, nil, nil, 'd'", "[d]"},
      {"3, 'a', 'b', 'c'", "a-b-c"},
      // A table of the arguments holds its nils as holes: each argument
      // still stands under its own number.
      {"3, {'a', nil, 'c'}", "a--c"},
      {"3, {nil, nil, 'c'}", "--c"},
      {"4, {[4] = 'd'}", "[d]"},
      {"3, {[1] = 'a', [3] = 'c', [2] = 'b'}", "a-b-c"},
  };
  for (const auto& c : kCalls)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, ") + c.args + ")"), c.text)
        << c.args;
  EXPECT_FALSE(log.Contains("GetFromFileWithParam Error"));
  // A placeholder past the last argument given is still a format error.
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 3, nil, 'b')"),
            "<color=red>GetFromFileWithParam Error:HINT,3</color>");
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 3, {nil, 'b'})"),
            "<color=red>GetFromFileWithParam Error:HINT,3</color>");
}

// A text of five placeholders or more takes its arguments one by one as
// well as in a table: a mail line "{0} sent {1} x{2} to {3} on {4}" is
// formatted, not refused as a call of too many arguments.
TEST_F(Bindings, GetFromFileWithParamTakesFiveArgumentsAndMoreOneByOne) {
  dir_.Write("config/string/StringConfig_Hint.json",
             R"({"id":[5,16],"string":["{0} sent {1} x{2} to {3} on {4}",)"
             R"("{0}{1}{2}{3}{4}{5}{6}{7}{8}{9}|{10}|{11}|{12}|{13}|{14}|{15}"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  engine::LogCapture log;
  const struct {
    const char* args;
    const char* text;
  } kCalls[] = {
      {"5, 'Ann', 'gems', 3, 'Bo', 'Monday'", "Ann sent gems x3 to Bo on Monday"},
      {"5, 'Ann', nil, 3, nil, 'Monday'", "Ann sent  x3 to  on Monday"},
      {"5, {'Ann', 'gems', 3, 'Bo', 'Monday'}", "Ann sent gems x3 to Bo on Monday"},
      {"16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15", "0123456789|10|11|12|13|14|15"},
  };
  for (const auto& c : kCalls)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, ") + c.args + ")"), c.text)
        << c.args;
  EXPECT_FALSE(log.Contains("GetFromFileWithParam Error"));
  EXPECT_FALSE(log.Contains("invalid arguments"));
}

// Padded or repeated items of a long text are limited all together, not
// only one by one: twenty items each padded just below the one-item limit
// are a format error, not a 20 MB text.
TEST_F(Bindings, GetFromFileWithParamLimitsWhatAllItemsAdd) {
  std::string padded;
  for (int i = 0; i < 20; ++i) padded += "{0,999999}";
  dir_.Write("config/string/StringConfig_Hint.json",
             R"({"id":[1,2],"string":[")" + padded + R"(","[{0,999999}]"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  engine::LogCapture log;
  EXPECT_EQ(Str("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 1, 'x'):sub(1, 80)"),
            "<color=red>GetFromFileWithParam Error:HINT,1</color>");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "GetFromFileWithParam Error:HINT,1 ["));
  // One item padded below the limit still pads.
  EXPECT_EQ(Str("#LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 2, 'x')"), "1000001");
}

// An item's width counts the characters of its text, as the text's reader
// counts them (a character past the basic plane is two), not its bytes: a
// name in Chinese pads to the same column as a name in Latin letters.
TEST_F(Bindings, GetFromFileWithParamPadsAnItemByItsCharacters) {
  dir_.Write("config/string/StringConfig_Hint.json", R"({"id":[1,2],"string":["[{0,6}]","[{0,-6}]"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  const struct {
    const char* args;
    const char* text;
  } kCalls[] = {
      {"1, 'ab'", "[    ab]"},
      {"1, '张三'", "[    张三]"},
      {"2, '张三'", "[张三    ]"},
      {"1, '😀'", "[    😀]"},
      {"2, '张三李四王五'", "[张三李四王五]"},
      {"1, 'abcdefgh'", "[abcdefgh]"},
  };
  for (const auto& c : kCalls)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, ") + c.args + ")"), c.text)
        << c.args;
}

// A pattern's integer places are shown however small the number: a
// countdown "{0:00}:{1:00}" reads 05:07, not 5:7.
TEST_F(Bindings, GetFromFileWithParamShowsThePatternsIntegerPlaces) {
  dir_.Write("config/string/StringConfig_Hint.json",
             R"({"id":[1,2,3,4,5,6],"string":["{0:00}:{1:00}","{0:000.0}","{0:#,##0}","{0:#0.##}","{0:0.00}",)"
             R"("{0:#.##}"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  const struct {
    const char* args;
    const char* text;
  } kCalls[] = {
      {"1, 5, 7", "05:07"},      {"1, 125, 0", "125:00"},   {"1, -5, 7", "-05:07"},
      {"2, 3.5", "003.5"},      {"2, 1234.5", "1234.5"},   {"3, 0", "0"},
      {"3, 1234567", "1,234,567"}, {"4, 0.5", "0.5"},       {"4, 3", "3"},
      {"5, 12.346", "12.35"},    {"5, 0.5", "0.50"},        {"6, 0.5", ".5"},
  };
  for (const auto& c : kCalls)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, ") + c.args + ")"), c.text)
        << c.args;
}

// A number pattern is written whole however many places it asks for: 600
// decimal places are 600 digits, not what a fixed room of about 500 held.
TEST_F(Bindings, GetFromFileWithParamWritesEveryPlaceOfALongPattern) {
  const std::string zeros(600, '0'), hashes(600, '#');
  dir_.Write("config/string/StringConfig_Hint.json", R"({"id":[1,2,3],"string":["{0:0.)" + zeros + R"(}","{0:0.)" +
                                                         hashes + R"(}","{0:#,##0.)" + zeros + R"(}"]})");
  Run("LanguageService.Instance.Language = 'Chinese'");
  const struct {
    const char* args;
    std::string text;
  } kCalls[] = {
      {"1, 0.5", "0.5" + std::string(599, '0')},
      {"1, -2", "-2." + zeros},
      {"2, 0.5", "0.5"},
      {"3, 2^100", "1,267,650,600,228,229,401,496,703,205,376." + zeros},
  };
  engine::LogCapture log;
  for (const auto& c : kCalls)
    EXPECT_EQ(Str(std::string("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, ") + c.args + ")"), c.text)
        << c.args;
  EXPECT_FALSE(log.Contains("GetFromFileWithParam Error"));
}

}  // namespace
}  // namespace config

#include "config/script_services.h"
#include "config/string_const.h"
#include "engine/core/application.h"
#include "script/lua_helper.h"
#include "script/upper_layers.h"

namespace config {
namespace {

TEST(ScriptServices, HelpersReadTheSettledLanguage) {
  testing::TempFolder dir;
  dir.Write("Resources/CSLangType.txt", "English;German");
  testing::ScopedSources sources(dir.path());
  testing::ScopedPrefs prefs;
  StringConst::Reset();
  SavedLanguage::Reset();
  engine::Application::SetSystemLanguage("German");
  InstallScriptServices();
  engine::LogCapture log;
  EXPECT_EQ(script::LuaHelper::GetNowCSLanguage(), "German");
  EXPECT_EQ(script::LuaHelper::GetCSLangTypeList(), (std::vector<std::string>{"English", "German"}));
  script::GetUpperLayers().config = nullptr;
  LanguageService::ResetForTests();
  StringConst::Reset();
  engine::Application::ResetForTests();
}

}  // namespace
}  // namespace config
