// The SDK data record: its insertion order, its "data_ins_key" number, its
// JSON text and the reading of the SDK's texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "sdk/platform/vask_base_data.h"

namespace {

using sdk::VaskBaseData;

TEST(VaskBaseData, ARecordCarriesItsNumberAndKeepsTheOrderKeysWereFirstSet) {
  // The counter is shared by all records, so the expected numbers are relative to its value here:
  // the first record takes that value and each construction moves it on by one. If it reads 4, a
  // is 4, b is 5 and the counter ends at 6.
  const std::int32_t before = VaskBaseData::dataInsCounter();
  VaskBaseData a;
  EXPECT_EQ(a.DataToString(), "{\"data_ins_key\":\"" + std::to_string(before) + "\"}");
  VaskBaseData b;
  b.SetData("data_type", "5");
  EXPECT_EQ(b.DataToString(), "{\"data_ins_key\":\"" + std::to_string(before + 1) + "\",\"data_type\":\"5\"}");
  // Setting a key again keeps its place.
  b.SetData("first", "1");
  b.SetData("second", "2");
  b.SetData("first", "again");
  EXPECT_EQ(b.DataToString(), "{\"data_ins_key\":\"" + std::to_string(before + 1) +
                                  "\",\"data_type\":\"5\",\"first\":\"again\",\"second\":\"2\"}");
  // copyData copies the other's number too and makes no new number.
  a.copyData(b);
  EXPECT_EQ(a.GetData("data_ins_key"), std::to_string(before + 1));
  EXPECT_EQ(VaskBaseData::dataInsCounter(), before + 2);
}

TEST(VaskBaseData, TypedValuesAndReads) {
  VaskBaseData d;
  d.SetData("on", true);
  d.SetData("off", false);
  d.SetData("minus", -5);
  d.SetData("two", "2");
  EXPECT_EQ(d.GetData("on"), "1");
  EXPECT_EQ(d.GetData("off"), "0");
  EXPECT_EQ(d.GetData("minus"), "-5");
  EXPECT_TRUE(d.GetBool("on"));
  // Only the text decides: "1", which SetData writes for true, reads as true, while "2" does not,
  // though it is a nonzero number.
  EXPECT_FALSE(d.GetBool("two"));
  EXPECT_EQ(d.GetInt("minus"), -5);
  EXPECT_EQ(d.GetData("missing"), "");
  // A missing key reads as empty text, which holds no digits, so GetInt throws instead of giving
  // 0.
  EXPECT_THROW(d.GetInt("missing"), std::invalid_argument);
}

TEST(VaskBaseData, TextsOfTheSdkReadBack) {
  struct Row {
    const char* text;
    const char* key;
    const char* value;
  } rows[] = {
      {R"({"result_code":100})", "result_code", "100"},
      {R"({"result_code":"100"})", "result_code", "100"},
      {R"({"result_code":" 100 "})", "result_code", " 100 "},
      {R"({"price":0.99})", "price", "0.99"},
      {R"({"flag":true})", "flag", "True"},
      {R"({"nested":{"a":[1,2]}})", "nested", R"({"a":[1,2]})"},
      {R"({"none":null})", "none", ""},
  };
  // Values are held as text whatever their JSON type, so 100 and "100" read alike. A JSON true
  // becomes "True", not the "1" that SetData stores for a bool.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    VaskBaseData d;
    d.StringToData(std::string(r.text));
    EXPECT_EQ(d.GetData(r.key), r.value);
  }
  VaskBaseData d;
  d.StringToData(std::string(R"({"result_code":" 100 "})"));
  EXPECT_EQ(d.GetInt("result_code"), 100);  // white space around the digits is allowed
  d.StringToData(std::string(R"({"big":99999999999,"flag":true})"));
  // 99999999999 is all digits but above 2147483647, so it fails by range; "True" has no digits and
  // fails as an argument.
  EXPECT_THROW(d.GetInt("big"), std::out_of_range);
  EXPECT_THROW(d.GetInt("flag"), std::invalid_argument);
}

TEST(VaskBaseData, EmptyTextsLeaveNoEntriesAndBadTextsLeaveTheRecordEmpty) {
  for (const std::optional<std::string>& t : {std::optional<std::string>(), std::optional<std::string>(""),
                                              std::optional<std::string>("{}")}) {
    VaskBaseData d;
    d.StringToData(t);
    // Even the "data_ins_key" set at construction is gone: reading a text replaces the entries and
    // does not merge into them.
    EXPECT_EQ(d.size(), 0u);
    EXPECT_EQ(d.DataToString(), "{}");
  }
  // The last two are valid JSON but not objects, and they throw like the broken one. Code that
  // catches the error can't count on the earlier entries.
  for (const char* bad : {"{nope", "[1,2]", "7"}) {
    SCOPED_TRACE(bad);
    VaskBaseData d;
    d.SetData("kept", "x");
    EXPECT_ANY_THROW(d.StringToData(std::string(bad)));
    EXPECT_EQ(d.size(), 0u);
  }
  engine::LogCapture log;
  VaskBaseData d;
  d.StringToData(std::string("null"));
  // Unlike "{}", which leaves an empty map, "null" leaves no map at all and logs an error without
  // throwing.
  EXPECT_EQ(d.attMap(), nullptr);
  EXPECT_TRUE(log.Contains("Json.Deserialize出错，得到null，请检查配置格式！！"));
  d.SetData("after", "1");  // a new empty map first
  EXPECT_EQ(d.DataToString(), R"({"after":"1"})");
}

TEST(VaskBaseData, StringsAreEscapedAsJsonAndReadBackUnchanged) {
  VaskBaseData d;
  // Drops the constructor's "data_ins_key", so the text below holds "s" alone.
  d.StringToData(std::string("{}"));
  d.SetData("s", std::string("say \"hi\"\nback\\slash 名\t\x01"));
  const std::string text = d.DataToString();
  EXPECT_EQ(text, "{\"s\":\"say \\\"hi\\\"\\nback\\\\slash 名\\t\\u0001\"}");
  VaskBaseData back;
  back.StringToData(text);
  EXPECT_EQ(back.GetData("s"), "say \"hi\"\nback\\slash 名\t\x01");
}

}  // namespace
