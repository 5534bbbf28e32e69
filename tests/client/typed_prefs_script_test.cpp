// Structured preferences as the booted client's scripts see them: a value
// the player's stored preferences hold comes back whole however deep it
// nests (as deep as the JSON reader takes).
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace
