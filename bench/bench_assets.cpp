// Asset layer benchmarks: start-up from LoadResource to ready on a data
// folder of 500 bundles (2,000 script files), against libzip reading the
// bundles that start-up loads; one bundle-module frame with 1,000 pending
// asset loads; MD5 of a 100 MB file against md5sum; bundle download
// throughput over loopback with 10 transfers in flight (the download and
// verification of one bundle against curl is in bench_update); a patched
// bundle's load and reads against libdeflate on the same entries;
// a warm template request against the table lookups it stands on.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <zip.h>
#include <nettle/md5.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/bundle_packer.h"
#include "assets/file_util.h"
#include "assets/http_downloader.h"
#include "assets/resource_manager.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "support/scratch_dir.h"
#include "util/md5.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch() { return bench_support::ScratchDir("zq_bench_assets_"); }

void Quiet() {
  static bool once = [] {
    engine::Debug::SetSink([](engine::LogType t, std::string_view m) {
      if (t == engine::LogType::Error) std::fprintf(stderr, "%.*s\n", static_cast<int>(m.size()), m.data());
    });
    return true;
  }();
  (void)once;
}

// 500 bundles: 40 script bundles holding 2,000 scripts, the configuration
// bundles, and 455 template bundles with dependencies on a shared one.
// Start-up loads the script and configuration bundles (45 with the
// manifest's); the template bundles wait for their first use, so the 500
// weigh only through the manifest that lists them.
const fs::path& StartUpData() {
  static fs::path out = [] {
    fs::path src = Scratch() / "startup_src", out = Scratch() / "startup";
    for (int i = 0; i < 2000; ++i) {
      fs::path f = src / "lua" / ("Mod" + std::to_string(i % 40)) / ("Script" + std::to_string(i) + ".lua");
      fs::create_directories(f.parent_path());
      std::ofstream(f) << "local M = {} function M.f() return " << i << " end return M\n" << std::string(400, '-');
    }
    for (const char* c : {"client", "normal", "proto", "ui", "string"}) {
      fs::path f = src / "config" / c / "Table.json";
      fs::create_directories(f.parent_path());
      std::ofstream(f) << "[{\"id\":1}]";
    }
    std::ofstream(src / "config" / "ui" / "LanguageType.json")
        << "[{\"language_name\":\"English\",\"variant_name\":\"en\"}]";
    assets::PackOptions o;
    o.outDir = out.string();
    o.scriptRoots = {(src / "lua").string()};
    o.configRoots = {{(src / "config").string(), ""}};
    fs::create_directories(src / "res" / "shared");
    std::ofstream(src / "res" / "shared" / "s.txt") << "shared";
    for (int i = 0; i < 454; ++i) {
      fs::path d = src / "res" / ("tpl" + std::to_string(i));
      fs::create_directories(d);
      std::ofstream(d / ("tpl" + std::to_string(i) + ".prefab.json")) << "{\"name\":\"tpl" << i << "\"}";
      o.extraDependencies["tpl" + std::to_string(i)] = {"shared"};
    }
    o.bundleRoots = {(src / "res").string()};
    auto r = assets::PackBundles(o);
    if (!r.ok || r.bundles.size() != 500) std::fprintf(stderr, "pack failed (%zu bundles)\n", r.bundles.size());
    return out;
  }();
  return out;
}

// One start-up from LoadResource to ready; the number of frames it took, or
// -1 when it did not finish. The module stays up for the caller to inspect.
int StartUpOnce() {
  Quiet();
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath(StartUpData().string());
  engine::Application::SetPersistentDataPath((Scratch() / "persist").string());
  assets::AssetBundleModule::Destroy();
  assets::BundleLoadManager::DestroyInst();
  assets::ResourceManager::DestroyInst();
  auto* rm = assets::ResourceManager::GetInst();
  bool ready = false;
  rm->LoadResource([&] { ready = true; });
  int frames = 0;
  while (!ready && frames < 1000) {
    assets::StepAssetsFrame();
    ++frames;
  }
  return ready ? frames : -1;
}

// The bundles that start-up loads, from one start-up made for the purpose.
const std::vector<std::string>& StartUpBundleNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    if (StartUpOnce() >= 0)
      for (const auto& [name, ab] : assets::AssetBundleModule::GetInst()->loadedBundles()) out.push_back(name);
    assets::AssetBundleModule::Destroy();
    return out;
  }();
  return names;
}

void BM_StartUpFromLoadResourceToReady(benchmark::State& state) {
  for (auto _ : bench::Counted(state)) {
    const int frames = StartUpOnce();
    if (frames < 0) state.SkipWithError("start-up did not finish");
    state.counters["frames"] = frames;
  }
  if (!assets::ResourceManager::LoadLuaFile("Mod7/Script7")) state.SkipWithError("script not readable");
  auto* module = assets::AssetBundleModule::GetInst();
  state.counters["bundles_loaded"] = static_cast<double>(module->loadedBundles().size());
  const auto& manifest = module->AssetBundleManifestObject();
  state.counters["bundles_listed"] = manifest ? static_cast<double>(manifest->GetAllAssetBundles().size()) : 0.0;
  assets::AssetBundleModule::Destroy();
}
BENCHMARK(BM_StartUpFromLoadResourceToReady)->Unit(benchmark::kMillisecond);

// The raw floor of that start-up: libzip opens each bundle that start-up
// loaded and reads every entry whole (index, scripts, tables, manifest).
void BM_RawLibzipReadStartUpBundles(benchmark::State& state) {
  if (StartUpBundleNames().empty()) {
    state.SkipWithError("start-up did not finish");
    return;
  }
  const fs::path dir = StartUpData() / "Android";
  std::vector<std::string> files;
  for (const auto& n : StartUpBundleNames()) {
    fs::path f = dir / n;
    files.push_back(f.string());
  }
  std::vector<char> buf;
  std::int64_t bytes = 0, entries = 0;
  for (auto _ : bench::Counted(state)) {
    bytes = entries = 0;
    for (const auto& f : files) {
      int err = 0;
      zip_t* z = zip_open(f.c_str(), ZIP_RDONLY, &err);
      if (!z) {
        state.SkipWithError(("cannot open " + f).c_str());
        return;
      }
      const zip_int64_t n = zip_get_num_entries(z, 0);
      for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        buf.resize(static_cast<std::size_t>(st.size));
        zip_file_t* e = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        bytes += zip_fread(e, buf.data(), st.size);
        zip_fclose(e);
        ++entries;
      }
      zip_close(z);
    }
  }
  state.counters["bundles"] = static_cast<double>(files.size());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RawLibzipReadStartUpBundles)->Unit(benchmark::kMillisecond);

// One bundle of the assets `add` writes, and the platform manifest that names
// it, under root/Android.
bool PackOneBundle(const fs::path& root, const std::string& bundle,
                   const std::function<void(assets::BundleWriter&)>& add) {
  assets::BundleWriter w(bundle);
  add(w);
  w.Write((root / "Android" / bundle).string());
  assets::AssetBundleManifest m;
  m.AddBundle(bundle, {});
  assets::BundleWriter mw("Android");
  mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
  return mw.Write((root / "Android" / "Android").string());
}

void BM_ModuleFrameWith1000PendingAssetLoads(benchmark::State& state) {
  Quiet();
  fs::path root = Scratch() / "frame";
  static bool packed = PackOneBundle(root, "many", [](assets::BundleWriter& w) {
    for (int i = 0; i < 1000; ++i) w.AddAsset("a" + std::to_string(i), "text", std::string(64, 'x'));
  });
  (void)packed;
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath(root.string());
  assets::AssetBundleModule::Initialize();
  auto& m = *assets::AssetBundleModule::GetInst();
  m.LoadBundleAsync("many", assets::kRootReference, assets::LoadedABType::NONE, {});
  m.Update();
  int delivered = 0;
  assets::AssetLoadCallBack cb([&](const assets::AssetPtr&) { ++delivered; });
  for (auto _ : bench::Counted(state)) {
    state.PauseTiming();
    m.AssetBundleModuleReset();
    m.LoadBundleAsync("many", assets::kRootReference, assets::LoadedABType::NONE, {});
    m.Update();
    for (int i = 0; i < 1000; ++i)
      m.LoadBundleAssetAsync("many", "a" + std::to_string(i), assets::LoadedABType::NONE, cb, "", "", true);
    m.Update();  // the first 50 start
    state.ResumeTiming();
    m.Update();  // a frame with 1,000 pending: 50 finish
  }
  state.counters["pending"] = static_cast<double>(m.pendingAssetLoads());
  assets::AssetBundleModule::Destroy();
}
BENCHMARK(BM_ModuleFrameWith1000PendingAssetLoads)->Unit(benchmark::kMicrosecond);

// A template request whose bundle is loaded and whose asset is cached: the
// resource manager's request answered within the call (after one warm-up
// request it allocates nothing), against the lookups and the call such a
// request cannot do without (the name lower-cased into a kept buffer, the
// bundle and the asset found in their tables, one std::function call).
constexpr const char* kWarmPanel = "UI_Tutorial_Guide_Panel";

void BM_WarmPrefabLoadRequest(benchmark::State& state) {
  Quiet();
  fs::path root = Scratch() / "warm";
  static bool packed = PackOneBundle(root, "ui_tutorial_guide_panel", [](assets::BundleWriter& w) {
    w.AddAsset(kWarmPanel, "template", std::string("{\"name\":\"") + kWarmPanel + "\"}");
  });
  (void)packed;
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath(root.string());
  assets::AssetBundleModule::Initialize();
  auto& m = *assets::AssetBundleModule::GetInst();
  const std::string name = kWarmPanel;
  int answered = 0;
  assets::AssetPtr got;
  auto request = [&] {
    assets::ResourceManager::LoadPrefabAsync(name, [&got, &answered](const assets::AssetPtr& a) {
      got = a;
      ++answered;
    });
  };
  request();  // cold: the bundle loads and the asset is read over the next frames
  for (int i = 0; i < 20 && m.IsLoadingAB(); ++i) m.Update();
  request();  // the warm-up request
  answered = 0;
  for (auto _ : bench::Counted(state)) request();
  if (answered != static_cast<int>(state.iterations()) || !got) state.SkipWithError("a warm request was not answered");
  got.reset();
  assets::AssetBundleModule::Destroy();
  assets::ResourceManager::DestroyInst();
}
BENCHMARK(BM_WarmPrefabLoadRequest);

void BM_RawTableLookupsOfAWarmRequest(benchmark::State& state) {
  std::map<std::string, std::map<std::string, std::shared_ptr<int>>> bundles;
  bundles["ui_tutorial_guide_panel"]["ui_tutorial_guide_panel"] = std::make_shared<int>(1);
  const std::string name = kWarmPanel;
  std::string lower;
  lower.reserve(64);
  int answered = 0;
  std::shared_ptr<int> got;
  const std::function<void(const std::shared_ptr<int>&)> cb = [&](const std::shared_ptr<int>& a) {
    got = a;
    ++answered;
  };
  for (auto _ : bench::Counted(state)) {
    lower.assign(name);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto b = bundles.find(lower);
    auto a = b->second.find(lower);
    cb(a->second);
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_RawTableLookupsOfAWarmRequest);

ZQ_BENCH_RATIO(BM_WarmPrefabLoadRequest, BM_RawTableLookupsOfAWarmRequest);

// An asset frame with loaded bundles and nothing pending allocates nothing.
void BM_IdleAssetsFrame(benchmark::State& state) {
  Quiet();
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath(StartUpData().string());
  assets::AssetBundleModule::Destroy();
  assets::BundleLoadManager::DestroyInst();
  assets::ResourceManager::DestroyInst();
  bool ready = false;
  assets::ResourceManager::GetInst()->LoadResource([&] { ready = true; });
  for (int i = 0; i < 1000 && !ready; ++i) assets::StepAssetsFrame();
  for (int i = 0; i < 3; ++i) assets::StepAssetsFrame();
  for (auto _ : bench::Counted(state)) assets::StepAssetsFrame();
  assets::AssetBundleModule::Destroy();
}
BENCHMARK(BM_IdleAssetsFrame);

const fs::path& BigFile() {
  static fs::path p = [] {
    fs::path f = Scratch() / "big.bin";
    std::ofstream o(f, std::ios::binary);
    std::mt19937 rng(7);
    std::string block(1 << 20, '\0');
    for (auto& c : block) c = static_cast<char>(rng());
    for (int i = 0; i < 100; ++i) o.write(block.data(), static_cast<std::streamsize>(block.size()));
    return f;
  }();
  return p;
}

void BM_Md5Of100MBFile(benchmark::State& state) {
  const fs::path& f = BigFile();
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(util::Md5OfFile(f));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(f)));
}
BENCHMARK(BM_Md5Of100MBFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The raw library doing the same work: 1 MiB reads fed to nettle's MD5.
void BM_RawNettleMd5OnTheSameFile(benchmark::State& state) {
  const fs::path& f = BigFile();
  std::vector<std::uint8_t> buf(1 << 20);
  for (auto _ : bench::Counted(state)) {
    std::FILE* in = std::fopen(f.c_str(), "rb");
    if (!in) {
      state.SkipWithError("cannot open the file");
      break;
    }
    md5_ctx ctx;
    md5_init(&ctx);
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) md5_update(&ctx, n, buf.data());
    std::fclose(in);
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(f)));
}
BENCHMARK(BM_RawNettleMd5OnTheSameFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The library the client's digest calls: 1 MiB reads fed to OpenSSL's MD5.
void BM_RawOpenSslMd5OnTheSameFile(benchmark::State& state) {
  const fs::path& f = BigFile();
  std::vector<std::uint8_t> buf(1 << 20);
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  for (auto _ : bench::Counted(state)) {
    std::FILE* in = std::fopen(f.c_str(), "rb");
    if (!in) {
      state.SkipWithError("cannot open the file");
      break;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex2(ctx, md, nullptr);
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) EVP_DigestUpdate(ctx, buf.data(), n);
    std::fclose(in);
    unsigned char digest[16];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(f)));
}
BENCHMARK(BM_RawOpenSslMd5OnTheSameFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Md5sumToolOnTheSameFile(benchmark::State& state) {
  const fs::path& f = BigFile();
  std::string cmd = "md5sum '" + f.string() + "' > /dev/null";
  for (auto _ : bench::Counted(state))
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("md5sum failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(f)));
}
BENCHMARK(BM_Md5sumToolOnTheSameFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Ten 4 MiB bundle files for the download benchmarks.
const fs::path& ServerRoot() {
  static const fs::path root = [] {
    fs::path r = Scratch() / "server";
    fs::create_directories(r);
    std::string body(4 << 20, 'd');
    for (int i = 0; i < 10; ++i) std::ofstream(r / ("b" + std::to_string(i)), std::ios::binary) << body;
    return r;
  }();
  return root;
}

void BM_DownloadThroughputTenInFlight(benchmark::State& state) {
  Quiet();
  const fs::path& root = ServerRoot();
  devtools::FileServer server(root);
  server.Start();
  std::int64_t bytes = 0;
  for (auto _ : bench::Counted(state)) {
    std::vector<std::unique_ptr<assets::HttpDownloader>> ds;
    std::vector<std::unique_ptr<assets::DownloadRoutine>> rs;
    for (int i = 0; i < 10; ++i) {
      ds.push_back(std::make_unique<assets::HttpDownloader>(std::vector<std::string>{server.BaseUrl()}));
      rs.push_back(ds.back()->Download("b" + std::to_string(i)));
    }
    // Frames as the client runs them; the first transfer of each frame may
    // wait briefly for the network instead of spinning.
    bool running = true;
    while (running) {
      running = false;
      bool first = true;
      for (auto& r : rs) {
        if (r->finished()) continue;
        running = r->MoveNext(first ? 1 : 0) || running;
        first = false;
      }
    }
    for (auto& d : ds) {
      if (!d->error().empty()) state.SkipWithError(d->error().c_str());
      bytes += static_cast<std::int64_t>(d->bytes().size());
    }
  }
  state.SetBytesProcessed(bytes);
  server.Stop();
}
BENCHMARK(BM_DownloadThroughputTenInFlight)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same ten transfers with libcurl's multi interface on its own, into
// memory, waiting on the sockets: the reference of the downloader (and the
// development file server's own limit).
void BM_RawCurlMultiTenInFlight(benchmark::State& state) {
  Quiet();
  devtools::FileServer server(ServerRoot());
  server.Start();
  auto append = +[](char* p, std::size_t size, std::size_t n, void* out) -> std::size_t {
    static_cast<std::string*>(out)->append(p, size * n);
    return size * n;
  };
  std::int64_t bytes = 0;
  for (auto _ : bench::Counted(state)) {
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> easies;
    std::vector<std::string> bodies(10);
    for (int i = 0; i < 10; ++i) {
      CURL* e = curl_easy_init();
      const std::string url = server.BaseUrl() + "b" + std::to_string(i);
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, append);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, &bodies[static_cast<std::size_t>(i)]);
      curl_multi_add_handle(multi, e);
      easies.push_back(e);
    }
    int running = 1;
    while (running) {
      curl_multi_perform(multi, &running);
      if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (CURL* e : easies) {
      curl_multi_remove_handle(multi, e);
      curl_easy_cleanup(e);
    }
    curl_multi_cleanup(multi);
    for (const auto& b : bodies) {
      if (b.size() != (4u << 20)) state.SkipWithError("a transfer came back short");
      bytes += static_cast<std::int64_t>(b.size());
    }
  }
  state.SetBytesProcessed(bytes);
  server.Stop();
}
BENCHMARK(BM_RawCurlMultiTenInFlight)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A patched bundle of 8 MB in 32 text entries (half random, half repeated,
// so that deflate has something to do), as a patch brings.
const fs::path& PatchedBundle() {
  static const fs::path path = [] {
    const fs::path p = Scratch() / "patched_bundle";
    assets::BundleWriter w("patched");
    std::mt19937 gen(5);
    for (int i = 0; i < 32; ++i) {
      std::string body(128 << 10, '\0');
      for (char& c : body) c = static_cast<char>(gen() & 0xff);
      body += std::string(128 << 10, static_cast<char>('a' + i % 26));
      w.AddAsset("entry" + std::to_string(i) + ".bytes", "text", std::move(body));
    }
    w.Write(p.string());
    return p;
  }();
  return path;
}
constexpr double kPatchedBundleMB = 8.0;

// The client's load of a patched bundle and the read of each of its assets
// (the bundle opens without inflating anything; each asset is inflated by
// libdeflate when asked for). `ms_per_mb` per MB of assets.
void BM_PatchedBundleLoadAndReadEveryAsset(benchmark::State& state) {
  Quiet();
  const fs::path& p = PatchedBundle();
  for (auto _ : bench::Counted(state)) {
    auto b = assets::Bundle::LoadFromFile(p.string());
    for (const std::string& n : b->GetAllAssetNames()) benchmark::DoNotOptimize(b->LoadAsset(n));
  }
  state.counters["MB"] = kPatchedBundleMB;
}
BENCHMARK(BM_PatchedBundleLoadAndReadEveryAsset)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Opening the patched bundle (its index read and checked) and reading one
// asset of it: the heap the open bundle holds (`held_MB`, from malloc's own
// count) shows whether the archive is in memory whole.
void BM_PatchedBundleOpenAndReadOneAsset(benchmark::State& state) {
  Quiet();
  const fs::path& p = PatchedBundle();
  double held = 0;
  for (auto _ : bench::Counted(state)) {
    const std::size_t before = mallinfo2().uordblks;
    auto b = assets::Bundle::LoadFromFile(p.string());
    benchmark::DoNotOptimize(b->LoadAsset("entry0.bytes"));
    held = static_cast<double>(mallinfo2().uordblks - before) / (1 << 20);
  }
  state.counters["held_MB"] = held;
  state.counters["MB"] = kPatchedBundleMB;
}
BENCHMARK(BM_PatchedBundleOpenAndReadOneAsset)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The raw floor: the file read whole and libdeflate inflating the same
// entries' deflate streams (taken out of the archive before the clock runs).
void BM_RawLibdeflateInflateOfTheSameEntries(benchmark::State& state) {
  const fs::path& p = PatchedBundle();
  struct Entry {
    std::string packed;
    std::size_t size;
  };
  std::vector<Entry> entries;
  {
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
      zip_stat_t st;
      zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
      zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
      Entry e{std::string(static_cast<std::size_t>(st.comp_size), '\0'), static_cast<std::size_t>(st.size)};
      zip_fread(f, e.packed.data(), e.packed.size());
      zip_fclose(f);
      entries.push_back(std::move(e));
    }
    zip_discard(za);
  }
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : bench::Counted(state)) {
    benchmark::DoNotOptimize(assets::ReadFileBytes(p));
    for (const Entry& e : entries) {
      std::string out(e.size, '\0');
      libdeflate_deflate_decompress(d, e.packed.data(), e.packed.size(), out.data(), out.size(), nullptr);
      benchmark::DoNotOptimize(out);
    }
  }
  libdeflate_free_decompressor(d);
  state.counters["MB"] = kPatchedBundleMB;
}
BENCHMARK(BM_RawLibdeflateInflateOfTheSameEntries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

ZQ_BENCH_RATIO(BM_Md5Of100MBFile/process_time/real_time, BM_RawOpenSslMd5OnTheSameFile/process_time/real_time);
ZQ_BENCH_RATIO(BM_PatchedBundleLoadAndReadEveryAsset/real_time, BM_RawLibdeflateInflateOfTheSameEntries/real_time);
ZQ_BENCH_RATIO(BM_DownloadThroughputTenInFlight/real_time, BM_RawCurlMultiTenInFlight/real_time);

}  // namespace

ZQ_BENCH_MAIN();
