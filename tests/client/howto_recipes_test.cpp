// The recipes of docs/howto.md (and ui.md's "Adding a panel", which the
// first one points to), followed as written: the template, the modules, the
// stage, the table and the probes are the blocks the pages show, taken from
// the pages themselves, written into a copy of the demo's data (scripts,
// tables, bundles), packed as the build packs it and run by the client
// executable on that copy; the C++ lines of "Add a table" run on the booted
// client. A page whose block no longer works fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assets/resource_manager.h"
#include "client_test_support.h"
#include "config/config_table.h"
#include "config/json_manager.h"
#include "support/offline_client.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::OfflineRun;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Page(const std::string& name) { return Read(fs::path(ZQ_SOURCE_DIR) / "docs" / name); }

// The n-th block fenced as `lang` in the section of the page that the
// heading opens (up to the next heading of its level), without the
// indentation of its fence; empty when there is none.
std::string Block(const std::string& page, const std::string& heading, const std::string& lang, int n = 0) {
  std::istringstream in(page);
  std::string line, block;
  bool inSection = false, inBlock = false;
  std::size_t indent = 0;
  int seen = 0;
  while (std::getline(in, line)) {
    if (!inBlock && line.rfind("## ", 0) == 0) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (!inSection) continue;
    const std::size_t at = line.find_first_not_of(' ');
    const std::string text = at == std::string::npos ? std::string() : line.substr(at);
    if (!inBlock) {
      if (text == "```" + lang) {
        inBlock = true;
        indent = at;
      }
      continue;
    }
    if (text == "```") {
      if (seen++ == n) return block;
      block.clear();
      inBlock = false;
      continue;
    }
    block += (line.size() >= indent ? line.substr(indent) : std::string()) + "\n";
  }
  return {};
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A copy of the demo's scripts, tables and bundles that a recipe adds to,
// packed as the build packs it.
class DemoCopy {
 public:
  DemoCopy() {
    fs::create_directories(tmp.path() / "src");
    for (const char* part : {"lua", "config", "bundles"})
      fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / part, tmp.path() / "src" / part, fs::copy_options::recursive);
  }
  void Write(const std::string& rel, const std::string& text) const { tmp.Write("src/" + rel, text); }
  void Append(const std::string& rel, const std::string& text) const {
    std::ofstream(tmp.path() / "src" / rel, std::ios::app) << "\n" << text << "\n";
  }
  // Packs the copy; the folder holding "Android/", as --bundles takes it.
  std::string Pack() const {
    const std::string src = tmp.str("src");
    test_support::Process pack({std::string(ZQ_BINARY_DIR) + "/tools/packbundles/packbundles", "--out",
                                tmp.str("packed"), "--platform", "Android", "--scripts", src + "/lua", "--bundles",
                                src + "/bundles", "--config", src + "/config", "--bundles",
                                std::string(ZQ_BINARY_DIR) + "/demo_sounds"});
    (void)pack.RestOfOutput();
    EXPECT_EQ(pack.Wait(), 0) << pack.Errors();
    return tmp.str("packed");
  }
  // The client on the packed copy with a probe.
  OfflineRun Probe(const std::string& probe, int frames) const {
    tmp.Write("probe.lua", probe);
    return test_support::RunOffline(tmp, {"--bundles", Pack(), "--frames", std::to_string(frames), "--lua",
                                          tmp.str("probe.lua")});
  }

  client_test::TempDir tmp;
};

// The shop panel of ui.md, with its module from howto.md's "Add a script
// behaviour", required from PreLoad.lua as both pages say.
void AddTheShopPanel(const DemoCopy& copy) {
  const std::string ui = Page("ui.md"), howto = Page("howto.md");
  const std::string require = "require(\"UI/UI_Shop_Panel\")";
  ASSERT_NE(ui.find(require), std::string::npos);
  ASSERT_NE(howto.find(require), std::string::npos);
  const std::string tmpl = Block(ui, "## Adding a panel", "json");
  const std::string module = Block(howto, "## Add a script behaviour", "lua");
  ASSERT_FALSE(tmpl.empty());
  ASSERT_FALSE(module.empty());
  copy.Write("bundles/ui_shop_panel/UI_Shop_Panel.prefab.json", tmpl);
  copy.Write("lua/UI/UI_Shop_Panel.lua", module);
  copy.Append("lua/PreLoad.lua", require);
}

TEST(HowtoRecipes, AddAPanelThePanelOpensAndTheProbesFindIt) {
  DemoCopy copy;
  AddTheShopPanel(copy);
  const std::string ui = Page("ui.md");
  // The probe that opens it, and the line ui.md says it prints.
  const OfflineRun opened = copy.Probe(Block(ui, "## Adding a panel", "lua", 0), 120);
  EXPECT_EQ(opened.code, 0) << opened.err;
  const std::string line = "opened\tGameObject: \"UI_Shop_Panel\"\ttrue";
  EXPECT_TRUE(HasLine(opened.out, line)) << opened.err;
  EXPECT_NE(ui.find("prints `" + line + "`"), std::string::npos) << "ui.md names another line";
  EXPECT_TRUE(HasLine(opened.out, "[UI_Shop_Panel] Awake"));
  // The wait for a panel that another script opens.
  const OfflineRun found = copy.Probe(Block(ui, "## Adding a panel", "lua", 1), 120);
  EXPECT_EQ(found.code, 0) << found.err;
  EXPECT_TRUE(HasLine(found.out, "found\tGameObject: \"UI_Demo_Panel\"")) << found.err;
}

TEST(HowtoRecipes, AddAScriptBehaviourItsButtonAnswersATap) {
  DemoCopy copy;
  AddTheShopPanel(copy);
  const OfflineRun r = copy.Probe(R"(
ClientFramework.PanelManager.CreatePanel("UI_Shop_Panel", function(self, panel)
  coroutine.start(function()
    coroutine.step(2)
    print("tapped", Input.TapObject(panel.transform:Find("Btn_Buy").gameObject))
  end)
end, {})
)",
                                  120);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "tapped\ttrue")) << r.err;
  EXPECT_TRUE(HasLine(r.out, "[UI_Shop_Panel] Btn_Buy pressed")) << r.err;
}

TEST(HowtoRecipes, AddADemoStageTheStagePlaysLastAndItsMilestoneMatchesRunShsPattern) {
  DemoCopy copy;
  AddTheShopPanel(copy);
  const std::string howto = Page("howto.md");
  const std::string stage = Block(howto, "## Add a demo stage", "lua");
  ASSERT_FALSE(stage.empty());
  copy.Write("lua/Demo/DemoShop.lua", stage);
  const std::string require = "require(\"Demo/DemoShop\")";
  ASSERT_NE(howto.find(require), std::string::npos);
  copy.Append("lua/Demo/DemoPlayer.lua", require);
  // The demo's player with its stages, as a played run loads it; the last
  // stage is played as the player plays each.
  const OfflineRun r = copy.Probe(R"(
require("Demo/DemoPlayer")
local last = DemoPlayer.Stages[#DemoPlayer.Stages]
print("last stage", last.name)
last.run(function(ok) print("the stage ended", ok) end)
)",
                                  600);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "last stage\tthe shop")) << r.err;
  EXPECT_TRUE(HasLine(r.out, "[UI_Shop_Panel] Btn_Buy pressed")) << r.err;
  EXPECT_TRUE(HasLine(r.out, "the stage ended\ttrue")) << r.err;
  // The entry the recipe adds to run.sh's stages: its pattern (grep -E)
  // finds the stage's milestone in the log (read here as ECMAScript,
  // which takes grep -E's escaped brackets alike).
  std::string entry = Block(howto, "## Add a demo stage", "sh");
  const std::size_t bar = entry.find('|'), close = entry.rfind('"');
  ASSERT_TRUE(bar != std::string::npos && close != std::string::npos && close > bar) << entry;
  EXPECT_NE(entry.find("\"the shop|"), std::string::npos) << entry;
  const std::regex pattern(entry.substr(bar + 1, close - bar - 1));
  EXPECT_TRUE(std::any_of(r.out.begin(), r.out.end(), [&](const std::string& l) { return std::regex_search(l, pattern); }))
      << entry;
}

TEST(HowtoRecipes, AddATableAScriptReadsItsJsonText) {
  DemoCopy copy;
  const std::string howto = Page("howto.md");
  const std::string table = Block(howto, "## Add a table", "json");
  ASSERT_FALSE(table.empty());
  copy.Write("config/normal/Shop.json", table);
  const OfflineRun r = copy.Probe(Block(howto, "## Add a table", "lua"), 3);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "price of sword\t300")) << r.err;
}

// The C++ lines of "Add a table", as the page shows them and compiled here,
// on the booted client whose bundles hold the new table.
class HowtoTable : public client_test::BootedClient {};

TEST_F(HowtoTable, AddATableCxxReadsItsRows) {
  DemoCopy copy;
  copy.Write("config/normal/Shop.json", Block(Page("howto.md"), "## Add a table", "json"));
  client::BootSettings st;
  st.dataDir = std::string(ZQ_SOURCE_DIR) + "/data";
  st.persistentDir = persist.str("p");
  st.bundleDir = copy.Pack();
  st.resourceUpdate = false;
  std::string error;
  ASSERT_TRUE(client::ApplySettings(st, error)) << error;
  client::WireLayers();
  client::StartGame();
  ASSERT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);

  const std::string shown = R"(const std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes("normal/Shop");
std::unique_ptr<config::ConfigTable> table = config::JsonManager::Parse2Table(bytes.value_or(""));
const config::ConfigRow* sword = table ? table->UseRow(2) : nullptr;  // the row whose id is 2
const std::int32_t price = sword ? sword->GetInt("price") : 0;       // 300
)";
  EXPECT_EQ(Block(Page("howto.md"), "## Add a table", "cpp"), shown);
  const std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes("normal/Shop");
  std::unique_ptr<config::ConfigTable> table = config::JsonManager::Parse2Table(bytes.value_or(""));
  const config::ConfigRow* sword = table ? table->UseRow(2) : nullptr;  // the row whose id is 2
  const std::int32_t price = sword ? sword->GetInt("price") : 0;       // 300
  EXPECT_EQ(price, 300);
}

}  // namespace
