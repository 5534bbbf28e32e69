// Heap allocations per frame over a whole played demo (--play): the client
// booted in-process on the demo's package, updated from the local file
// server, logged in against the local game server, then the town, the
// battle and the adventure level played by the demo's player scripts. Every
// frame's allocations (operator new of the whole process) are counted and
// the frames of the two busiest paths are reported:
//  - the battle skill, from "the hero casts" to "the skill is over";
//  - the adventure level, from "the own player stands at the level's start"
//    to "the adventure level is over".
// Both stages are played twice (a probe in the game's scripts adds them
// again after the demo's own stages): the first play is the warm-up (the
// first use of pools, clips, property names, texts, buffers) and the second
// play's frames are counted; they must read 0 allocations a frame. The raw
// baseline is the engine's own frame of the same process after the demo's
// end (the world torn down to an empty scene), stepped the same number of
// times, so the ratio compares the allocations of the demo's frames with
// those of a bare frame (both 0 when the frames are allocation-free).
//
// ZQ_ALLOC_TRACE=1 prints a backtrace of every allocation counted after the
// warm-up of a window, to find its source.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "client/probe.h"
#include "client/wiring.h"
#include "devtools/fileserver.h"
#include "devtools/gameserver/game_server.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "support/scratch_dir.h"

namespace {

// Adds the battle and the adventure level again after the demo's stages.
constexpr const char* kAgainProbe = R"(
require("Demo/DemoPlayer")
local again = {}
for _, st in ipairs(DemoPlayer.Stages) do
  if st.name == "the battle" or st.name == "the adventure level" then
    table.insert(again, { name = st.name .. " again", run = st.run })
  end
end
for _, st in ipairs(again) do table.insert(DemoPlayer.Stages, st) end
)";
constexpr float kFrame = 1.0f / 60.0f;

enum Window { kNone, kSkill, kAdventure, kWindows };
const char* const kWindowNames[kWindows] = {"", "skill", "adventure"};

struct Count {
  long frames = 0;        // frames of the window after its warm-up
  long allocs = 0;        // allocations in those frames
  long allocFrames = 0;   // how many of them allocated
  long warmAllocs = 0;    // allocations in the frames of the first play
  long warmFrames = 0;
};

// What the log sink saw: which window the demo stands in. The sink itself
// allocates nothing (it only compares the line with the markers).
std::atomic<int> g_window{kNone};
std::atomic<int> g_sinceStart{0};
std::atomic<int> g_plays[kWindows]{};  // how many times each window opened
std::atomic<bool> g_trace{false};

void OnLine(engine::LogType, std::string_view text) {
  auto has = [&](std::string_view m) { return text.find(m) != std::string_view::npos; };
  if (has("[DemoBattle] the hero casts")) {
    g_window = kSkill;
    g_sinceStart = 0;
    ++g_plays[kSkill];
  } else if (has("[DemoBattle] the skill is over")) {
    g_window = kNone;
  } else if (has("[DemoAdventure] the own player stands at the level's start")) {
    g_window = kAdventure;
    g_sinceStart = 0;
    ++g_plays[kAdventure];
  } else if (has("[Demo] the adventure level is over")) {
    g_window = kNone;
  }
  if (has("rror") || has("[Demo]")) std::fprintf(stderr, "  log: %.*s\n", static_cast<int>(text.size()), text.data());
}

struct Played {
  bool ok = false;
  Count counts[kWindows];
};

Played g_played;

void PlayDemo() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::filesystem::path dir = bench_support::ScratchDir("zq_bench_frames_");
  devtools::GameServer game;
  if (!game.Start()) return;
  const std::string cmd = "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                          " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()) + " '" + ZQ_SOURCE_DIR +
                          "/tools/demo_patch.sh' '" + ZQ_BINARY_DIR + "' '" + (dir / "demo").string() +
                          "' 0 >/dev/null";
  if (std::system(cmd.c_str()) != 0) return;
  devtools::FileServer server(dir / "demo" / "server");
  if (server.Start() <= 0) return;
  client::BootSettings st;
  st.play = true;
  st.dataDir = (dir / "demo" / "data").string();
  st.persistentDir = (dir / "p").string();
  st.bundleDir = (dir / "demo" / "shipped").string();
  st.fileServerUrl = server.BaseUrl();
  std::string error;
  if (!client::ApplySettings(st, error)) {
    std::fprintf(stderr, "bench_frames: %s\n", error.c_str());
    return;
  }
  engine::Debug::SetSink(OnLine);
  client::WireLayers();
  client::InstallProbe(client::ProbeScript{"again.lua", kAgainProbe});
  client::StartGame();
  g_trace = std::getenv("ZQ_ALLOC_TRACE") != nullptr;
  for (int i = 0; i < 20000 && !engine::Application::quitRequested(); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    const int window = g_window.load();
    const int since = g_sinceStart.load();
    const bool warm = window != kNone && g_plays[window].load() < 2;
    const std::uint64_t before = bench::AllocationCount();
    if (window != kNone && !warm && g_trace) {
      std::fprintf(stderr, "frame %s %d\n", kWindowNames[window], since);
      bench::SetTraceAllocations(true);
    }
    engine::Engine::Get().Step(kFrame);
    bench::SetTraceAllocations(false);
    const long n = static_cast<long>(bench::AllocationCount() - before);
    // A frame that opened or closed a window counts for neither side.
    if (window == kNone || g_window.load() != window) continue;
    Count& c = g_played.counts[window];
    if (warm) {
      c.warmAllocs += n;
      ++c.warmFrames;
    } else {
      ++c.frames;
      c.allocs += n;
      if (n > 0) ++c.allocFrames;
    }
    g_sinceStart = since + 1;
  }
  g_played.ok = client::DemoEnded();
  if (!g_played.ok) std::fprintf(stderr, "bench_frames: the demo stood at %s\n", client::DemoStage().c_str());
  engine::Debug::SetSink({});
  client::Shutdown();
  game.Stop();
}

void Report(benchmark::State& state, Window w) {
  PlayDemo();
  const Count& c = g_played.counts[w];
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(c.allocs);
  if (!g_played.ok || c.frames == 0 || g_plays[w].load() != 2) {
    state.SkipWithError("the demo did not play through");
    return;
  }
  state.counters["frames"] = static_cast<double>(c.frames);
  state.counters["allocs/frame"] = static_cast<double>(c.allocs) / static_cast<double>(c.frames);
  state.counters["alloc_frames"] = static_cast<double>(c.allocFrames);
  state.counters["first_play/frame"] =
      static_cast<double>(c.warmAllocs) / static_cast<double>(c.warmFrames > 0 ? c.warmFrames : 1);
}

void BM_BattleSkillFrames(benchmark::State& state) { Report(state, kSkill); }
void BM_AdventureLevelFrames(benchmark::State& state) { Report(state, kAdventure); }

// The bare engine frame of an empty world, for the same count.
void BM_RawEngineFrames(benchmark::State& state) {
  PlayDemo();
  engine::Engine::Reset();
  engine::Engine::Get().Step(kFrame);
  long allocs = 0, frames = 0;
  for (auto _ : bench::Counted(state)) {
    const std::uint64_t before = bench::AllocationCount();
    engine::Engine::Get().Step(kFrame);
    allocs += static_cast<long>(bench::AllocationCount() - before);
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  engine::Engine::Reset();
}

}  // namespace

BENCHMARK(BM_BattleSkillFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdventureLevelFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEngineFrames)->Iterations(600)->Unit(benchmark::kMicrosecond);
ZQ_BENCH_MAIN();
