/*
 * Checks JSON reading and writing: single values, objects and arrays, files, column tables, lazily
 * read rows and a bit array stored as text. The text readers throw to the caller on malformed
 * input or the wrong kind, while the file readers and Parse2Table turn such failures into log
 * lines and an empty result. A LogCapture therefore stands before the calls under test, and the
 * number of lines shows which layer reported. ParseConfigRows parses only when an enumeration
 * begins.
 */
#include "config/json_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/debug.h"

namespace config {
namespace {

using engine::LogCapture;
using engine::LogType;

TEST(JsonManager, NoValueGivesNoneWithOneMessage) {
  // Each text is read twice and each call logs one line, hence two errors: Deserialize gives a
  // null value, DeserializeObject an empty result.
  for (const char* text : {"", "  \n\t", "null"}) {
    LogCapture log;
    EXPECT_TRUE(JsonManager::Deserialize(text).is_null()) << text;
    EXPECT_FALSE(JsonManager::DeserializeObject(text)) << text;
    ASSERT_EQ(log.Count(LogType::Error), 2u) << text;
    EXPECT_EQ(log.lines()[0].text, JsonManager::kNullResultMessage);
  }
}

TEST(JsonManager, WrongKindAndMalformedTextReachTheCallerUnlogged) {
  LogCapture log;
  EXPECT_THROW(JsonManager::DeserializeObject("[1,2]"), ConfigError);
  EXPECT_THROW(JsonManager::Deserialize("{\"a\":"), nlohmann::json::parse_error);
  EXPECT_THROW(JsonManager::DeserializeColumns(R"({"id":1})"), ConfigError);
  EXPECT_TRUE(log.lines().empty());
}

TEST(JsonManager, UntypedValuesKeepIntegersApartFromDoubles) {
  // -9007199254740993 is -(2^53 + 1), which a double cannot hold; a detour through floating point
  // would give a neighbouring number.
  auto obj = JsonManager::DeserializeObject(R"({"i":1,"d":1.0,"e":1e2,"s":"x","b":true,"n":null,"big":-9007199254740993})");
  ASSERT_TRUE(obj);
  EXPECT_TRUE((*obj)["i"].is_number_integer());
  EXPECT_TRUE((*obj)["d"].is_number_float());
  EXPECT_TRUE((*obj)["e"].is_number_float());
  EXPECT_EQ((*obj)["big"].get<std::int64_t>(), -9007199254740993LL);
  // Member order is kept.
  EXPECT_EQ(obj->begin().key(), "i");
}

// What the reader keeps of an object: members in the order first written, a
// name written again keeping its first place and taking its last value.
TEST(JsonManager, ObjectsKeepFirstPlaceAndLastValueOfARepeatedName) {
  struct Case {
    std::string text;
    std::string kept;  // compact form of what is read; empty for a format error
  };
  // 256 nested arrays are still accepted. The object around them in tooDeep makes 257 levels,
  // which is refused with a ConfigError, not a parse error.
  const std::string deepest = std::string(256, '[') + std::string(256, ']');
  const std::string tooDeep = "{\"a\":" + std::string(256, '[') + std::string(256, ']') + "}";
  const Case cases[] = {
      {R"({"b":1,"a":2,"c":3})", R"({"b":1,"a":2,"c":3})"},
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"a":{"x":1},"b":0,"a":[1,2]})", R"({"a":[1,2],"b":0})"},
      {R"({"a":[1,{"z":1,"y":2,"z":3}],"a":{"q":{"r":1,"r":2}}})", R"({"a":{"q":{"r":2}}})"},
      {R"({"":1,"x":null,"":2})", R"({"":2,"x":null})"},
      {R"({"\u0061":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"a\u0000b":1,"a":2,"a\u0000b":3})", R"({"a\u0000b":3,"a":2})"},
      {R"([{"a":1},{"a":2,"a":3},{}])", R"([{"a":1},{"a":3},{}])"},
      {R"({"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,)"
       R"("k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k18":18,"k19":19,"k20":20,"k3":30,"k19":190,"k1":10})",
       R"({"k1":10,"k2":2,"k3":30,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,)"
       R"("k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k18":18,"k19":190,"k20":20})"},
      {"{\"a\":\"x\xFFy\",\"b\":1,\"a\":\"\xFE\"}", "{\"a\":\"\xEF\xBF\xBD\",\"b\":1}"},
      {deepest, deepest},
      {tooDeep, ""},
  };
  for (const Case& c : cases) {
    LogCapture log;
    if (c.kept.empty()) {
      EXPECT_THROW(JsonManager::Deserialize(c.text), ConfigError) << c.text.substr(0, 40);
      continue;
    }
    EXPECT_EQ(JsonManager::Serialize(JsonManager::Deserialize(c.text)), c.kept) << c.text.substr(0, 40);
    EXPECT_EQ(log.Count(LogType::Error), 0u) << c.text.substr(0, 40);
  }
}

TEST(JsonManager, BrokenObjectsFailAsBefore) {
  for (const char* text : {R"({"a":1,)", R"({"a" 1})", R"({"a":1}})", R"({"a":1} x)", R"({"a":1,"a":})",
                           R"({"a":{"b":1,"b":2)", R"({1:2})", R"({"a":1,,"b":2})"}) {
    LogCapture log;
    EXPECT_THROW(JsonManager::Deserialize(text), nlohmann::json::parse_error) << text;
    EXPECT_THROW(JsonManager::DeserializeObject(text), nlohmann::json::parse_error) << text;
    EXPECT_TRUE(log.lines().empty()) << text;
  }
}

// An object of 200,000 members, in no sorted order and with names written
// again, reads as a smaller one does: first places, last values.
TEST(JsonManager, AnObjectOfManyMembersReadsWhole) {
  constexpr int kMembers = 200000;
  std::vector<int> order(kMembers);
  // 7919 and 200000 share no factor, so the products modulo kMembers visit each number once: 1
  // gives 7919, 26 gives 205894 - 200000 = 5894. The names are thus distinct but unsorted, and
  // order[i] tells which name stands at place i.
  for (int i = 0; i < kMembers; ++i) order[i] = static_cast<int>((static_cast<long long>(i) * 7919) % kMembers);
  std::string text = "{\"inner\":{";
  for (int i = 0; i < kMembers; ++i) {
    if (i) text += ',';
    text += "\"k" + std::to_string(order[i]) + "\":" + std::to_string(i);
  }
  // Every 1000th name again, with its value turned negative.
  for (int i = 0; i < kMembers; i += 1000) text += ",\"k" + std::to_string(order[i]) + "\":" + std::to_string(-i);
  text += "},\"after\":[1]}";
  const auto obj = JsonManager::DeserializeObject(text);
  ASSERT_TRUE(obj);
  ASSERT_EQ(obj->size(), 2u);
  EXPECT_EQ(obj->begin().key(), "inner");
  EXPECT_EQ((*obj)["after"], Value::array({1}));
  const Value& inner = (*obj)["inner"];
  ASSERT_TRUE(inner.is_object());
  ASSERT_EQ(inner.size(), static_cast<std::size_t>(kMembers));
  int i = 0;
  for (auto it = inner.begin(); it != inner.end(); ++it, ++i) {
    // At i = 1000 the name keeps its place but the value is -1000, from the second writing; at i =
    // 1001 it is still 1001.
    ASSERT_EQ(it.key(), "k" + std::to_string(order[i])) << i;
    ASSERT_EQ(it.value().get<int>(), i % 1000 == 0 ? -i : i) << i;
  }
  EXPECT_EQ(inner.find("k" + std::to_string(order[123457]))->get<int>(), 123457);
}

std::string Utf16(const std::string& ascii, bool little) {
  std::string out = little ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
  for (char c : ascii) {
    if (little) out += c, out += '\0';
    else out += '\0', out += c;
  }
  return out;
}

std::string Utf32(const std::string& ascii, bool little) {
  // The lengths are given because the marks hold NUL bytes, at which a plain C string would end.
  // The little-endian mark starts with FF FE, which is the whole UTF-16 one, so a reader has to
  // look for the longer mark first.
  std::string out = little ? std::string("\xFF\xFE\0\0", 4) : std::string("\0\0\xFE\xFF", 4);
  for (char c : ascii) {
    if (little) out += c, out.append(3, '\0');
    else out.append(3, '\0'), out += c;
  }
  return out;
}

TEST(JsonManager, ByteOrderMarks) {
  const std::string json = R"({"a":1})";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"none", json},
      {"utf8", "\xEF\xBB\xBF" + json},
      {"utf16le", Utf16(json, true)},
      {"utf16be", Utf16(json, false)},
      {"utf32le", Utf32(json, true)},
      {"utf32be", Utf32(json, false)},
  };
  for (const auto& c : cases) {
    auto obj = JsonManager::DeserializeObject(c.bytes);
    ASSERT_TRUE(obj) << c.name;
    ASSERT_EQ(obj->size(), 1u) << c.name;
    EXPECT_EQ((*obj)["a"].get<std::int64_t>(), 1) << c.name;
    EXPECT_TRUE((*obj)["a"].is_number_integer()) << c.name;
  }
  // Text beyond ASCII survives the UTF-16 path (a surrogate pair included).
  std::string le = std::string("\xFF\xFE", 2) + std::string("\"\0\x3D\xD8\x00\xDE\"\0", 8);
  // The units D83D and DE00 combine to U+1F600, which takes four bytes in UTF-8.
  EXPECT_EQ(JsonManager::Deserialize(le).get<std::string>(), "\xF0\x9F\x98\x80");
}

// Gives each test a folder with the test's name in it and removes the folder afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zq_cfg_json_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path Write(const std::string& name, const std::string& content) {
    auto p = dir_ / name;
    // The stream is a temporary, closed at the end of the statement, so the content is written out
    // before a reader gets the path. Binary mode keeps line ends and stray bytes as given.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::filesystem::path dir_;
};

using JsonFiles = TempDir;

TEST_F(JsonFiles, DeserializeFileFailuresAreLoggedAndGiveNone) {
  {
    LogCapture log;
    const auto missing = dir_ / "missing.json";
    EXPECT_FALSE(JsonManager::DeserializeFileObject(missing));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, missing.string());
    EXPECT_NE(log.lines()[1].text.find("Exception"), std::string::npos);
  }
  {
    LogCapture log;
    EXPECT_FALSE(JsonManager::DeserializeFileObject(Write("null.json", "null")));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, JsonManager::kNullResultMessage);
  }
  {
    LogCapture log;
    EXPECT_FALSE(JsonManager::DeserializeFileObject(Write("bad.json", "{\"a\":")));
    EXPECT_FALSE(JsonManager::DeserializeFileObject(Write("arr.json", "[1]")));
    // Two lines for each of the two files: the syntax error and the wrong kind of root are both
    // caught here instead of reaching the caller.
    EXPECT_EQ(log.Count(LogType::Error), 4u);
  }
  auto ok = JsonManager::DeserializeFileArray(Write("list.json", "[1,\"a\"]"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 2u);
}

TEST(JsonManager, Parse2Table) {
  auto t = JsonManager::Parse2Table(R"({"id":[3,4],"name":["x","y"]})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Count(), 2);
  {
    LogCapture log;
    // A missing id column still gives a table, only one without rows; the texts in the loop below
    // give no table at all.
    auto no_id = JsonManager::Parse2Table(R"({"name":["x"]})");
    ASSERT_TRUE(no_id);
    EXPECT_EQ(no_id->Count(), 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "数据表中没有id列！！"));
  }
  for (const char* bad : {"{\"id\":[1", "[1,2]", "{\"id\":5}", "null", ""}) {
    LogCapture log;
    EXPECT_FALSE(JsonManager::Parse2Table(bad)) << bad;
    EXPECT_GE(log.Count(LogType::Error), 1u) << bad;
  }
}

TEST(JsonManager, ParseConfigRowsIsLazyAndYieldsOneRow) {
  // Creating the sequence does not parse, so broken text throws only at begin().
  auto bad = JsonManager::ParseConfigRows(std::string("{\"id\":"));
  EXPECT_THROW(bad.begin(), nlohmann::json::parse_error);

  auto seq = JsonManager::ParseConfigRows(std::string(R"({"id":[1,2,3]})"));
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> ids;
    const ConfigRow* same = nullptr;
    for (ConfigRow& row : seq) {
      if (!same) same = &row;
      EXPECT_EQ(same, &row);
      ids.push_back(row.GetInt("id"));
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  }
  LogCapture log;
  int n = 0;
  for (auto& row : JsonManager::ParseConfigRows(std::string(R"({"x":[1]})"))) (void)row, ++n;
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(log.Contains(LogType::Error, "数据表中没有id列！！"));
}

TEST(JsonManager, NestedEnumerationsEachReadTheirOwnFile) {
  auto outer = JsonManager::ParseConfigRows(std::string(R"({"id":[1,2,3],"t":["a","a","a"]})"));
  auto inner = JsonManager::ParseConfigRows(std::string(R"({"id":[7,8],"t":["b","b"]})"));
  std::string outer_seen, inner_seen;
  for (ConfigRow& row : outer) {
    for (ConfigRow& irow : inner) inner_seen += *irow.GetString("t");
    // Read after the inner loop, which matters: if both sequences shared one row, it would now
    // hold an inner b. The inner sequence starts over for each of the three outer rows, giving 3 *
    // 2 letters.
    outer_seen += *row.GetString("t") + std::to_string(row.GetInt("id"));
  }
  EXPECT_EQ(outer_seen, "a1a2a3");
  EXPECT_EQ(inner_seen, "bbbbbb");
}

TEST(JsonManager, SerializeIsCompactAndKeepsOrder) {
  Value v = Value::object();
  v["b"] = "x";
  v["a"] = 1;
  EXPECT_EQ(JsonManager::Serialize(v), R"({"b":"x","a":1})");
  JsonWindowConfigNodeMList list;
  list.functionNodeList.push_back({"n", "t", 3, "s"});
  EXPECT_EQ(JsonManager::Serialize(list),
            R"({"functionNodeList":[{"Name":"n","Title":"t","Index":3,"ScriptString":"s"}]})");
}

TEST(JsonSerializationBitArray, StoredHighestBitFirst) {
  JsonSerializationBitArray bits({true, false, true, false});
  // OnBeforeSerialize has to run before Serialize, as it brings the bits into the flags text. Bit
  // 0 is the last character, so true, false, true, false is written 0101.
  bits.OnBeforeSerialize();
  EXPECT_EQ(JsonManager::Serialize(Value(bits)), R"({"flags":"0101"})");

  // In 1x the last character is bit 0 and x reads as false, so the result is false, true; an empty
  // text gives no bits.
  const struct {
    const char* flags;
    std::vector<bool> bits;
  } cases[] = {{"0101", {true, false, true, false}}, {"1x", {false, true}}, {"", {}}};
  for (const auto& c : cases) {
    auto read = Value::parse(std::string(R"({"flags":")") + c.flags + "\"}").get<JsonSerializationBitArray>();
    read.OnAfterDeserialize();
    EXPECT_EQ(read.ToBitArray(), c.bits) << c.flags;
  }
}

}  // namespace
}  // namespace config
