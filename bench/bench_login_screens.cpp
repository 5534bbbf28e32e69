// The login screen's server list with 2,000 servers on the booted client:
// building the screen (the list, 250 pages, 251 option toggles, the pooled
// items), opening the list view, and paging, against plain vector work of
// the same size. Paging must allocate nothing once every page has been shown
// (allocs/iter reads 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/wiring.h"
#include "core/game_manager.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"
#include "launch/config/server_list_config.h"
#include "login/login_manager.h"
#include "login/screens/server_list_entry.h"
#include "login/screens/ui_login_panel_update.h"
#include "login/screens/ui_login_server_option.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/sdk_manager.h"
#include "support/alloc_counter.h"
#include "support/scratch_dir.h"
#include "support/ratio.h"

namespace {

using login::UI_Login_Panel_Update;
constexpr int kServers = 2000;
constexpr float kFrame = 0.016666668f;

void Step(int n = 1) { engine::Engine::Get().Run(n, kFrame); }

std::string ServerListJson() {
  std::string s = R"({"id":1,"name":"demo","version_min":"1.0.0","version_max":"9.9.9","servers":[)";
  for (int i = 1; i <= kServers; ++i) {
    if (i > 1) s += ",";
    s += R"({"id":)" + std::to_string(i) + R"(,"name":"Server )" + std::to_string(i) + R"(","state":)" +
         std::to_string(1 + i % 4) + R"(,"urls_login":["127.0.0.1:1"],"urls_game":["127.0.0.1:2"]})";
  }
  return s + "]}";
}

// The client booted once at the login screen with the list open.
UI_Login_Panel_Update* Screen() {
  static UI_Login_Panel_Update* screen = [] {
    const auto dir = bench_support::ScratchDir("zq_bench_login_screens_");
    client::BootSettings st;
    st.dataDir = std::string(ZQ_SOURCE_DIR) + "/data";
    st.persistentDir = (dir / "p").string();
    st.bundleDir = std::string(ZQ_BINARY_DIR) + "/data";
    st.resourceUpdate = false;
    std::string error;
    if (!client::ApplySettings(st, error)) return static_cast<UI_Login_Panel_Update*>(nullptr);
    std::ofstream((dir / "server_list.json").string()) << ServerListJson();
    launch::ServerListConfig::Instance().Load((dir / "server_list.json").string());
    client::WireLayers();
    client::StartGame();
    for (int i = 0; i < 600 && !(UI_Login_Panel_Update::Current() && core::GameManager::initialize); ++i) Step();
    Step(150);
    sdk::NativeSdkStandIn::SendLoginSuccess("bench");
    Step();
    UI_Login_Panel_Update* p = UI_Login_Panel_Update::Current();
    if (p) p->OnSwitchServerButtonClick();
    return p;
  }();
  return screen;
}

// A click plays the button's sound, and the clicks of a timed loop (no
// frame between them) all sound at once: the frames after the loop, untimed,
// let them end, so that the next benchmark's frames do not mix a thousand
// voices.
void LetTheClicksEnd() { Step(120); }

engine::Toggle* PageToggle(UI_Login_Panel_Update* p, std::size_t option) {
  return p->m_ServerOptions[option]->GetComponent<engine::Toggle>();
}

// One page shown per iteration as the layout shows it when the chosen option
// changes, walking all 250 pages (a first pass shows every page once, so
// that each text has the room of its longest label).
void BM_PageServerList(benchmark::State& state) {
  UI_Login_Panel_Update* p = Screen();
  if (!p) {
    state.SkipWithError("the login screen did not open");
    return;
  }
  const std::int32_t pages = static_cast<std::int32_t>(p->m_ServerPages.size());
  for (std::int32_t k = 1; k <= pages; ++k) {
    login::UILoginServerOption::serverOptionId = k;
    p->DisplayServerList();
  }
  std::int32_t next = 1;
  for (auto _ : bench::Counted(state)) {
    login::UILoginServerOption::serverOptionId = next;
    p->DisplayServerList();
    next = next < pages ? next + 1 : 1;
  }
}
BENCHMARK(BM_PageServerList);

// The same through the page toggles, as a touch does: the toggle group of
// 251 options turns the previous page off first.
void BM_PageServerListByToggle(benchmark::State& state) {
  UI_Login_Panel_Update* p = Screen();
  if (!p) {
    state.SkipWithError("the login screen did not open");
    return;
  }
  const std::size_t options = p->m_ServerOptions.size();
  for (std::size_t i = 1; i < options; ++i) PageToggle(p, i)->set_isOn(true);
  std::size_t next = 1;
  for (auto _ : bench::Counted(state)) {
    PageToggle(p, next)->set_isOn(true);
    next = next + 1 < options ? next + 1 : 1;
  }
  LetTheClicksEnd();
  state.counters["pages"] = static_cast<double>(options - 1);
}
BENCHMARK(BM_PageServerListByToggle);

// The same work on plain vectors: the eight labels and names of a page
// copied from a vector of 2,000 prepared labels into reused strings.
void BM_PlainVectorPage(benchmark::State& state) {
  std::vector<std::string> labels, names;
  for (int i = 1; i <= kServers; ++i) {
    labels.push_back(std::to_string(i) + "区 Server " + std::to_string(i));
    names.push_back(std::to_string(i));
  }
  std::vector<std::string> shownLabels(8), shownNames(8);
  for (std::size_t page = 0; page < labels.size() / 8; ++page)
    for (std::size_t i = 0; i < 8; ++i) shownLabels[i].assign(labels[page * 8 + i]);
  std::size_t page = 0;
  for (auto _ : bench::Counted(state)) {
    for (std::size_t i = 0; i < 8; ++i) {
      shownLabels[i].assign(labels[page * 8 + i]);
      shownNames[i].assign(names[page * 8 + i]);
    }
    benchmark::DoNotOptimize(shownLabels.data());
    page = (page + 1) % (labels.size() / 8);
  }
}
BENCHMARK(BM_PlainVectorPage);

// Opening the list view and going back (the my-servers view selects the
// default server again; the view refresh has no blur layer here).
void BM_OpenServerList(benchmark::State& state) {
  UI_Login_Panel_Update* p = Screen();
  if (!p) {
    state.SkipWithError("the login screen did not open");
    return;
  }
  for (auto _ : bench::Counted(state)) {
    p->OnSwitchServerButtonClick();
    p->OnBackButtonClick();
  }
  LetTheClicksEnd();
}
BENCHMARK(BM_OpenServerList);

// Building the screen with 2,000 servers: the flow closes and opens it again
// and the frames run until the new screen is built.
void BM_BuildScreen(benchmark::State& state) {
  if (!Screen()) {
    state.SkipWithError("the login screen did not open");
    return;
  }
  for (auto _ : bench::Counted(state)) {
    login::LoginManager* lm = login::LoginManager::Instance();
    lm->CloseLogin();
    Step();
    lm->ShowLoginPanel();
    for (int i = 0; i < 20 && !UI_Login_Panel_Update::Current(); ++i) Step();
    Step();
    if (!UI_Login_Panel_Update::Current() || UI_Login_Panel_Update::Current()->m_ServerOptions.size() != 251) {
      state.SkipWithError("the screen was not built");
      return;
    }
  }
}
BENCHMARK(BM_BuildScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

// The plain counterpart: the entries of 2,000 servers, their labels, and 250
// pages as vectors.
void BM_PlainVectorBuild(benchmark::State& state) {
  for (auto _ : bench::Counted(state)) {
    std::vector<login::ServerListEntry> entries;
    std::vector<std::string> labels;
    std::vector<std::vector<login::ServerListEntry>> pages(kServers / 8);
    for (int i = 1; i <= kServers; ++i) {
      entries.emplace_back(i, "Server " + std::to_string(i), 1 + i % 4);
      labels.push_back(std::to_string(i) + "区 Server " + std::to_string(i));
      pages[static_cast<std::size_t>((i - 1) / 8)].push_back(entries.back());
    }
    benchmark::DoNotOptimize(pages.data());
  }
}
BENCHMARK(BM_PlainVectorBuild)->Unit(benchmark::kMillisecond);

}  // namespace

ZQ_BENCH_RATIO(BM_PageServerList, BM_PlainVectorPage);
ZQ_BENCH_RATIO(BM_BuildScreen/iterations:10, BM_PlainVectorBuild);
ZQ_BENCH_MAIN();
