// The resource update as the player lives it, and its download against curl.
//
// BM_UpdateToLoginScreen/MB: the client booted in-process on the demo's
// package (tools/demo_patch.sh, with a filler script of that many MB in the
// patch's script bundle), updated from the local file server and run to the
// login screen, frames paced at 60 a second as the client paces them, with
// the devices the client opens at boot (client::StartDevices: the GPU
// context every frame draws through, and the audio device). Each run is a
// child process of its own, so that it starts from nothing and its peak
// resident set (`peak_rss_mib`, VmHWM) is the client's alone. The update's
// own share is told apart: `update_rss_mib` is the peak less the resident
// set of the frame that shows "Connecting" (booted, devices open, the update
// screen drawn), `update_heap_mib` the same for the bytes in use on the C
// heap (mallinfo2, read after every frame). Every
// frame is timed on the client's own clock (engine::Clock) from the update
// screen's "Connecting" to "[Login] the login screen is up": the slowest
// (`worst_ms`), how many took over 16 ms (`over_16ms`), the frame that shows
// "Updating resource file" and the two after it (`updating_0_ms` ..
// `updating_2_ms`), and the stretch from the last bundle verified to the
// login screen (`load_frames`, `load_worst_ms`). `patch_mb` is what the
// patch's bundles weigh on the wire.
//
// BM_DownloadAndVerifyBundle/MB: one bundle downloaded as the client does it
// (streamed to its file on the transfer's thread, MD5 on the way, checked
// against size and digest, made durable and renamed into place), stepped as
// frames. BM_CurlToFile/MB: libcurl's easy interface writing the same body
// to a file from the same server, which is what a user would write. Both in
// real and in process CPU time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "assets/http_downloader.h"
#include "client/wiring.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "support/scratch_dir.h"
#include "util/md5.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch() { return bench_support::ScratchDir("zq_bench_update_"); }

// The resident set's high-water mark in MiB since the last ResetPeakRss.
double PeakRssMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }
double RssMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}
// The C heap's bytes in use (its arenas' and its own mappings').
double HeapMiB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---- the update to the login screen ----

// What one run found, passed from the child as it is.
struct UpdateFigures {
  bool ok = false;
  int frames = 0;
  int over16 = 0;
  double worstMs = 0;
  double worstCpuMs = 0;  // the main thread's own CPU time in its busiest frame
  double updatingMs[3] = {-1, -1, -1};
  int loadFrames = 0;
  double loadWorstMs = 0;
  double peakRssMiB = 0;
  double connectingRssMiB = 0;  // the frame that shows "Connecting"
  double connectingHeapMiB = 0;
  double peakHeapMiB = 0;  // after any frame from then on
  double seconds = 0;
  double cpuSeconds = 0;
  double patchMB = 0;
};

// Where the run stands, from the client's log lines.
std::atomic<bool> g_connecting{false}, g_updating{false}, g_atLogin{false};
std::atomic<int> g_verified{0};
// The last line logged, for the report of slow frames (ZQ_SLOW_FRAMES=1).
std::string g_lastLine;

void OnLine(engine::LogType type, std::string_view text) {
  auto has = [&](std::string_view m) { return text.find(m) != std::string_view::npos; };
  if (has("[ResUpdate] Connecting")) g_connecting = true;
  if (has("[ResUpdate] Updating resource file")) g_updating = true;
  if (has("size and MD5 verified")) ++g_verified;
  if (has("[Login] the login screen is up")) g_atLogin = true;
  g_lastLine.assign(text.substr(0, 160));
  if (type == engine::LogType::Error)
    std::fprintf(stderr, "  log: %.*s\n", static_cast<int>(text.size()), text.data());
}

// The demo's package and a patch with that many MB of filler, packed once.
const fs::path& Demo(int mb) {
  static std::map<int, fs::path> made;
  if (auto it = made.find(mb); it != made.end()) return it->second;
  const fs::path dir = Scratch() / ("demo" + std::to_string(mb));
  const std::string cmd = std::string("'") + ZQ_SOURCE_DIR + "/tools/demo_patch.sh' '" + ZQ_BINARY_DIR + "' '" +
                          dir.string() + "' " + std::to_string(static_cast<long>(mb) * 1000000L) + " >/dev/null";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "bench_update: %s failed\n", cmd.c_str());
  // The patch's weight on the wire: the bundles its list names that differ
  // from the shipped package's.
  return made[mb] = dir;
}

double PatchMB(const fs::path& demo) {
  std::map<std::string, std::string> shipped;
  auto read = [](const fs::path& list, auto&& each) {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
      const auto a = line.find('|'), b = line.rfind('|');
      if (a == std::string::npos || a == b) continue;
      each(line.substr(0, a), std::atof(line.substr(a + 1, b - a - 1).c_str()), line.substr(b + 1));
    }
  };
  read(demo / "shipped" / "Android" / "files.txt",
       [&](const std::string& n, double, const std::string& md5) { shipped[n] = md5; });
  double bytes = 0;
  read(demo / "server" / "demo" / "assets" / "Android" / "files.txt",
       [&](const std::string& n, double size, const std::string& md5) {
         if (shipped[n] != md5) bytes += size;
       });
  return bytes / 1e6;
}

// One update, in this process: boot, frames until the login screen.
UpdateFigures UpdateOnce(const fs::path& demo) {
  UpdateFigures f;
  ResetPeakRss();
  const double cpu0 = CpuSeconds(RUSAGE_SELF);
  devtools::FileServer server(demo / "server");
  if (server.Start() <= 0) return f;
  client::BootSettings st;
  st.acceptPatch = true;
  st.dataDir = (demo / "data").string();
  st.persistentDir = (Scratch() / ("persist" + std::to_string(::getpid()))).string();
  st.bundleDir = (demo / "shipped").string();
  st.fileServerUrl = server.BaseUrl();
  std::string error;
  if (!client::ApplySettings(st, error)) {
    std::fprintf(stderr, "bench_update: %s\n", error.c_str());
    return f;
  }
  engine::Debug::SetSink(OnLine);
  client::WireLayers();
  client::StartDevices();
  client::StartGame();
  const engine::Clock& clock = engine::Clock::Get();
  constexpr double kFrame = 1.0 / 60.0;
  const double start = clock.Monotonic();
  int updatingFrame = -1, lastVerified = 0;
  bool loading = false;
  for (int i = 0; i < 60 * 600 && !g_atLogin.load() && !engine::Application::quitRequested(); ++i) {
    const bool counted = g_connecting.load();
    const double t0 = clock.Monotonic(), c0 = ThreadCpuSeconds();
    engine::Engine::Get().Step(static_cast<float>(kFrame));
    const double t1 = clock.Monotonic(), cpuMs = (ThreadCpuSeconds() - c0) * 1000.0;
    const double ms = (t1 - t0) * 1000.0;
    if (!counted && !g_connecting.load()) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, kFrame - (t1 - t0))));
      continue;
    }
    ++f.frames;
    const double heap = HeapMiB();
    if (f.frames == 1) {
      f.connectingRssMiB = RssMiB();
      f.connectingHeapMiB = heap;
    }
    f.peakHeapMiB = std::max(f.peakHeapMiB, heap);
    if (ms > 4.0 && std::getenv("ZQ_SLOW_FRAMES"))
      std::fprintf(stderr, "  frame %d: %.1f ms (%.1f ms CPU) [%.6f %.6f], last line: %s\n", f.frames, ms, cpuMs,
                   t0, t1,
                   g_lastLine.c_str());
    f.worstMs = std::max(f.worstMs, ms);
    f.worstCpuMs = std::max(f.worstCpuMs, cpuMs);
    if (ms > 16.0) ++f.over16;
    if (g_updating.load() && updatingFrame < 0) updatingFrame = f.frames;
    if (updatingFrame > 0 && f.frames - updatingFrame < 3) f.updatingMs[f.frames - updatingFrame] = ms;
    // The load: from the frame after the last bundle's verification on.
    if (loading) {
      ++f.loadFrames;
      f.loadWorstMs = std::max(f.loadWorstMs, ms);
    }
    const int verified = g_verified.load();
    if (verified > lastVerified) {
      lastVerified = verified;
      loading = true;
      f.loadFrames = 0;
      f.loadWorstMs = 0;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, kFrame - (t1 - t0))));
  }
  f.ok = g_atLogin.load();
  f.seconds = clock.Monotonic() - start;
  f.cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpu0;
  f.peakRssMiB = PeakRssMiB();
  return f;
}

// The run in a child process; its figures come back through a pipe.
UpdateFigures UpdateInChild(const fs::path& demo) {
  UpdateFigures f;
  int fds[2];
  if (::pipe(fds) != 0) return f;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const UpdateFigures got = UpdateOnce(demo);
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &got, sizeof got);
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid > 0) {
    if (::read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = UpdateFigures{};
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  return f;
}

void BM_UpdateToLoginScreen(benchmark::State& state) {
  const int mb = static_cast<int>(state.range(0));
  const fs::path& demo = Demo(mb);
  UpdateFigures f;
  for (auto _ : bench::Counted(state)) {
    f = UpdateInChild(demo);
    state.SetIterationTime(f.seconds);
  }
  if (!f.ok) {
    state.SkipWithError("the update did not reach the login screen");
    return;
  }
  state.counters["patch_mb"] = PatchMB(demo);
  state.counters["frames"] = f.frames;
  state.counters["worst_ms"] = f.worstMs;
  state.counters["worst_cpu_ms"] = f.worstCpuMs;
  state.counters["over_16ms"] = f.over16;
  for (int i = 0; i < 3; ++i) state.counters["updating_" + std::to_string(i) + "_ms"] = f.updatingMs[i];
  state.counters["load_frames"] = f.loadFrames;
  state.counters["load_worst_ms"] = f.loadWorstMs;
  state.counters["peak_rss_mib"] = f.peakRssMiB;
  state.counters["update_rss_mib"] = f.peakRssMiB - f.connectingRssMiB;
  state.counters["update_heap_mib"] = f.peakHeapMiB - f.connectingHeapMiB;
  state.counters["cpu_s"] = f.cpuSeconds;
}
BENCHMARK(BM_UpdateToLoginScreen)->Arg(0)->Arg(48)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- one bundle's download against curl ----

// One bundle of the size in MB (random bytes: nothing compresses on the way).
const fs::path& PatchBundle(int mb) {
  static std::map<int, fs::path> made;
  if (auto it = made.find(mb); it != made.end()) return it->second;
  const fs::path r = Scratch() / "patch_server";
  fs::create_directories(r);
  const fs::path f = r / ("patch" + std::to_string(mb));
  std::mt19937_64 gen(static_cast<unsigned>(mb));
  std::vector<std::uint64_t> block(1 << 17);
  std::ofstream out(f, std::ios::binary);
  for (int written = 0; written < mb; ++written) {
    for (auto& w : block) w = gen();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  return made[mb] = f;
}

void Quiet() {
  engine::Debug::SetSink([](engine::LogType t, std::string_view m) {
    if (t == engine::LogType::Error) std::fprintf(stderr, "%.*s\n", static_cast<int>(m.size()), m.data());
  });
}

// The client's download and verification of one bundle, stepped as frames
// (each step timed; a frame's pause between steps). `worst_frame_ms` is the
// slowest step, `peak_rss_mib` the process's peak during the runs.
void BM_DownloadAndVerifyBundle(benchmark::State& state) {
  Quiet();
  const int mb = static_cast<int>(state.range(0));
  const fs::path& bundle = PatchBundle(mb);
  const std::uint64_t size = fs::file_size(bundle);
  const std::string md5 = util::Md5OfFile(bundle).value_or("");
  devtools::FileServer server(bundle.parent_path());
  server.Start();
  const std::string target = (Scratch() / "client_download" / "patch").string();
  double worst = 0;
  ResetPeakRss();
  for (auto _ : bench::Counted(state)) {
    assets::HttpDownloader d({server.BaseUrl()});
    auto r = d.DownloadToFile(bundle.filename().string(), size, target,
                              [size, md5](std::uint64_t got, const std::string& digest) {
                                return got == size && digest == md5 ? std::string() : std::string("mismatch");
                              });
    for (;;) {
      const auto t0 = std::chrono::steady_clock::now();
      const bool running = r->MoveNext(0);
      worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (!running) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!d.error().empty() || !d.rejected().empty()) state.SkipWithError("the download failed its check");
  }
  state.counters["peak_rss_mib"] = PeakRssMiB();
  state.counters["worst_frame_ms"] = worst;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  server.Stop();
}

// What a user would write: libcurl's easy interface writing the body to a
// file, from the same server.
void BM_CurlToFile(benchmark::State& state) {
  Quiet();
  const int mb = static_cast<int>(state.range(0));
  const fs::path& bundle = PatchBundle(mb);
  devtools::FileServer server(bundle.parent_path());
  server.Start();
  const fs::path target = Scratch() / "curl_download" / "patch";
  fs::create_directories(target.parent_path());
  const std::string url = server.BaseUrl() + bundle.filename().string();
  for (auto _ : bench::Counted(state)) {
    std::FILE* out = std::fopen(target.c_str(), "wb");
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEDATA, out);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    const CURLcode rc = curl_easy_perform(e);
    curl_easy_cleanup(e);
    std::fclose(out);
    if (rc != CURLE_OK) state.SkipWithError(curl_easy_strerror(rc));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(bundle)));
  server.Stop();
}

#define ZQ_DOWNLOAD_SIZES ->Arg(3)->Arg(12)->Arg(48)->Arg(200)
BENCHMARK(BM_DownloadAndVerifyBundle) ZQ_DOWNLOAD_SIZES->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CurlToFile) ZQ_DOWNLOAD_SIZES->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
ZQ_BENCH_RATIOS(BM_DownloadAndVerifyBundle, BM_CurlToFile,
                "3/process_time/real_time", "12/process_time/real_time", "48/process_time/real_time",
                "200/process_time/real_time");

}  // namespace

ZQ_BENCH_MAIN();
