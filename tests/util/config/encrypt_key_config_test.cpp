// The encrypt key: the packaged number read once, derived and kept; the
// development key table looked up by id. Key numbers never reach the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "util/config/encrypt_key_config.h"

namespace {

namespace fs = std::filesystem;
using util::EncryptKeyConfig;

class EncryptKey : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("zq_util_key_" + std::to_string(rd()));
    fs::create_directories(dir / "Resources");
    engine::Application::SetDataPath(dir.string());
  }
  void TearDown() override {
    engine::ResetWorld();
    fs::remove_all(dir);
  }
  void Asset(const char* text) {
    fs::remove(dir / "Resources" / "encrypt_key.txt");
    if (text) std::ofstream(dir / "Resources" / "encrypt_key.txt") << text;
    engine::Resources::ClearCache();
    key.Forget();
  }
  void Table(const std::string& json) {
    const fs::path p = dir / "ClientFramework/diff_Config/client";
    fs::create_directories(p);
    std::ofstream(p / "encrypt_key.json") << json;
  }
  // No line of the log holds the text.
  static bool Silent(const engine::LogCapture& log, const std::string& text) {
    for (const auto& l : log.lines())
      if (l.text.find(text) != std::string::npos) return false;
    return true;
  }
  fs::path dir;
  EncryptKeyConfig& key = EncryptKeyConfig::Instance();
};

// key = (n rem 10000) + (n quot 10000) * 104729, truncating, wrapping at 32 bits.
TEST_F(EncryptKey, TheNumberIsDerivedIntoTheWorkingKey) {
  const std::pair<std::int32_t, std::int32_t> rows[] = {
      {0, 0},           {4711, 4711},         {10000, 104729},         {-10000, -104729},
      {987654, 10271096}, {123456789, 1292886294}, {-123456789, -1292886294}, {2147483647, 1015510459},
      {-2147483647 - 1, -1015510460},
  };
  for (const auto& [n, k] : rows) EXPECT_EQ(EncryptKeyConfig::Derive(n), k) << n;
  const std::pair<const char*, std::int32_t> assets[] = {
      {" 4711\n", 4711}, {"\r\n987654\t", 10271096}, {"+10000", 104729}, {"-123456789", -1292886294}, {"0", 0}};
  for (const auto& [text, k] : assets) {
    Asset(text);
    engine::LogCapture log;
    EXPECT_EQ(key.GetKey(), k) << text;
    EXPECT_TRUE(Silent(log, std::to_string(k))) << text;
  }
}

TEST_F(EncryptKey, TheKeyIsKeptOnceRead) {
  Asset("4711");
  EXPECT_EQ(key.GetKey(), 4711);
  std::ofstream(dir / "Resources" / "encrypt_key.txt") << "99";
  engine::Resources::ClearCache();
  EXPECT_EQ(key.GetKey(), 4711);
  EXPECT_EQ(EncryptKeyConfig().GetKey(), 4711);  // one key for every instance
}

// A number whose key is -1, the "not read" mark, is read again each time,
// with the same result.
TEST_F(EncryptKey, AKeyOfMinusOneIsReadAgain) {
  Asset("-1");
  EXPECT_EQ(key.GetKey(), -1);
  std::ofstream(dir / "Resources" / "encrypt_key.txt") << "5";
  engine::Resources::ClearCache();
  EXPECT_EQ(key.GetKey(), 5);
}

// A text that is not a number is a reported failure, not a key of 0: it is
// thrown, logged without the text, and nothing is kept.
TEST_F(EncryptKey, AnUnreadableNumberOrAMissingAssetIsAnError) {
  const char* bad[] = {"", "12ab", "4711x", "2147483648", "-2147483649", "1 2", "++1", "+-5", "+-1", "0x10"};
  for (const char* text : bad) {
    Asset(text);
    engine::LogCapture log;
    EXPECT_THROW(key.GetKey(), std::runtime_error) << text;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Can't parse the encrypt key to int type")) << text;
    if (*text) {
      EXPECT_TRUE(Silent(log, text)) << text;
    }
  }
  // Nothing was kept: a good asset is read at the next call.
  std::ofstream(dir / "Resources" / "encrypt_key.txt") << "7";
  engine::Resources::ClearCache();
  EXPECT_EQ(key.GetKey(), 7);

  Asset(nullptr);
  for (int i = 0; i < 2; ++i) {
    engine::LogCapture log;
    EXPECT_THROW(key.GetKey(), std::runtime_error);
    EXPECT_TRUE(log.Contains("Can't find encrypt_key.txt, pleasse check it!"));
  }
}

TEST_F(EncryptKey, TheKeyTableGivesTheKeyOfAnIdOrTheId) {
  EXPECT_EQ(EncryptKeyConfig::keyTablePath(), dir.string() + "/ClientFramework/diff_Config/client/encrypt_key.json");
  Table(R"([{"id":1,"key":5551},{"id":2,"key":"-7772","note":"x"},{"id":1,"key":9993},{"id":3}])");
  engine::LogCapture log;
  EXPECT_EQ(key.RecordEncyptKey(1), 5551);  // the first pair of a repeated id
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Repeating id in Encypt_key.json, which is 1,please chech it."));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "element 4 of encrypt_key.json has no \"key\""));
  EXPECT_EQ(key.keyTable().size(), 2u);  // the pairs before the bad element stay
  EXPECT_EQ(key.RecordEncyptKey(2), -7772);
  EXPECT_EQ(key.RecordEncyptKey(42), 42);
  EXPECT_TRUE(log.Contains("Record encrypt key of id 42: not in the key table"));
  EXPECT_TRUE(log.Contains("Record encrypt key of id 1: found"));
  for (const char* number : {"5551", "7772", "9993"}) EXPECT_TRUE(Silent(log, number)) << number;
  key.Clear();
  EXPECT_TRUE(key.keyTable().empty());
  // GetKey never uses the table.
  Asset("4711");
  EXPECT_EQ(key.GetKey(), 4711);
}

// A number past 32 bits, whether the reader took it as signed or unsigned,
// is refused: 18446744073709551615 is no key -1 and no id -1.
TEST_F(EncryptKey, ATableNumberPast32BitsIsRefused) {
  struct Case {
    const char* table;
    const char* error;
  } cases[] = {
      {R"([{"id":-1,"key":18446744073709551615}])", "element 1 of encrypt_key.json: \"key\" is not a 32-bit integer"},
      {R"([{"id":18446744073709551615,"key":5551}])", "element 1 of encrypt_key.json: \"id\" is not a 32-bit integer"},
      {R"([{"id":-1,"key":18446744073709551614}])", "element 1 of encrypt_key.json: \"key\" is not a 32-bit integer"},
      {R"([{"id":-1,"key":2147483648}])", "element 1 of encrypt_key.json: \"key\" is not a 32-bit integer"},
      {R"([{"id":-1,"key":-2147483649}])", "element 1 of encrypt_key.json: \"key\" is not a 32-bit integer"},
      {R"([{"id":-1,"key":2.5}])", "element 1 of encrypt_key.json: \"key\" is not a 32-bit integer"},
  };
  for (const auto& c : cases) {
    Table(c.table);
    engine::LogCapture log;
    EXPECT_EQ(key.RecordEncyptKey(-1), -1) << c.table;
    EXPECT_TRUE(key.keyTable().empty()) << c.table;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.error)) << c.table;
  }
  // The bounds themselves are keys.
  Table(R"([{"id":-1,"key":2147483647},{"id":-2,"key":-2147483648}])");
  EXPECT_EQ(key.RecordEncyptKey(-1), 2147483647);
  EXPECT_EQ(key.RecordEncyptKey(-2), -2147483648);
}

TEST_F(EncryptKey, AnAbsentOrBrokenTableGivesTheId) {
  const char* tables[] = {nullptr, "{\"id\":1}", "[{\"id\":1,", "null"};
  for (const char* t : tables) {
    fs::remove_all(dir / "ClientFramework");
    if (t) Table(t);
    engine::LogCapture log;
    EXPECT_EQ(key.RecordEncyptKey(1), 1) << (t ? t : "(none)");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Encypt key parse error:base node is not dictionary!"));
    EXPECT_TRUE(key.keyTable().empty());
  }
}

// A table damaged by a slip of the hand is refused without quoting what the
// reader stopped at: that is the key number itself more often than not.
TEST_F(EncryptKey, ABrokenTableIsReportedWithoutItsKeyNumbers) {
  const char* tables[] = {
      R"([{"id":1,"key":86421.}])",       R"([{"id":1,"key":86421e}])",      R"([{"id":1,"key":-86421-}])",
      R"([{"id":1,"key":"86421\q"}])",   "[{\"id\":1,\"key\":\"86421\n\"}]", R"([{"id":1,"key":86421x}])",
  };
  for (const char* t : tables) {
    Table(t);
    engine::LogCapture log;
    EXPECT_EQ(key.RecordEncyptKey(1), 1) << t;
    EXPECT_TRUE(key.keyTable().empty()) << t;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Encypt key parse error:base node is not dictionary!")) << t;
    // Where the reading stopped is still told.
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "parse error at line ")) << t;
    EXPECT_TRUE(Silent(log, "86421")) << t;
  }
}

}  // namespace
