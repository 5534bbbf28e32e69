/*
 * Drives the language service over a temporary folder of text tables and checks its lookups,
 * formatting, load errors and reloads. The fixture resets the shared state, writes two small
 * tables and points the config sources at the folder. The first call for the instance loads the
 * tables, so a test that expects load errors writes its extra files and opens its log capture
 * before that call. Hooks and the default language are set on the class, not on one instance, so
 * they carry over to an instance created later.
 */
#include "config/language_service.h"

#include <gtest/gtest.h>

#include "config/sources.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace config {
namespace {

using engine::LogCapture;
using engine::LogType;

// dir_ must stay declared before sources_, which is built from its path; members are destroyed in
// reverse order, so the folder also outlives sources_.
class LanguageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    // The columns pair up by index: id 4 is the third entry and gets the null text. Id 3 is left
    // out so that a lookup can miss.
    dir_.Write("config/string/StringConfig_Hint.json",
               R"({"id":[1,2,4],"string":["A","B {0}",null],"note":["x","y","z"]})");
    dir_.Write("config/string/StringConfig_Interface.json", R"({"id":[16,17],"string":["天","时"]})");
  }
  void TearDown() override { engine::ResetWorld(); }
  testing::TempFolder dir_;
  testing::ScopedSources sources_{dir_.path()};
};

TEST_F(LanguageServiceTest, LookupsAndFormatting) {
  LogCapture log;
  auto& svc = LanguageService::Instance();
  EXPECT_EQ(svc.Language(), "Chinese");
  // Every other table is missing from this folder.
  EXPECT_TRUE(log.Contains(LogType::Error, "Localization Files Not Found :string/StringConfig_Dialogue"));
  log.Clear();
  EXPECT_EQ(svc.GetFromFile(TextType::HINT, 1), "A");
  EXPECT_EQ(svc.GetFromFile(TextType::INTERFACE, 17, "ignored"), "时");
  // A null cell is a row that exists without text, so it gives no value and logs nothing, unlike
  // the absent id 3 below.
  EXPECT_EQ(svc.GetFromFile(TextType::HINT, 4), std::nullopt);
  EXPECT_EQ(svc.GetFromFileWithParam(TextType::HINT, 2, {Value(7)}), "B 7");
  EXPECT_TRUE(log.lines().empty());

  EXPECT_EQ(svc.GetFromFile(TextType::HINT, 3), "ERROR_TEXT");
  EXPECT_TRUE(log.Contains(LogType::Warning, "HINT Localization ID Not Found : 3"));
  // No DESC table was loaded, so the warning names the type instead of the id.
  EXPECT_EQ(svc.GetFromFile(TextType::DESC, 1), "ERROR_TEXT");
  EXPECT_TRUE(log.Contains(LogType::Warning, "Localization Type Not Found : DESC"));
  EXPECT_EQ(svc.GetFromFile(static_cast<TextType>(42), 1), "ERROR_TEXT");
  EXPECT_TRUE(log.Contains(LogType::Warning, "Localization Type Not Found : 42"));

  log.Clear();
  // "B {0}" needs one argument and gets none; the caller receives a coloured error text, not an
  // exception.
  EXPECT_EQ(svc.GetFromFileWithParam(TextType::HINT, 2, {}), "<color=red>GetFromFileWithParam Error:HINT,2</color>");
  EXPECT_TRUE(log.Contains(LogType::Error, "GetFromFileWithParam Error:HINT,2 ["));
  EXPECT_EQ(svc.GetFromFileWithParam(TextType::HINT, 4, {}), "<color=red>GetFromFileWithParam Error:HINT,4</color>");
  EXPECT_EQ(svc.GetFromFileWithParam(TextType::HINT, 9, {}), "ERROR_TEXT");
  // The error goes through the logging library: switched off, it is not written.
  util::DebugLog::SetEnableState(false, false);
  // The same message was logged by the calls above, so the capture must be emptied for the absence
  // check to mean anything.
  log.Clear();
  EXPECT_EQ(svc.GetFromFileWithParam(TextType::HINT, 2, {}), "<color=red>GetFromFileWithParam Error:HINT,2</color>");
  util::DebugLog::SetEnableState(true, false);
  EXPECT_FALSE(log.Contains("GetFromFileWithParam Error"));
}

TEST_F(LanguageServiceTest, MissesRunTheScriptTraceback) {
  std::vector<std::string> chunks;
  LanguageServiceHooks hooks;
  hooks.doString = [&](std::string_view c) { chunks.emplace_back(c); };
  LanguageService::SetHooks(hooks);
  LogCapture log;
  LanguageService::Instance().GetFromFile(TextType::TASK, 1);
  // Exactly one chunk: the many tables missing at load ran no traceback, only the missed lookup
  // did.
  EXPECT_EQ(chunks, std::vector<std::string>{"Debug.LogWarning(debug.traceback())"});
}

TEST_F(LanguageServiceTest, BadRowStopsOnlyItsOwnTable) {
  // The repeated id 1 ends the reading at the second row, so "first" stays and id 3 is never
  // reached.
  dir_.Write("config/string/StringConfig_Item.json", R"({"id":[1,1,3],"string":["first","again","third"]})");
  dir_.Write("config/string/StringConfig_Unit.json", R"({"id":[1,2,3],"string":["u1",5,"u3"]})");
  dir_.Write("config/string/StringConfig_Skill.json", R"({"id":[1,"x"],"string":["s1","s2"]})");
  // The text breaks off inside the array, so it does not parse at all and the error can name no
  // id.
  dir_.Write("config/string/StringConfig_Name.json", R"({"id":[1,2],"string":["n1")");
  LogCapture log;
  auto& svc = LanguageService::Instance();
  EXPECT_TRUE(log.Contains(LogType::Error, "[ReadTextAsset]string/StringConfig_Item format error,id:1"));
  EXPECT_TRUE(log.Contains(LogType::Error, "[ReadTextAsset]string/StringConfig_Unit format error,id:2"));
  EXPECT_TRUE(log.Contains(LogType::Error, "[ReadTextAsset]string/StringConfig_Skill format error,id:x"));
  EXPECT_TRUE(log.Contains(LogType::Error, "[ReadTextAsset]string/StringConfig_Name format error"));
  EXPECT_EQ(svc.StringsByFile().at(static_cast<int>(TextType::ITEM)).size(), 1u);
  EXPECT_EQ(svc.GetFromFile(TextType::ITEM, 1), "first");
  EXPECT_EQ(svc.GetFromFile(TextType::ITEM, 3), "ERROR_TEXT");
  EXPECT_EQ(svc.GetFromFile(TextType::UNIT, 1), "u1");
  EXPECT_EQ(svc.GetFromFile(TextType::SKILL, 1), "s1");
  // The tables after the bad ones loaded as usual.
  EXPECT_EQ(svc.GetFromFile(TextType::HINT, 1), "A");
}

TEST_F(LanguageServiceTest, LanguageChangeReloadsAndReviewTableNeedsReviewMode) {
  dir_.Write("config/string/StringConfig_Review.json", R"({"id":[1],"string":["R"]})");
  auto first = LanguageService::InstancePtr();
  // The file exists, but no review hook is set yet, so its table is not available.
  EXPECT_EQ(first->GetFromFile(TextType::REVIEW, 1), "ERROR_TEXT");
  {
    LogCapture log;
    first->SetLanguage("Klingon");
    EXPECT_TRUE(log.Contains(LogType::Error, "Invalid Language Klingon"));
  }
  // The unknown name is reported yet still becomes the default, and the second instance below
  // starts with it.
  EXPECT_EQ(LanguageService::Default(), "Klingon");
  EXPECT_EQ(first->GetFromFile(TextType::HINT, 1), "A");

  bool review = true;
  LanguageServiceHooks hooks;
  hooks.isReviewMode = [&] { return review; };
  LanguageService::SetHooks(hooks);
  // Clear comes after the hook is set, so the next instance loads its tables with review mode on.
  LanguageService::Clear();
  auto second = LanguageService::InstancePtr();
  EXPECT_NE(first, second);
  EXPECT_EQ(second->Language(), "Klingon");
  EXPECT_EQ(second->GetFromFile(TextType::REVIEW, 1), "R");
  // The old handle still answers.
  EXPECT_EQ(first->GetFromFile(TextType::HINT, 1), "A");
}

TEST(TextType, Names) {
  EXPECT_EQ(TextTypeName(TextType::INTERFACE), "INTERFACE");
  EXPECT_EQ(TextTypeName(TextType::ZORVIKEGG), "ZORVIKEGG");
  EXPECT_EQ(TextTypeName(TextType::REVIEW), "REVIEW");
  // A value outside the enum is named by its number.
  EXPECT_EQ(TextTypeName(static_cast<TextType>(-1)), "-1");
}

}  // namespace
}  // namespace config
