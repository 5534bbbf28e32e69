// Heap allocations per frame over a whole played demo (--play): the client
// booted in-process on the demo's package, updated from the local file
// server, logged in against the local game server, then the town, the
// battle and the adventure level played by the demo's player scripts. Every
// frame's allocations (every malloc-family call and operator new of the
// whole process; "own" the client's, "lib" the libraries': LuaJIT's script
// heap, Mesa, OpenAL Soft) are counted and the frames of the two busiest
// paths are reported:
//  - the battle skill, from "the hero casts" to "the skill is over";
//  - the adventure level, from "the own player stands at the level's start"
//    to "the adventure level is over".
// Both stages are played twice (a probe in the game's scripts adds them
// again after the demo's own stages): the first play is the warm-up (the
// first use of pools, clips, property names, texts, buffers) and the second
// play's frames are counted; they must read 0 of the client's own a frame
// (a frame that takes a capture is counted apart: it reads pixels back and
// writes a file). The raw
// baseline is the engine's own frame of the same process after the demo's
// end (the world torn down to an empty scene), stepped the same number of
// times, so the ratio compares the allocations of the demo's frames with
// those of a bare frame (both 0 when the frames are allocation-free).
//
// Every frame of the run is timed as well, in real time and in the main
// thread's CPU time (allocations are told apart only in the windows, so the
// counter's unwinding is not timed elsewhere), and the frames are reported by the demo's stage
// (BM_StageFrames/<stage>: the median, the 99th percentile and the maximum,
// frames over 16 ms). Frames are paced at 60 a second, as the client paces
// them. Three kinds of frames are kept apart from a stage's figures and
// reported on their own: the patch load (from the last bundle verified to
// the login screen), scene loads (a frame in which a scene was built or an
// asynchronous load of one was under way) and the main job's captures (the
// recorded drawing runs on the device, comes back and is written as a PNG
// file). A read-back that a script asks for (the masked screen switch's) is
// one of its stage's frames. BM_SlowestFrames lists the slowest frames
// outside those kinds, by the main thread's CPU time and by real time, each
// named by its stage and the last line logged before it.
//
// ZQ_ALLOC_TRACE=1 prints a backtrace of every allocation of the client's own
// counted after the warm-up of a window, to find its source (ZQ_ALLOC_TRACE=all:
// the libraries' as well); ZQ_SLOW_FRAMES=1 lists every frame
// over 16 ms with its stage, its kind and the last line logged before it;
// ZQ_FRAME_LIBS=1 lists every counted frame's heap calls by library and the
// script objects the bindings made in it; ZQ_FRAMES_AFTER=text has
// BM_SlowestFrames list every frame whose last line logged contains text
// (the frames of a step that logs nothing of its own), with the resident set
// at its end.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/probe.h"
#include "client/wiring.h"
#include "devtools/fileserver.h"
#include "devtools/gameserver/game_server.h"
#include "devtools/publisher/publisher_server.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/scene.h"
#include "engine/render/draw_queue.h"
#include "engine/render/gpu_device.h"
#include "engine/render/texture2d.h"
#include "lua/types.h"
#include "net/net_config.h"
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
  long own = 0;           // of those, the client's own
  long allocFrames = 0;   // how many of them allocated
  long warmAllocs = 0;    // allocations in the frames of the first play
  long warmFrames = 0;
  long readBackFrames = 0;  // frames of the second play that took a capture, counted apart
  long readBackAllocs = 0;
  // The counted frames' calls by library (bench::ReadLibraryCalls' slots).
  std::uint64_t byLibrary[bench::kMaxLibraries] = {};
  // Script objects the bindings made in them (lua::ObjectsMade).
  std::uint64_t scriptObjects = 0;
};

// The demo's stages as the player names them (DemoPlay.Stage), in the order
// they play; "the update" stands for the frames before the login screen's
// (boot, update, patch load).
const char* const kStages[] = {"the update",
                               "the login screen",
                               "the login",
                               "the town walk",
                               "the level-up",
                               "the dialogue preview",
                               "the battle",
                               "the adventure level",
                               "the lists and scroll widgets",
                               "the widgets",
                               "the publisher's account and store",
                               "the battle again",
                               "the adventure level again"};
constexpr int kStageCount = static_cast<int>(sizeof kStages / sizeof kStages[0]);

enum FrameKind : unsigned char { kPlain, kPatchLoad, kSceneLoad, kReadBack };

struct FrameTime {
  float ms = 0;     // real time of the frame's Step
  float cpuMs = 0;  // the main thread's CPU time in it
  signed char stage = -1;
  FrameKind kind = kPlain;
  int index = 0;
  long rssKiB = 0;  // the resident set at its end
  char lastLine[96] = {};  // the last line logged before the frame ended
};

// What the log sink saw: which window the demo stands in. The sink itself
// allocates nothing (it only compares the line with the markers).
std::atomic<int> g_window{kNone};
std::atomic<int> g_sinceStart{0};
std::atomic<int> g_plays[kWindows]{};  // how many times each window opened
std::atomic<bool> g_trace{false};
std::atomic<int> g_verified{0};     // bundles verified by the update
std::atomic<bool> g_atLogin{false};  // the login screen is up
std::atomic<int> g_captures{0};      // the main job's captures written
// The last line logged, for the list of slow frames (copied into room kept
// beside it, so that logging allocates nothing here).
char g_lastLine[161];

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
  if (has("size and MD5 verified")) ++g_verified;
  if (has("[Login] the login screen is up")) g_atLogin = true;
  if (has("[Capture] the screen is in") || has("[Capture] no pixels for")) ++g_captures;
  const std::size_t n = std::min(text.size(), sizeof g_lastLine - 1);
  std::copy_n(text.data(), n, g_lastLine);
  g_lastLine[n] = 0;
  if (has("rror") || has("[Demo]")) std::fprintf(stderr, "  log: %.*s\n", static_cast<int>(text.size()), text.data());
}

struct Played {
  bool ok = false;
  Count counts[kWindows];
  std::vector<FrameTime> frames;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int StageIndex(const std::string& name) {
  for (int i = 0; i < kStageCount; ++i)
    if (name == kStages[i]) return i;
  // Before the player scripts start: the boot, the update and the patch load.
  return name.rfind("the launch", 0) == 0 ? 0 : -1;
}

Played g_played;

// ---- the process's memory --------------------------------------------------------

// The resident set in KiB, from /proc/self/statm (read into room on the
// stack: nothing allocated).
long ResidentKiB() {
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  char buf[128];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  long size = 0, resident = 0;
  if (std::sscanf(buf, "%ld %ld", &size, &resident) != 2) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The resident set by what holds it, at the frame of its peak: the GL
// driver's code (Mesa's and LLVM's files: their text and the pages their
// relocations wrote), the benchmark executable's (the client's code), the
// other files mapped (libraries, fonts), anonymous memory (the heap and
// every other mapping without a file); and the engine's own accounting at
// that moment: device memory of its surfaces (targets' colour, depth,
// pictures, the glyph atlas), read-back copies, the script heap.
struct MemoryAt {
  long rssKiB = 0, driverKiB = 0, clientKiB = 0, filesKiB = 0, anonymousKiB = 0;
  engine::gpu::DeviceMemory device;
  std::int64_t readBacks = 0, scriptHeap = 0;
  int stage = -1;
};

bool DriverFile(std::string_view base) {
  static constexpr std::string_view kDriver[] = {"libLLVM", "swrast_dri", "libgallium", "libglapi",
                                                 "libEGL_mesa", "libgbm", "libz3", "libdrm"};
  for (std::string_view d : kDriver)
    if (base.substr(0, d.size()) == d) return true;
  return false;
}

// Sums /proc/self/smaps by kind (read in pieces into kept room).
void ReadBreakdown(MemoryAt& m, const std::string& exe) {
  static char chunk[1 << 16];
  static char line[4096];
  const int fd = open("/proc/self/smaps", O_RDONLY);
  if (fd < 0) return;
  m.driverKiB = m.clientKiB = m.filesKiB = m.anonymousKiB = 0;
  long* into = &m.anonymousKiB;
  std::size_t used = 0;
  auto take = [&](std::string_view l) {
    if (l.substr(0, 4) == "Rss:") {
      long kb = 0;
      std::sscanf(l.data() + 4, "%ld", &kb);
      *into += kb;
      return;
    }
    // A mapping's head: "begin-end perms offset dev inode [path]".
    const std::size_t dash = l.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 16 || l.find(':') < dash) return;
    std::string_view path;
    int fields = 0;
    std::size_t at = 0;
    while (fields < 5 && at < l.size()) {
      at = l.find(' ', at);
      if (at == std::string_view::npos) break;
      while (at < l.size() && l[at] == ' ') ++at;
      ++fields;
    }
    if (fields == 5 && at < l.size()) path = l.substr(at);
    const std::size_t slash = path.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (path.empty() || path.front() == '[') into = &m.anonymousKiB;
    else if (path == exe) into = &m.clientKiB;
    else if (DriverFile(base)) into = &m.driverKiB;
    else into = &m.filesKiB;
  };
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] == '\n') {
        take(std::string_view(line, used));
        used = 0;
      } else if (used < sizeof line - 1) {
        line[used++] = chunk[i];
      }
    }
  }
  close(fd);
}

MemoryAt g_peak;
std::string g_exe;

// After each frame: a breakdown each time the resident set has grown by a
// MiB past the last one taken.
// The resident set now, kept when it is a new peak.
long WatchMemory(int stage) {
  const long rss = ResidentKiB();
  if (rss < g_peak.rssKiB + 1024) return rss;
  g_peak.rssKiB = rss;
  g_peak.stage = stage;
  ReadBreakdown(g_peak, g_exe);
  g_peak.device = engine::gpu::Memory();
  g_peak.readBacks = engine::gpu::Queue::ReadBackBytes();
  g_peak.scriptHeap = lua::ScriptHeapBytes();
  return rss;
}

long PeakResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string l;
  while (std::getline(in, l))
    if (l.rfind("VmHWM:", 0) == 0) return std::atol(l.c_str() + 6);
  return 0;
}

void PlayDemo() {
  static bool done = false;
  if (done) return;
  done = true;
  g_exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::filesystem::path dir = bench_support::ScratchDir("zq_bench_frames_");
  // The server speaks the shipped data's session key, as the booted client
  // does, and is quiet (as ./run.sh starts it).
  devtools::GameServerOptions options;
  options.logPackets = false;
  std::string error;
  const auto net = net::NetConfig::FromFile(std::string(ZQ_SOURCE_DIR) + "/data/Resources/NetConfig.json", &error);
  if (!net) {
    std::fprintf(stderr, "bench_frames: %s\n", error.c_str());
    return;
  }
  options.sessionKey = net->sessionKey;
  devtools::GameServer game(options);
  if (!game.Start()) return;
  const std::string cmd = "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                          " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()) + " '" + ZQ_SOURCE_DIR +
                          "/tools/demo_patch.sh' '" + ZQ_BINARY_DIR + "' '" + (dir / "demo").string() +
                          "' 0 >/dev/null";
  if (std::system(cmd.c_str()) != 0) return;
  devtools::FileServer server(dir / "demo" / "server");
  if (server.Start() <= 0) return;
  // The publisher server as ./run.sh starts it (the demo's application id and
  // signing key, a certificate made at start), so that its stage plays too.
  devtools::PublisherOptions publisherOptions;
  {
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/Resources/PublisherConfig.json");
    const nlohmann::json cfg = nlohmann::json::parse(in, nullptr, false);
    if (!cfg.is_object() || !cfg.contains("AppId") || !cfg.contains("AppKey")) {
      std::fprintf(stderr, "bench_frames: data/Resources/PublisherConfig.json gives no AppId and AppKey\n");
      return;
    }
    publisherOptions.appId = cfg["AppId"].get<std::string>();
    publisherOptions.appKey = cfg["AppKey"].get<std::string>();
  }
  devtools::PublisherServer publisher(publisherOptions);
  if (!publisher.Start(&error)) {
    std::fprintf(stderr, "bench_frames: the publisher server did not start: %s\n", error.c_str());
    return;
  }
  client::BootSettings st;
  st.play = true;
  st.dataDir = (dir / "demo" / "data").string();
  st.persistentDir = (dir / "p").string();
  st.bundleDir = (dir / "demo" / "shipped").string();
  st.fileServerUrl = server.BaseUrl();
  st.publisherUrl = publisher.BaseUrl();
  st.publisherCertificate = publisher.CertificateFile();
  // The captures the main job takes (each frame that takes one reads pixels back).
  st.capturesDir = (dir / "captures").string();
  if (!client::ApplySettings(st, error)) {
    std::fprintf(stderr, "bench_frames: %s\n", error.c_str());
    return;
  }
  engine::Debug::SetSink(OnLine);
  client::WireLayers();
  client::StartDevices();
  client::InstallProbe(client::ProbeScript{"again.lua", kAgainProbe});
  client::StartGame();
  const char* traceWhat = std::getenv("ZQ_ALLOC_TRACE");
  g_trace = traceWhat != nullptr;
  const bool traceLibraries = traceWhat && std::string_view(traceWhat) == "all";
  const bool listSlow = std::getenv("ZQ_SLOW_FRAMES") != nullptr;
  const bool listLibraries = std::getenv("ZQ_FRAME_LIBS") != nullptr;
  // Scene loads: a frame in which a scene was built, or in which an
  // asynchronous load was under way (SceneManager builds those over frames).
  static std::atomic<bool> sceneBuilt{false};
  const int loadedId = engine::SceneManager::AddSceneLoaded([](engine::Scene, engine::LoadSceneMode) { sceneBuilt = true; });
  g_played.frames.reserve(60 * 600);
  int lastVerified = 0;
  bool patchLoad = false;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < 60 * 600 && !engine::Application::quitRequested(); ++i) {
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    if (std::chrono::steady_clock::now() > next) next = std::chrono::steady_clock::now();
    const int stage = StageIndex(client::DemoStage());
    const int captures = g_captures.load();
    sceneBuilt = false;
    const int window = g_window.load();
    const int since = g_sinceStart.load();
    const bool warm = window != kNone && g_plays[window].load() < 2;
    if (window != kNone && !warm && g_trace) {
      std::fprintf(stderr, "frame %s %d\n", kWindowNames[window], since);
      bench::SetTraceAllocations(true, traceLibraries);
    }
    // Who allocated is told apart only in the frames counted (it costs an
    // unwind for each call from inside the runtimes, which would be timed).
    bench::SetClassifyAllocations(window != kNone);
    static bench::LibraryCalls libBefore, libAfter;
    bench::ReadLibraryCalls(libBefore);
    const std::uint64_t objectsBefore = lua::ObjectsMade();
    const bench::AllocationCounts before = bench::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    engine::Engine::Get().Step(kFrame);
    const double cpuMs = ThreadCpuMs() - c0;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const bench::AllocationCounts after = bench::Allocations();
    bench::ReadLibraryCalls(libAfter);
    bench::SetTraceAllocations(false);
    const long n = static_cast<long>(after.allocs - before.allocs);
    // The patch load: from the frame after the last bundle verified to the
    // login screen.
    const bool loading = patchLoad && stage == 0;
    if (g_verified.load() > lastVerified) {
      lastVerified = g_verified.load();
      patchLoad = true;
    }
    if (g_atLogin.load()) patchLoad = false;
    FrameTime f;
    f.ms = static_cast<float>(ms);
    f.cpuMs = static_cast<float>(cpuMs);
    f.stage = static_cast<signed char>(stage);
    f.index = i;
    std::snprintf(f.lastLine, sizeof f.lastLine, "%.95s", g_lastLine);
    f.kind = g_captures.load() != captures ? kReadBack
             : sceneBuilt.load()                              ? kSceneLoad
             : loading                                         ? kPatchLoad
                                                               : kPlain;
    f.rssKiB = WatchMemory(stage);
    if (g_played.frames.size() < g_played.frames.capacity()) g_played.frames.push_back(f);
    if (listSlow && ms > 16.0) {
      static const char* const kinds[] = {"", " (patch load)", " (scene load)", " (capture)"};
      // With the monotonic clock's time of its start (for perf record -k CLOCK_MONOTONIC).
      std::fprintf(stderr, "  frame %d, %s%s: %.1f ms, %.1f ms CPU (from %.6f s); last line: %s\n", i,
                   stage >= 0 ? kStages[stage] : client::DemoStage().c_str(), kinds[f.kind], ms, cpuMs,
                   std::chrono::duration<double>(t0.time_since_epoch()).count(), g_lastLine);
    }
    // A frame that opened or closed a window counts for neither side.
    if (window == kNone || g_window.load() != window) continue;
    Count& c = g_played.counts[window];
    if (!warm && f.kind == kReadBack) {
      // A capture: its pixels come back from the device and go to a file.
      ++c.readBackFrames;
      c.readBackAllocs += n;
      g_sinceStart = since + 1;
      continue;
    }
    if (warm) {
      c.warmAllocs += n;
      ++c.warmFrames;
    } else {
      ++c.frames;
      c.allocs += n;
      c.own += static_cast<long>(after.own - before.own);
      if (n > 0) ++c.allocFrames;
      c.scriptObjects += lua::ObjectsMade() - objectsBefore;
      if (listLibraries) {
        std::fprintf(stderr, "  %s frame %d: %llu binding objects;", kWindowNames[window], since,
                     static_cast<unsigned long long>(lua::ObjectsMade() - objectsBefore));
        for (int k = 0; k < libAfter.count; ++k) {
          const std::uint64_t d = libAfter.calls[k] - (k < libBefore.count ? libBefore.calls[k] : 0);
          if (d) std::fprintf(stderr, " %s %llu", libAfter.names[k], static_cast<unsigned long long>(d));
        }
        std::fprintf(stderr, "\n");
      }
      for (int k = 0; k < libAfter.count; ++k)
        c.byLibrary[k] += libAfter.calls[k] - (k < libBefore.count ? libBefore.calls[k] : 0);
    }
    g_sinceStart = since + 1;
  }
  bench::SetClassifyAllocations(true);
  engine::SceneManager::RemoveSceneLoaded(loadedId);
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
  state.counters["own/frame"] = static_cast<double>(c.own) / static_cast<double>(c.frames);
  state.counters["lib/frame"] = static_cast<double>(c.allocs - c.own) / static_cast<double>(c.frames);
  state.counters["read_back_frames"] = static_cast<double>(c.readBackFrames);
  state.counters["read_back_allocs"] = static_cast<double>(c.readBackAllocs);
  state.counters["alloc_frames"] = static_cast<double>(c.allocFrames);
  // Calls a frame by library ("lib LuaJIT/frame", ...), the libraries that made any.
  bench::LibraryCalls names;
  bench::ReadLibraryCalls(names);
  for (int k = 0; k < names.count; ++k) {
    if (c.byLibrary[k] == 0) continue;
    state.counters[std::string("lib ") + names.names[k] + "/frame"] =
        static_cast<double>(c.byLibrary[k]) / static_cast<double>(c.frames);
  }
  state.counters["binding objects/frame"] = static_cast<double>(c.scriptObjects) / static_cast<double>(c.frames);
  state.counters["first_play/frame"] =
      static_cast<double>(c.warmAllocs) / static_cast<double>(c.warmFrames > 0 ? c.warmFrames : 1);
}

// The median, 99th percentile and maximum of a list of milliseconds (sorted here).
struct Spread {
  double median = 0, p99 = 0, max = 0;
};
Spread SpreadOf(std::vector<double>& v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  s.max = v.back();
  return s;
}

// The frames of one stage: its own (neither load nor capture), then each
// kind kept apart.
void BM_StageFrames(benchmark::State& state) {
  PlayDemo();
  const int stage = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(stage);
  state.SetLabel(kStages[stage]);
  if (!g_played.ok) {
    state.SkipWithError("the demo did not play through");
    return;
  }
  std::vector<double> real, cpu, kept[4];
  int over16 = 0;
  for (const FrameTime& f : g_played.frames) {
    if (f.stage != stage) continue;
    if (f.kind != kPlain) {
      kept[f.kind].push_back(f.ms);
      continue;
    }
    real.push_back(f.ms);
    cpu.push_back(f.cpuMs);
    if (f.ms > 16.0f) ++over16;
  }
  state.counters["frames"] = static_cast<double>(real.size());
  const Spread r = SpreadOf(real), c = SpreadOf(cpu);
  state.counters["median_ms"] = r.median;
  state.counters["p99_ms"] = r.p99;
  state.counters["max_ms"] = r.max;
  state.counters["cpu_median_ms"] = c.median;
  state.counters["cpu_p99_ms"] = c.p99;
  state.counters["cpu_max_ms"] = c.max;
  state.counters["over_16ms"] = over16;
  static const char* const names[] = {"", "patch_load", "scene_load", "capture"};
  for (int k = kPatchLoad; k <= kReadBack; ++k) {
    if (kept[k].empty()) continue;
    const double n = static_cast<double>(kept[k].size());
    const Spread s = SpreadOf(kept[k]);
    state.counters[std::string(names[k]) + "_frames"] = n;
    state.counters[std::string(names[k]) + "_max_ms"] = s.max;
  }
}

// The slowest frames of the run outside the loads and the captures: the ten
// with the most CPU time of the main thread and the ten longest in real
// time, printed with their stage and the last line logged before them.
void BM_SlowestFrames(benchmark::State& state) {
  PlayDemo();
  for (auto _ : state) benchmark::DoNotOptimize(g_played.frames.size());
  if (!g_played.ok) {
    state.SkipWithError("the demo did not play through");
    return;
  }
  std::vector<const FrameTime*> plain;
  for (const FrameTime& f : g_played.frames)
    if (f.kind == kPlain) plain.push_back(&f);
  auto list = [&](const char* what, auto key) {
    std::sort(plain.begin(), plain.end(), [&](const FrameTime* a, const FrameTime* b) { return key(*a) > key(*b); });
    std::fprintf(stderr, "slowest frames by %s (outside loads and captures):\n", what);
    for (std::size_t i = 0; i < plain.size() && i < 10; ++i) {
      const FrameTime& f = *plain[i];
      std::fprintf(stderr, "  frame %d, %s: %.1f ms real, %.1f ms CPU; last line: %s\n", f.index,
                   f.stage >= 0 ? kStages[f.stage] : "?", f.ms, f.cpuMs, f.lastLine);
    }
  };
  list("CPU time", [](const FrameTime& f) { return f.cpuMs; });
  state.counters["cpu_max_ms"] = plain.empty() ? 0.0 : plain.front()->cpuMs;
  list("real time", [](const FrameTime& f) { return f.ms; });
  state.counters["max_ms"] = plain.empty() ? 0.0 : plain.front()->ms;
  int over8 = 0, over16 = 0;
  for (const FrameTime* f : plain) {
    over8 += f->cpuMs > 8.0f;
    over16 += f->ms > 16.0f;
  }
  state.counters["over_8ms_cpu"] = over8;
  state.counters["over_16ms"] = over16;
  if (const char* after = std::getenv("ZQ_FRAMES_AFTER")) {
    static const char* const kinds[] = {"", " (patch load)", " (scene load)", " (capture)"};
    std::fprintf(stderr, "frames whose last line contains \"%s\":\n", after);
    for (const FrameTime& f : g_played.frames)
      if (std::strstr(f.lastLine, after))
        std::fprintf(stderr, "  frame %d, %s%s: %.1f ms real, %.1f ms CPU, %.1f MiB resident at its end\n", f.index,
                     f.stage >= 0 ? kStages[f.stage] : "?", kinds[f.kind], f.ms, f.cpuMs, f.rssKiB / 1024.0);
  }
}

// The peak of the resident set over the played demo (all of this process:
// the client, and the game, file and publisher servers it plays against),
// and its breakdown at the frame that reached it (MiB).
void BM_PeakMemory(benchmark::State& state) {
  PlayDemo();
  for (auto _ : state) benchmark::DoNotOptimize(g_peak.rssKiB);
  if (!g_played.ok) {
    state.SkipWithError("the demo did not play through");
    return;
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
  state.SetLabel(g_peak.stage >= 0 ? kStages[g_peak.stage] : "before the stages");
  state.counters["peak_MiB"] = mib(PeakResidentKiB());
  state.counters["at_MiB"] = mib(g_peak.rssKiB);
  state.counters["driver_code"] = mib(g_peak.driverKiB);
  state.counters["client_code"] = mib(g_peak.clientKiB);
  state.counters["other_files"] = mib(g_peak.filesKiB);
  state.counters["anonymous"] = mib(g_peak.anonymousKiB);
  state.counters["targets"] = static_cast<double>(g_peak.device.targets) / kMiB;
  state.counters["depth"] = static_cast<double>(g_peak.device.depth) / kMiB;
  state.counters["pictures"] = static_cast<double>(g_peak.device.pictures) / kMiB;
  state.counters["atlas"] = static_cast<double>(g_peak.device.atlas) / kMiB;
  state.counters["read_backs"] = static_cast<double>(g_peak.readBacks) / kMiB;
  state.counters["script_heap"] = static_cast<double>(g_peak.scriptHeap) / kMiB;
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

BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleSkillFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdventureLevelFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrames)->DenseRange(0, kStageCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowestFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEngineFrames)->Iterations(600)->Unit(benchmark::kMicrosecond);
ZQ_BENCH_MAIN();
