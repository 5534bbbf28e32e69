// The resource update's bulk work against the raw libraries doing the same:
// MD5 of the bundles of the download folder (with and without the
// verification list) against md5sum, the parse of a 20,000-line file list,
// the patch difference over 20,000 bundles, and the first-run unpack.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_list_signature.h"
#include "assets/upper_layers.h"
#include "assets/zip_helper.h"
#include "config/client_config.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "launch/resource_update_module.h"
#include "util/md5.h"
#include "support/ratio.h"
#include "support/scratch_dir.h"
#include "support/alloc_counter.h"

namespace {

namespace fs = std::filesystem;
using launch::ResourceUpdateModule;

fs::path Scratch() { return bench_support::ScratchDir("zq_bench_launch_"); }

// Keeps the module's log lines off the console.
engine::LogCapture& Quiet() {
  static engine::LogCapture c;
  return c;
}

std::string Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

// One live module over a download folder below the scratch folder.
ResourceUpdateModule* Module() {
  static ResourceUpdateModule* m = [] {
    Quiet();
    engine::Application::SetPersistentDataPath((Scratch() / "persist").string());
    engine::Application::SetIdentifier("com.zq.bench");
    engine::GameObject* go = engine::GameObject::Create("ResourceUpdate");
    auto* ru = go->AddComponent<ResourceUpdateModule>();
    ru->playUpdateSequence = false;
    return ru;
  }();
  return m;
}

// ---- MD5 of 500 MB of bundles ----

constexpr int kBundles = 100;
constexpr std::size_t kBundleBytes = 5 << 20;

const std::vector<std::string>& BigBundles() {
  static const std::vector<std::string> names = [] {
    ResourceUpdateModule* m = Module();
    const fs::path dir = ResourceUpdateModule::DPath_Url_WithPlatformName();
    fs::create_directories(dir);
    std::vector<std::string> out;
    std::string list;
    const std::string block = Random(kBundleBytes, 3);
    for (int i = 0; i < kBundles; ++i) {
      std::string name = "big" + std::to_string(i);
      std::string bytes = block;
      bytes[0] = static_cast<char>(i);
      std::ofstream(dir / name, std::ios::binary) << bytes;
      list += name + "|" + std::to_string(bytes.size()) + "|" + util::Md5Hex(bytes) + "\n";
      out.push_back(name);
    }
    m->ParseFileTxt(list);
    return out;
  }();
  return names;
}

void CheckAll(benchmark::State& state, bool useVerifyList) {
  const auto& names = BigBundles();
  ResourceUpdateModule::VerifyABNameAndMD5List().clear();
  if (useVerifyList) ResourceUpdateModule::VerifyABNameAndMD5List() = ResourceUpdateModule::ABNameAndMD5List();
  for (auto _ : bench::Counted(state))
    for (const std::string& n : names)
      if (!ResourceUpdateModule::CheckABFileExistAndMD5(n, useVerifyList, false, false)) {
        state.SkipWithError("a bundle failed its check");
        return;
      }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBundles * static_cast<std::int64_t>(kBundleBytes));
}

void BM_CheckBundleMd5Over500MB(benchmark::State& state) { CheckAll(state, false); }
BENCHMARK(BM_CheckBundleMd5Over500MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same check when files_verify.txt records every bundle: only existence is tested.
void BM_CheckBundleMd5Over500MBWithVerifyList(benchmark::State& state) { CheckAll(state, true); }
BENCHMARK(BM_CheckBundleMd5Over500MBWithVerifyList)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Md5sumToolOverTheSameBundles(benchmark::State& state) {
  BigBundles();
  const std::string cmd = "cd '" + ResourceUpdateModule::DPath_Url_WithPlatformName() + "' && md5sum big* > /dev/null";
  for (auto _ : bench::Counted(state))
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("md5sum failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBundles * static_cast<std::int64_t>(kBundleBytes));
}
BENCHMARK(BM_Md5sumToolOverTheSameBundles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// ---- a 20,000-line file list ----

const std::string& BigList() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 20000; ++i)
      t += "ui/panel_" + std::to_string(i) + "|" + std::to_string(1000 + i) + "|" + util::Md5Hex(std::to_string(i)) + "\n";
    return t;
  }();
  return text;
}

void BM_ParseFileTxt20000Lines(benchmark::State& state) {
  ResourceUpdateModule* m = Module();
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(m->ParseFileTxt(BigList()));
  state.counters["lines"] = 20000;
}
BENCHMARK(BM_ParseFileTxt20000Lines)->Unit(benchmark::kMillisecond);

// The floor: the same split into the same two tables, with no checks.
void BM_RawSplitOfTheSameList(benchmark::State& state) {
  std::map<std::string, std::int32_t> sizes;
  std::map<std::string, std::string> digests;
  for (auto _ : bench::Counted(state)) {
    sizes.clear();
    digests.clear();
    std::string_view t = BigList();
    while (!t.empty()) {
      const std::size_t nl = t.find('\n');
      std::string_view line = t.substr(0, nl);
      t = nl == std::string_view::npos ? std::string_view() : t.substr(nl + 1);
      const std::size_t a = line.find('|'), b = line.find('|', a + 1);
      if (a == std::string_view::npos || b == std::string_view::npos) continue;
      std::string name(line.substr(0, a));
      sizes[name] = std::atoi(std::string(line.substr(a + 1, b - a - 1)).c_str());
      digests[std::move(name)] = std::string(line.substr(b + 1));
    }
    benchmark::DoNotOptimize(sizes.size());
  }
}
BENCHMARK(BM_RawSplitOfTheSameList)->Unit(benchmark::kMillisecond);

// ---- the patch difference over 20,000 bundles ----

void BM_PatchDifference20000Bundles(benchmark::State& state) {
  ResourceUpdateModule* m = Module();
  static bool ready = [m] {
    auto main = std::make_shared<assets::AssetBundleManifest>();
    const assets::Hash128 now = *assets::Hash128::Parse(std::string(32, 'a'));
    const assets::Hash128 old = *assets::Hash128::Parse(std::string(32, 'b'));
    std::string list;
    for (int i = 0; i < 20000; ++i) {
      const std::string n = "b" + std::to_string(i);
      main->AddBundle(n, {});
      main->SetAssetBundleHash(n, now);
      // One bundle in ten changed since the download folder's manifest.
      m->DPathABHashList[n] = i % 10 == 0 ? old : now;
      list += n + "|10|" + util::Md5Hex(n) + "\n";
    }
    // A resource update that gives only the main manifest; the rest as without one.
    struct MainManifestOnly final : assets::NoResourceUpdateLayer {
      std::shared_ptr<assets::AssetBundleManifest> m;
      std::shared_ptr<assets::AssetBundleManifest> MainManifest() override { return m; }
    };
    static MainManifestOnly only;
    only.m = main;
    assets::GetUpperLayers().resourceUpdate = &only;
    assets::AssetBundleModule::Initialize();
    const std::string folder = ResourceUpdateModule::DPath_Url_WithPlatformName();
    fs::create_directories(folder);
    std::ofstream(folder + "/files.txt", std::ios::binary) << list;
    const assets::SigningKeyPair key = *assets::GenerateSigningKeyPair();
    config::Client::Config().FileListPublicKey = key.publicHex;
    std::ofstream(folder + "/" + std::string(assets::kFileListSignatureName), std::ios::binary)
        << *assets::SignDetached(key.privatePem, list);
    m->ParseFileTxt(list);
    m->CheckFileTxtMD5(util::Md5Hex(list));
    m->SetClientVersionType(launch::ClientVersionNewType::ServerNew_DPath);
    ResourceUpdateModule::DataLoadMode = launch::DataLoadModeEnum::SPathABMode;
    return m->CheckFileTxtMD5Ok();
  }();
  if (!ready) {
    state.SkipWithError("the list was not proven");
    return;
  }
  for (auto _ : bench::Counted(state)) {
    m->CheckPatchABFileDiff();
    Quiet().Clear();
  }
  state.counters["patch"] = static_cast<double>(m->PatchABFileDiffList().size());
}
BENCHMARK(BM_PatchDifference20000Bundles)->Unit(benchmark::kMillisecond);

// ---- the first-run unpack ----

constexpr int kEntries = 200;
constexpr std::size_t kEntryBytes = 256 << 10;

const fs::path& Archive() {
  static const fs::path p = [] {
    fs::path f = Scratch() / "first_run.zip";
    int err = 0;
    zip_t* za = zip_open(f.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    std::vector<std::string> bodies;
    bodies.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      // Half random, half repeated: inflate gives short reads on such data.
      bodies.push_back(Random(kEntryBytes / 2, static_cast<unsigned>(i)) + std::string(kEntryBytes / 2, 'r'));
      zip_source_t* src = zip_source_buffer(za, bodies.back().data(), bodies.back().size(), 0);
      zip_file_add(za, ("e" + std::to_string(i)).c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(za);
    return f;
  }();
  return p;
}

// The first-run unpack as the client does it: frame slices of 20 entries
// or 4 MiB, each file to a temporary name and renamed into place, then one
// flush of everything before the unpack would be recorded.
void BM_FirstRunUnpackThroughput(benchmark::State& state) {
  const fs::path out = Scratch() / "unpacked";
  // The archive is made (and its random content compressed) before the timing.
  const std::string archive = Archive().string();
  for (auto _ : bench::Counted(state)) {
    assets::ZipUnpacker u(archive, out.string(), true);
    while (!u.AtEnd()) {
      std::uint64_t budget = std::uint64_t{4} << 20;
      for (int k = 0; k < 20 && budget > 0 && !u.AtEnd();)
        if (u.Advance(budget)) ++k;
    }
    u.Flush();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntries * static_cast<std::int64_t>(kEntryBytes));
}
BENCHMARK(BM_FirstRunUnpackThroughput)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The raw floor: libzip reads every entry, plain writes store it (no
// temporary file, no folder checks), then one flush of the target's file
// system, as a `sync` of the target would.
void BM_RawLibzipUnpackAndOneSync(benchmark::State& state) {
  const fs::path out = Scratch() / "raw_unpacked";
  fs::create_directories(out);
  std::vector<char> buf(64 * 1024);
  const std::string archive = Archive().string();
  for (auto _ : bench::Counted(state)) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
      std::ofstream o(out / zip_get_name(za, static_cast<zip_uint64_t>(i), 0), std::ios::binary);
      zip_int64_t got;
      while ((got = zip_fread(zf, buf.data(), buf.size())) > 0) o.write(buf.data(), got);
      zip_fclose(zf);
    }
    zip_discard(za);
    const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    ::syncfs(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntries * static_cast<std::int64_t>(kEntryBytes));
}
BENCHMARK(BM_RawLibzipUnpackAndOneSync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
ZQ_BENCH_RATIO(BM_FirstRunUnpackThroughput/real_time, BM_RawLibzipUnpackAndOneSync/real_time);

// One frame's slice of the first run as the client bounds it: 20 entries of
// 256 KiB, 4 MiB written or 8 ms, whichever comes first; `worst_ms` is the
// slowest slice seen.
void BM_FirstRunFrameSlice(benchmark::State& state) {
  const fs::path out = Scratch() / "batched";
  std::unique_ptr<assets::ZipUnpacker> u;
  double worst = 0;
  const std::string archive = Archive().string();
  for (auto _ : bench::Counted(state)) {
    if (!u) u = std::make_unique<assets::ZipUnpacker>(archive, out.string(), true);
    const auto t0 = std::chrono::steady_clock::now();
    std::uint64_t budget = std::uint64_t{4} << 20;
    for (int k = 0; k < 20 && budget > 0 && !u->AtEnd();) {
      std::uint64_t slice = std::min<std::uint64_t>(budget, 256 * 1024);
      const std::uint64_t sliceBytes = slice;
      if (u->Advance(slice)) ++k;
      budget -= sliceBytes - slice;
      if (std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(8)) break;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    worst = std::max(worst, s * 1000.0);
    if (u->AtEnd()) u.reset();
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FirstRunFrameSlice)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

ZQ_BENCH_MAIN();
