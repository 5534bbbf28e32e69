#include "assets/asset_bundle_module.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "assets/asset_bundle_module_host.h"
#include "assets/asset_load.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_util.h"
#include "assets/resource_manager.h"
#include "assets/table_columns.h"
#include "assets/ui_layer.h"
#include "assets/upper_layers.h"
#include "core/pools/pool_module.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/kept_string.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/resources/asset.h"
#include "engine/resources/prefs.h"
#include "engine/resources/resources.h"
#include "lua/script_faults.h"
#include "util/debug_log.h"
#include "util/files.h"
#include "util/json_nesting.h"
#include "util/strings.h"

namespace assets {

namespace fs = std::filesystem;
using engine::Debug;

namespace {

std::unique_ptr<AssetBundleModule>& Instance() {
  static std::unique_ptr<AssetBundleModule> inst;
  return inst;
}
std::string& BaseUrlSetting() {
  static std::string s;
  return s;
}
AssetBundleReleaseMode& ReleaseModeSetting() {
  static AssetBundleReleaseMode m = AssetBundleReleaseMode::IMMEDIATELY;
  return m;
}
// Names of bundles being removed right now (guards a removal against coming
// back to itself through a cycle of holders).
std::set<std::string>& Removing() {
  static std::set<std::string> s;
  return s;
}

constexpr int kNoRank = 2147483646;

std::string DownloadFolder() { return engine::Application::persistentDataPath() + "/"; }
std::string PackagedFolder() { return engine::Application::dataPath() + "/"; }

std::string DefaultReadPath(const std::string& name) {
  std::string file = AssetBundleModule::GetPlatformName() + "/" + AssetBundleModule::BundleFileName(name);
  if (util::IsFile(DownloadFolder() + file)) return DownloadFolder();
  return PackagedFolder();
}

// The file a bundle is saved as in the download folder; "" for an unsafe name.
std::string DefaultSavePath(const std::string& name) {
  const std::string folder = DownloadFolder() + AssetBundleModule::GetPlatformName();
  const std::string path = folder + "/" + AssetBundleModule::BundleFileName(name);
  // Neither by its text nor through a link in the folder may a name lead out.
  if (!IsSafeRelativeName(name) || !util::IsInside(path, folder)) {
    Debug::LogError("[SaveBytesToFile]refuse unsafe bundle name:" + name);
    return {};
  }
  return path;
}

// The save time feeds the download speed of the update screen.
void NoteSaveTime(const std::string& name) {
  if (BundleLoadManager* b = BundleLoadManager::GetInst())
    b->SetABNameAndDownLoadTime(name, static_cast<float>(RealTimeSinceStartup()));
}

bool DefaultSave(const std::string& name, const std::string& bytes) {
  const std::string path = DefaultSavePath(name);
  if (path.empty()) return false;
  NoteSaveTime(name);
  return WriteFileAtomic(path, bytes);
}

bool IsTemplate(const AssetPtr& a) { return dynamic_cast<engine::TemplateAsset*>(a.get()) != nullptr; }

// The name of the module's scene object, for its log lines.
std::string ObjectName() {
  AssetBundleModuleHost* host = AssetBundleModuleHost::Current();
  return host ? host->gameObject()->name() : std::string(AssetBundleModuleHost::kObjectName);
}

// Which step a guarded callback belongs to: the bundle step names itself and
// the module's scene object before an error's message, the asset step
// writes the message alone.
enum class Step { Bundle, Asset };

// Runs a callback of a per-frame step: an error it throws is logged and the
// step goes on with the next load.
std::string Prefix(Step step) {
  return step == Step::Bundle ? "[UpdateAssetBundleLoad] asset:" + ObjectName() + ",error:" : std::string();
}

template <class F>
void Guarded(Step step, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogError(Prefix(step) + e.what());
  } catch (...) {
    Debug::LogError(Prefix(step) + "unknown error");
  }
}

// Pending work is stepped by the host's Update: one whose object a script
// destroyed is made again, so that the work is not left waiting for ever.
void KeepHost() {
  if (!AssetBundleModuleHost::Current()) AssetBundleModuleHost::Ensure();
}

}  // namespace

double RealTimeSinceStartup() { return engine::Time::realtimeSinceStartupAsDouble(); }

namespace {
AssetBundleModule::ScriptRunner& Runner() {
  static AssetBundleModule::ScriptRunner run;
  return run;
}
}  // namespace

void AssetBundleModule::SetScriptRunner(ScriptRunner run) { Runner() = std::move(run); }
const AssetBundleModule::ScriptRunner& AssetBundleModule::scriptRunner() { return Runner(); }

void AssetBundleModule::ResetHooks() {
  Runner() = nullptr;
  GetUpperLayers() = UpperLayers{};
}

// ---- what the bundle system does without a launcher ----

std::string NoBundleSourceLayer::DataReadPath(const std::string& name) { return DefaultReadPath(name); }
std::string NoBundleSourceLayer::PatchUrl() { return engine::Application::dataPath() + "/"; }

std::shared_ptr<AssetBundleManifest> NoResourceUpdateLayer::MainManifest() {
  std::string platform = AssetBundleModule::GetPlatformName();
  std::string folder = BundleSource().DataReadPath(platform);
  std::string path = folder + platform + "/" + AssetBundleModule::BundleFileName(platform);
  if (!util::IsFile(path)) return nullptr;
  auto b = Bundle::LoadFromFile(path);
  if (!b) return nullptr;
  return std::dynamic_pointer_cast<AssetBundleManifest>(b->LoadAsset(kManifestAssetName));
}

engine::Routine IResourceUpdateLayer::CopyFilsTextToFilesTextVerityRoutine(bool overwrite, bool fromPackage) {
  CopyFilsTextToFilesTextVerity(overwrite, fromPackage);
  co_return;
}

engine::Routine IResourceUpdateLayer::PromoteDownloadedFiles() { co_return; }

bool NoResourceUpdateLayer::SaveBytesToFile(const std::string& name, const std::string& bytes) {
  return DefaultSave(name, bytes);
}

std::string NoResourceUpdateLayer::BundleFilePath(const std::string& name) { return DefaultSavePath(name); }

void NoResourceUpdateLayer::OnBundleStored(const std::string& name, std::uint64_t, const std::string&) {
  NoteSaveTime(name);
}

std::string NoResourceUpdateLayer::SaveManifestToCache(const std::string& bytes) {
  std::string n = AssetBundleModule::GetPlatformName() + "New";
  return DefaultSave(n, bytes) ? n : std::string();
}

AssetBundleModule* AssetBundleModule::GetInst() { return Instance().get(); }

AssetBundleModule::AssetBundleModule()
    : hostWatch_(engine::Engine::Get().AddFrameHook(engine::FramePhase::BeforeUpdate,
                                                    [this] { KeepHostWhileWorking(); })) {}

AssetBundleModule::~AssetBundleModule() { engine::Engine::Get().RemoveFrameHook(hostWatch_); }

void AssetBundleModule::KeepHostWhileWorking() {
  // Made again only for work already under way: a new request makes it
  // itself (KeepHost), and with nothing to step no object is needed.
  if (IsLoadingAB() || !DownloadTasks.empty()) KeepHost();
}

void AssetBundleModule::Destroy() {
  if (Instance()) Instance()->AssetBundleModuleReset();
  Instance().reset();
}

void AssetBundleModule::Initialize() {
  // The module lives on the kept scene object "AssetBundleModule", whose
  // Update runs the module's frame step; the module's tables outlive it.
  bool madeObject = false;
  AssetBundleModuleHost::Ensure(&madeObject);
  const bool madeModule = !Instance();
  if (madeModule) Instance().reset(new AssetBundleModule());
  if (madeObject || madeModule) Debug::Log("[AssetBundleModule.Initialize]Initialize instance");
  AssetBundleModule& m = *Instance();
  m.AssetBundleModuleReset();
  // The resource update's manifest, none included: with a newer server
  // version it gives none, and the server's manifest is fetched below (the
  // one of the session before would hide the patch).
  m.SetManifest(ResourceUpdate().MainManifest());
  IConfigLayer& config = Config();
  std::string configType = config.ConfigType();
  if (configType.empty()) Debug::LogWarning("[AssetBundleModule.Initialize]config type is empty");
  m.VariantNames[0] = configType;
  std::string def = config.DefaultUIConfigType();
  if (!def.empty()) {
    m.DefaultVariantNames[0] = def;
    Debug::Log("[GetDefaultUIConfigType]:" + def);
  }
  IDeviceLayer* device = GetUpperLayers().device;
  ReleaseModeSetting() = (device && device->IsMemoryLevelHigh()) ? AssetBundleReleaseMode::DELAY
                                                           : AssetBundleReleaseMode::IMMEDIATELY;
  if (!m.manifest_)
    m.DownLoadAssetBundle(GetPlatformName(), [&m](LoadedAB* ab) { m.OnManifestBundleLoaded(ab); });
}

void AssetBundleModule::SetManifest(std::shared_ptr<AssetBundleManifest> mf) {
  manifest_ = std::move(mf);
  BundlesWithVariant = manifest_ ? manifest_->GetAllAssetBundlesWithVariant() : std::vector<std::string>{};
}

void AssetBundleModule::OnManifestBundleLoaded(LoadedAB* ab) {
  std::shared_ptr<AssetBundleManifest> mf;
  if (ab) mf = std::dynamic_pointer_cast<AssetBundleManifest>(ab->GetAsset(std::string(kManifestAssetName)));
  if (mf) {
    SetManifest(std::move(mf));
    return;
  }
  // Without a manifest the start-up would wait for it without end: a failed
  // attempt, which the player retries.
  const std::string loaded = ab ? ab->name : std::string();
  Debug::LogError("[AssetBundleModule]the platform manifest bundle " + loaded + " holds no " +
                  std::string(kManifestAssetName) + "; it is fetched again after the retry");
  if (IUpdateScreenLayer* screen = GetUpperLayers().updateScreen) screen->PauseLoadingImage();
  std::string text = Config().LauncherText(108);
  auto again = [this, loaded] {
    if (IUiLayer* ui = UiLayer()) ui->CloseMessageBox();
    if (IUpdateScreenLayer* screen = GetUpperLayers().updateScreen) screen->StartLoadingImage();
    if (!loaded.empty() && LoadedBundles.count(loaded)) RemoveAssetBundle(loaded);
    if (!manifest_) DownLoadAssetBundle(GetPlatformName(), [this](LoadedAB* next) { OnManifestBundleLoaded(next); });
  };
  if (IUiLayer* ui = UiLayer()) {
    ui->ShowRetryBox(text, std::move(again));
  } else {
    Debug::LogError("[AssetBundleModule]no retry box: the platform manifest is not fetched again");
  }
}

void AssetBundleModule::SetSourceAssetBundleURL(std::string url) {
  if (StartsWith(url, "/")) url = "file://" + url;
  if (!EndsWith(url, "/")) url += "/";
  BaseUrlSetting() = url + GetPlatformName() + "/";
}
const std::string& AssetBundleModule::BaseDownloadingURL() { return BaseUrlSetting(); }

void AssetBundleModule::SetDevelopmentAssetBundleServer() {
  auto text = engine::Resources::LoadText("AssetBundleServerURL");
  std::string url;
  if (text) url = util::Trim(*text, util::kLineBlanks);
  if (url.empty()) {
    util::DebugLog::LogErrorFormat("Development Server URL could not be found.");
    return;
  }
  SetSourceAssetBundleURL(url);
}
AssetBundleReleaseMode AssetBundleModule::ReleaseMode() { return ReleaseModeSetting(); }
void AssetBundleModule::SetReleaseMode(AssetBundleReleaseMode m) { ReleaseModeSetting() = m; }

std::string AssetBundleModule::GetPlatformName() {
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android: return "Android";
    case engine::RuntimePlatform::IPhonePlayer: return "iOS";
    case engine::RuntimePlatform::WindowsPlayer: return "Windows";
    case engine::RuntimePlatform::OSXPlayer: return "OSX";
    case engine::RuntimePlatform::WebGLPlayer: return "WebGL";
    // No bundles are built for the editors or for a Linux player: the
    // client runs as the Android build (the start-up sets that platform).
    case engine::RuntimePlatform::WindowsEditor:
    case engine::RuntimePlatform::OSXEditor:
    case engine::RuntimePlatform::LinuxPlayer: return {};
  }
  return {};
}

std::string AssetBundleModule::GetABFileName(const std::string&, const std::string& name, const std::string&) {
  std::string out;
  BundleFileNameInto(name, out);
  return out;
}
void AssetBundleModule::BundleFileNameInto(std::string_view name, std::string& out) {
  // Bundle files are stored flat under their bare bundle name: the name in
  // the manifest is the file's name in the platform folder, its key in the
  // file lists and its path below the download address.
  out.assign(name);
}
std::string AssetBundleModule::BundleFileName(const std::string& name) {
  return GetABFileName("", name, std::string(kBundleExtension));
}

std::string AssetBundleModule::GetSavedLanguageName() {
  if (SavedLanguageName.empty() && engine::PlayerPrefs::HasKey("GameSetting")) {
    auto j = nlohmann::json::parse(engine::PlayerPrefs::GetString("GameSetting"), nullptr, false);
    // The typed preference store keeps the setting as a JSON string holding
    // the object's text; a bare object is read as well.
    if (j.is_string()) j = nlohmann::json::parse(j.get<std::string>(), nullptr, false);
    if (j.is_object() && j.contains("LanguageType") && j["LanguageType"].is_string())
      SavedLanguageName = j["LanguageType"].get<std::string>();
  }
  return SavedLanguageName;
}

std::string AssetBundleModule::RemapVariantName(const std::string& name) const {
  std::string out;
  RemapVariantNameInto(name, out);
  return out;
}

void AssetBundleModule::RemapVariantNameInto(std::string_view name, std::string& out) const {
  ToLowerInto(name, out);
  // Views into `out`, which changes only at the end.
  const std::string_view lower = out;
  const std::string_view base = lower.substr(0, lower.find('.'));
  const std::string* kept = nullptr;
  int keptRank = kNoRank;
  bool any = false;
  auto rank = [](const std::string& cand, const std::string* variants) {
    const std::string_view v = std::string_view(cand).substr(cand.find('.') + 1);
    for (int i = 0; i < 2; ++i)
      if (!variants[i].empty() && variants[i] == v) return i;
    return kNoRank;
  };
  auto pass = [&](const std::string* variants, bool first) {
    for (const auto& c : BundlesWithVariant) {
      if (c.compare(0, c.find('.'), base) != 0 || c.find('.') != base.size()) continue;
      int r = rank(c, variants);
      if (first && !any) {
        any = true;
        kept = &c;
        keptRank = r;
      } else if (r < keptRank) {
        kept = &c;
        keptRank = r;
      }
    }
  };
  pass(VariantNames, true);
  if (!any) return;
  if (keptRank == kNoRank && base.find("ui") != std::string_view::npos) pass(DefaultVariantNames, false);
  if (keptRank == kNoRank)
    util::DebugLog::LogErrorFormat(
        "[RemapVariantName] error,can't find asset bundle variant: baseName[{0}],ConfigVariantName[{1}],"
        "LanguageVariantName[{2}],now return [{3}]",
        {base, VariantNames[0], VariantNames[1], *kept});
  out = *kept;
}

// ---- routines ----

engine::RoutineHandle AssetBundleModule::StartRoutine(engine::Routine r) { return routines_.Start(std::move(r)); }

namespace {

// A request opens its bundle at once (its directory and index read): a
// few are made a frame, and none more in a frame once they took that long.
engine::Routine RequestOverFrames(std::vector<std::string> names, std::function<void(const std::string&)> request) {
  const engine::Clock& clock = engine::Clock::Get();
  double sliceStart = clock.Monotonic();
  int inSlice = 0;
  for (const std::string& n : names) {
    if (inSlice >= AssetBundleModule::kPreloadBundlesPerFrame ||
        clock.Monotonic() - sliceStart > AssetBundleModule::kPreloadSecondsPerFrame) {
      co_await engine::NextFrame{};
      sliceStart = clock.Monotonic();
      inSlice = 0;
    }
    request(n);
    ++inSlice;
  }
}

}  // namespace

engine::Routine AssetBundleModule::PreloadOnStart(std::function<void()> onDone) {
  // The four preloads report here; their callbacks may come after the
  // routine has gone, so they share the flags rather than the routine's frame.
  struct State {
    bool lua = false, shaders = false, config = false, se = false;
    int luaRequested = 0, luaCompleted = 0;
  };
  auto st = std::make_shared<State>();
  AssetBundleModule* self = this;
  auto request = [self](const std::string& name, std::function<void()> done) {
    if (self->manifest_ && !self->manifest_->Contains(self->RemapVariantName(name))) {
      Debug::LogWarning("[PreloadOnStart]no such bundle:" + name);
      done();
      return;
    }
    // Resident, and what is read from it outlives its unloading.
    self->LoadBundleAssetAsync(name, "", LoadedABType::RESIDENT, AssetLoadCallBack([done](const AssetPtr&) { done(); }),
                               "", "", false);
  };
  // Scripts: every bundle holding "lua" but not "lua_config", requested by
  // a routine of the module's own (it ends with the module).
  std::vector<std::string> scripts;
  if (manifest_)
    for (const auto& n : manifest_->GetAllAssetBundles())
      if (n.find("lua") != std::string::npos && n.find("lua_config") == std::string::npos) scripts.push_back(n);
  st->luaRequested = static_cast<int>(scripts.size());
  std::erase_if(preloadRequests_, [](const engine::RoutineHandle& h) { return !h.running(); });
  preloadRequests_.push_back(StartRoutine(RequestOverFrames(std::move(scripts), [st, request](const std::string& n) {
    request(n, [st] { ++st->luaCompleted; });
  })));
  request("shaders", [st] { st->shaders = true; });
  // Configuration tables one after another, then the language variant,
  // then the string tables in that variant. The step holds itself only
  // weakly: the callback of the request under way keeps it, so a reset that
  // drops that callback lets the step (and the flags) go with it.
  auto chain = std::make_shared<std::function<void(std::size_t)>>();
  static const char* kConfig[] = {"lua_config_client", "lua_config_normal", "lua_config_proto", "lua_config_ui"};
  *chain = [self, st, request, weak = std::weak_ptr<std::function<void(std::size_t)>>(chain)](std::size_t i) {
    const auto keep = weak.lock();  // this step, for as long as it runs
    if (i < 4) {
      request(kConfig[i], [keep, i] { (*keep)(i + 1); });
      return;
    }
    self->ApplyLanguageVariant();
    request("lua_config_string", [st] { st->config = true; });
  };
  (*chain)(0);
  request("audiose", [st] { st->se = true; });
  // The flags are tested once per frame, from the next one on.
  co_await engine::NextFrame{};
  State* flags = st.get();
  co_await engine::WaitUntil{[flags] {
    if (!flags->lua && flags->luaCompleted >= flags->luaRequested) flags->lua = true;
    return flags->lua && flags->shaders && flags->config && flags->se;
  }};
  if (onDone) onDone();
}

namespace {
// How deep the language table may nest; real rows are two levels deep.
constexpr int kMaxLanguageTableDepth = 256;
}  // namespace

void AssetBundleModule::ApplyLanguageVariant() {
  std::string lang = Config().CurrentLanguage();
  auto bytes = LoadConfigBytes("ui/LanguageType", ".json");
  std::string chosen;
  if (bytes) {
    // The table comes with the update, and its rows are copied below: a
    // table nested past the limit is not read at all.
    bool tooDeep = false;
    auto j = util::ParseNestedWithin(*bytes, kMaxLanguageTableDepth, tooDeep);
    if (tooDeep) {
      Debug::LogError("[ApplyLanguageVariant] ui/LanguageType nests deeper than " +
                      std::to_string(kMaxLanguageTableDepth) + " levels; it is not read");
      j = nlohmann::json();
    }
    std::vector<nlohmann::json> rows;
    if (j.is_array()) {
      for (auto& r : j) rows.push_back(r);
    } else if (j.is_object() && j.contains("id") && j["id"].is_array()) {
      // The data tables' column form: one array per column, a row per index.
      const std::size_t n = j["id"].size();
      rows.assign(n, nlohmann::json::object());
      for (auto& [col, values] : j.items()) {
        if (!values.is_array()) continue;
        for (std::size_t i = 0; i < n && i < values.size(); ++i) rows[i][col] = values[i];
      }
    } else if (j.is_object()) {
      for (auto& [k, r] : j.items()) rows.push_back(r);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      if (!r.is_object()) continue;
      bool match = r.contains("language_name") && r["language_name"].is_string() &&
                   r["language_name"].get<std::string>() == lang;
      if (i == 0 || match) {
        if (r.contains("variant_name") && r["variant_name"].is_string()) chosen = r["variant_name"].get<std::string>();
      }
      if (match) break;
    }
  }
  if (chosen.empty())
    Debug::LogError("Can't find language Variant");
  else
    VariantNames[1] = chosen;
}

// ---- downloads ----

bool AssetBundleModule::IsInDownLoadList(const std::string& name) const { return DownloadTasks.count(name) == 0; }

float AssetBundleModule::GetDownLoadFileInfo(const std::string& name) const {
  auto it = DownloadTasks.find(name);
  return it == DownloadTasks.end() ? 0.0f : it->second->GetProgress();
}

void AssetBundleModule::DownLoadAssetBundle(const std::string& name, const AssetBundleLoadCallBack& cb) {
  if (!IsSafeRelativeName(name)) {
    Debug::LogError("[DownLoadAssetBundle]refuse unsafe bundle name:" + name);
    return;
  }
  auto it = DownloadTasks.find(name);
  if (it != DownloadTasks.end()) {
    it->second->AddCallBack(DownloadCallBack(), cb);
    return;
  }
  DownloadCallBack load([this](const std::string& n, const std::string& holder, LoadedABType t,
                               const AssetBundleLoadCallBack& c) { RequestBundleLoad(n, holder, t, c); });
  DownloadTasks.emplace(name, std::make_shared<BundleDownloadTask>(name, load, cb));
  KeepHost();
}

engine::Routine AssetBundleModule::RetryDownloadsUnasked() {
  co_await engine::WaitForSecondsRealtime{kUnaskedRetrySeconds};
  if (DownloadFailed) OnDownloadRetry();
}

void AssetBundleModule::OnDownloadRetry() {
  if (IUiLayer* ui = UiLayer()) ui->CloseMessageBox();
  if (IUpdateScreenLayer* screen = GetUpperLayers().updateScreen) screen->StartLoadingImage();
  DownloadFailed = false;
  noSpaceText_.clear();
  retryBoxAsked_ = false;
  for (auto& [n, t] : DownloadTasks) t->Retry();
}

namespace {
std::string Megabytes(double bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f MB", bytes / 1048576.0);
  return buf;
}
}  // namespace

void AssetBundleModule::ReportNoSpace(const BundleDownloadTask& task, const std::string& name) {
  const std::string folder = std::filesystem::path(task.path()).parent_path().string();
  // The rest of the patch: its whole size less what is stored; without the
  // update's accounting, this bundle's own size. Counted in 64 bits: a patch
  // may pass 2 GB, where the progress's 32-bit total stops.
  double needed = 0;
  IResourceUpdateLayer& update = ResourceUpdate();
  if (BundleLoadManager* b = BundleLoadManager::GetInst())
    needed = static_cast<double>(std::max<std::int64_t>(0, update.NeedDownLoadAllBytes() - b->loadedBytes()));
  if (needed <= 0)
    if (auto want = update.ExpectedFile(name)) needed = static_cast<double>(want->size);
  std::error_code ec;
  const std::filesystem::space_info room = std::filesystem::space(folder, ec);
  const double free = ec ? 0.0 : static_cast<double>(room.available);
  Debug::LogError("[UpdateDownloads]the download stopped: the disk is full; the rest of the patch needs " +
                  Megabytes(needed) + " in " + folder + ", where " + Megabytes(free) + " is free");
  std::string text = Config().LauncherText(111);
  if (text.empty()) text = "Not enough storage: the update needs {1} in {0} and {2} is free.";
  noSpaceText_ = util::DebugLog::Format(text, {folder, Megabytes(needed), Megabytes(free)});
}

void AssetBundleModule::UpdateDownloads() {
  if (DownloadTasks.empty()) return;
  // Whatever failed first, the box waits until the other downloads have
  // ended, so that its OK starts every failed one of them again. A box shown
  // while one still ran left that one out of the retry (it failed after the
  // OK and brought the box back), and a full disk that stopped it after the
  // first failure was never said: the box asked to retry the network.
  if (DownloadFailed) {
    for (const auto& entry : DownloadTasks)
      if (!entry.second->IsDone()) return;
    if (noSpaceText_.empty())
      for (const auto& [name, task] : DownloadTasks)
        if (task->NoSpace()) {
          ReportNoSpace(*task, name);
          break;
        }
    if (IUpdateScreenLayer* screen = GetUpperLayers().updateScreen) screen->PauseLoadingImage();
    if (unaskedRetry_.running()) return;
    if (IUiLayer* ui = UiLayer()) {
      // The box asked for stands until it is answered, which may take
      // minutes: its frames make nothing. One that went unanswered (closed
      // by another flow, lost with its panel) is asked for again.
      if (retryBoxAsked_ && ui->RetryBoxStands(retryBoxText_)) return;
      retryBoxText_ = noSpaceText_.empty() ? Config().LauncherText(108) : noSpaceText_;
      retryBoxAsked_ = true;
      ui->ShowRetryBox(retryBoxText_, [this] { OnDownloadRetry(); });
      // No box came (its template cannot make one): no OK will ever retry,
      // so the downloads are tried again by themselves after a pause, never
      // at every frame.
      if (!ui->BoxOnScreen()) {
        Debug::LogError("[UpdateDownloads]no box can ask the player to retry; the downloads are tried again in " +
                        std::to_string(static_cast<int>(kUnaskedRetrySeconds)) + " s");
        unaskedRetry_ = routines_.Start(RetryDownloadsUnasked());
      }
    }
    return;
  }
  // Only the downloads that have ended are taken out of the table, so that a
  // frame whose downloads are all under way takes nothing from the heap.
  std::vector<std::pair<std::string, std::shared_ptr<BundleDownloadTask>>> snap;
  for (const auto& [name, task] : DownloadTasks)
    if (task->IsDone()) snap.emplace_back(name, task);
  std::vector<std::string> done;
  for (auto& [name, task] : snap) {
    if (!task->IsDone()) continue;  // started again by a callback before it
    bool ok = false;
    try {
      ok = task->OnFinish();
    } catch (const std::exception& e) {
      Debug::LogError(e.what());
    }
    if (ok) {
      done.push_back(name);
    } else {
      // A full disk is said once, with the room the patch needs.
      if (task->NoSpace() && noSpaceText_.empty()) ReportNoSpace(*task, name);
      else if (!DownloadFailed && !UiLayer()) Debug::LogError("[UpdateDownloads]download failed:" + name);
      DownloadFailed = true;
    }
  }
  for (const auto& n : done) DownloadTasks.erase(n);
}

// ---- synchronous reads ----

std::shared_ptr<LoadedAB> AssetBundleModule::GetLoadedAssetBundle(const std::string& name, const std::string& holder) {
  auto it = LoadedBundles.find(name);
  if (it == LoadedBundles.end()) return nullptr;
  std::shared_ptr<LoadedAB> rec = it->second;
  if (!holder.empty()) rec->AddDependenciesBy(holder);
  if (manifest_ && !DependenciesLoaded(name)) return nullptr;
  return rec;
}

std::shared_ptr<LoadedAB> AssetBundleModule::LoadedRecord(const std::string& name) const {
  auto it = LoadedBundles.find(name);
  return it == LoadedBundles.end() ? nullptr : it->second;
}

bool AssetBundleModule::DependenciesLoaded(const std::string& name) {
  // The manifest's dependencies of the name, all the way down, each once
  // and in the manifest's breadth-first order, walked through pointers to
  // its own names: the lookup allocates nothing once its lists have grown.
  depWalk_.clear();
  auto visit = [&](std::string_view of) {
    for (const std::string& d : manifest_->GetDirectDependencies(of)) {
      if (d == name) continue;
      bool seen = false;
      for (const std::string* p : depWalk_) seen = seen || *p == d;
      if (!seen) depWalk_.push_back(&d);
    }
  };
  visit(name);
  for (std::size_t i = 0; i < depWalk_.size(); ++i) visit(*depWalk_[i]);
  for (const std::string* d : depWalk_) {
    RemapVariantNameInto(*d, depName_);
    // An empty name is no bundle: its load left it out, and so does this.
    if (!depName_.empty() && !LoadedBundles.count(depName_)) return false;
  }
  return true;
}

void AssetBundleModule::LogScriptStack() {
  if (Runner()) Runner()("Debug.LogWarning(debug.traceback())");
}

AssetPtr AssetBundleModule::LoadAssetBundleSync(const std::string& bundle, const std::string& asset,
                                                const std::string& holder) {
  std::string name = RemapVariantName(bundle);
  if (auto rec = GetLoadedAssetBundle(name, holder)) {
    AssetPtr a = rec->GetAsset(asset);
    if (!a) GiveBackHold(name, holder);
    return a;
  }
  // The bundle may be loaded with a dependency gone: the hold was taken all the same.
  GiveBackHold(name, holder);
  Debug::LogError("[LoadAssetBundleSync]must preload before use this method:" + name + "," + asset);
  LogScriptStack();
  return nullptr;
}

void AssetBundleModule::GiveBackHold(const std::string& name, const std::string& holder) {
  if (holder.empty()) return;
  auto it = LoadedBundles.find(name);
  if (it == LoadedBundles.end()) return;
  std::shared_ptr<LoadedAB> rec = it->second;  // the release may remove it
  rec->RemoveDependenciesBy(holder);
}

AssetPtr AssetBundleModule::LoadPrefabSync(const std::string& name, const std::string& holder) {
  const std::string bundle = ToLower(name);
  AssetPtr a = LoadAssetBundleSync(bundle, name, holder);
  if (IsTemplate(a)) return a;
  if (a) GiveBackHold(RemapVariantName(bundle), holder);
  return nullptr;
}

AssetPtr AssetBundleModule::LoadSE(const std::string& name) {
  AssetPtr a = LoadAssetBundleSync("audiose", name, "");
  return dynamic_cast<engine::AudioClip*>(a.get()) ? a : nullptr;
}

std::shared_ptr<engine::Asset> AssetBundleModule::LoadTextAsset(const std::string& path, const std::string& ext) {
  std::string bundle = "Lua";
  std::string file = path;
  auto p = path.rfind('/');
  if (p != std::string::npos && p > 0) {
    bundle = "Lua_" + path.substr(0, p);
    std::replace(bundle.begin(), bundle.end(), '/', '_');
    file = path.substr(p + 1);
  }
  if (!EndsWith(file, ext)) file += ext;
  AssetPtr a = LoadAssetBundleSync(bundle, file + ".bytes", "");
  return dynamic_cast<engine::TextAsset*>(a.get()) ? a : nullptr;
}

std::optional<std::string> AssetBundleModule::LoadTextBytes(const std::string& path, const std::string& ext) {
  auto a = LoadTextAsset(path, ext);
  if (!a) return std::nullopt;
  return static_cast<engine::TextAsset&>(*a).text();
}
std::optional<std::string> AssetBundleModule::LoadTextString(const std::string& path, const std::string& ext) {
  return LoadTextBytes(path, ext);
}
std::optional<std::string> AssetBundleModule::LoadConfig(const std::string& name, const std::string& ext) {
  std::optional<std::string> bytes = LoadTextBytes("Config/" + name, ext);
  CheckTableColumns(name, bytes);
  return bytes;
}
std::optional<std::string> AssetBundleModule::LoadConfigBytes(const std::string& name, const std::string& ext) {
  std::optional<std::string> bytes = LoadTextBytes("Config/" + name, ext);
  CheckTableColumns(name, bytes);
  return bytes;
}
std::optional<std::string> AssetBundleModule::LoadConfigString(const std::string& name, const std::string& ext) {
  std::optional<std::string> text = LoadTextString("Config/" + name, ext);
  CheckTableColumns(name, text);
  return text;
}

void AssetBundleModule::CheckTableColumns(const std::string& name, const std::optional<std::string>& bytes) {
  if (!bytes) return;
  const std::string key = util::ToLowerAscii(name);
  for (const std::string& done : checkedTables_)
    if (done == key) return;
  checkedTables_.push_back(key);
  if (std::optional<std::string> column = MissingTableColumn(name, *bytes))
    Debug::LogError("[AssetBundleModule] " + MissingColumnMessage(name, *column));
}
std::optional<std::string> AssetBundleModule::LoadLua(const std::string& name) { return LoadTextBytes(name, ".lua"); }

core::GameObjectPool* AssetBundleModule::PreloadPrefabSync(const std::string& name, PoolRootType root) {
  auto& h = ResourceManager::hooks();
  core::PoolModule* pm = h.poolModule ? h.poolModule() : nullptr;
  if (!pm) {
    engine::Debug::LogError("[PreloadPrefabSync]no pool module:" + name);
    return nullptr;
  }
  // Only ACTOR goes under the actor root; SKILL, OTHER and any other value
  // under the skill root.
  const PoolRootType parentKind = root == PoolRootType::ACTOR ? PoolRootType::ACTOR : PoolRootType::SKILL;
  engine::GameObject* parent = h.poolRoot ? h.poolRoot(parentKind) : nullptr;
  auto init = h.initPooledClone;
  return pm->CreatePool(name, nullptr, 1, false, parent, init ? core::GameObjectPool::InitializeFunc(init) : nullptr);
}

// ---- asynchronous loads ----

AssetBundleLoadRequest* AssetBundleModule::FindRequest(const std::string& name) {
  for (auto& [n, r] : BundleLoadRequests)
    if (n == name) return r.get();
  return nullptr;
}

void AssetBundleModule::RequestBundleLoad(const std::string& name, const std::string& holder, LoadedABType type,
                                          const AssetBundleLoadCallBack& cb) {
  if (AssetBundleLoadRequest* pending = FindRequest(name)) {
    pending->AddRequester(holder, type, cb);
    return;
  }
  auto it = LoadedBundles.find(name);
  if (it != LoadedBundles.end()) {
    std::shared_ptr<LoadedAB> rec = it->second;
    rec->AddRequesterHold(holder, type);
    if (cb) cb(rec.get());
    return;
  }
  std::vector<std::string> dependencies = LoadDependencies(name);
  BundleLoadRequests.emplace_back(
      name, std::make_shared<AssetBundleLoadRequest>(name, holder, type, cb, std::move(dependencies)));
  KeepHost();
}

void AssetBundleModule::LoadBundleAsync(const std::string& name, const std::string& holder, LoadedABType type,
                                        const AssetBundleLoadCallBack& cb) {
  RequestBundleLoad(name, holder, type, cb);
}

std::vector<std::string> AssetBundleModule::LoadDependencies(const std::string& name) {
  std::vector<std::string> requested;
  if (!manifest_) return requested;
  // A manifest comes from the file server: a bundle that depends, through
  // others, on itself would otherwise be requested again and again inside
  // this call until the stack ran out. The edge that closes the cycle is
  // left out (logged); the bundles on it load.
  requestingDependencies_.push_back(name);
  struct Done {
    std::vector<std::string>& names;
    ~Done() { names.pop_back(); }
  } done{requestingDependencies_};
  for (const auto& d : manifest_->GetDirectDependencies(name)) {
    std::string dep = RemapVariantName(d);
    if (dep.empty()) {
      Debug::LogError("[LoadDependencies] there is an empty dependence:" + name);
      continue;
    }
    if (std::find(requestingDependencies_.begin(), requestingDependencies_.end(), dep) !=
        requestingDependencies_.end()) {
      Debug::LogError("[LoadDependencies] a dependency cycle: " + name + " depends on " + dep +
                      ", which is loading its own dependencies; that dependence is left out");
      continue;
    }
    // Each level of a chain requests the next within this call: a manifest
    // with a chain deeper than any real one would run the stack out. A
    // dependency loaded or coming already needs no deeper request.
    if (requestingDependencies_.size() >= static_cast<std::size_t>(kMaxDependencyDepth) &&
        !LoadedBundles.count(dep) && !FindRequest(dep)) {
      Debug::LogError("[LoadDependencies] the dependencies of " + requestingDependencies_.front() +
                      " go deeper than " + std::to_string(kMaxDependencyDepth) + " levels; " + name +
                      " cannot load " + dep + ", and the bundles above it fail");
      requested.push_back(std::move(dep));
      continue;
    }
    RequestBundleLoad(dep, name, LoadedABType::UNLOAD_BY_DEPENDENCES, AssetBundleLoadCallBack());
    requested.push_back(std::move(dep));
  }
  return requested;
}

void AssetBundleModule::LoadBundleAssetAsync(const std::string& bundle, const std::string& asset, LoadedABType type,
                                             AssetLoadCallBack cb, const std::string& holder,
                                             const std::string& kind, bool unloadObjects) {
  // The names the bundle step needs live in kept strings: a request whose
  // bundle is loaded builds and drops them without allocating.
  engine::KeptString name;
  RemapVariantNameInto(bundle, name.str());
  static const std::string kRoot(kRootReference);
  const std::string& h = holder.empty() ? kRoot : holder;
  LoadBundleAsync(name, h, type,
                  AssetBundleLoadCallBack([this, name, asset = engine::KeptString(asset),
                                           cb = std::move(cb), kind = engine::KeptString(kind),
                                           unloadObjects](LoadedAB* ab) {
                    if (ab && !unloadObjects) ab->UnloadMode = false;
                    if (!cb) return;
                    if (!ab || asset->empty()) {
                      cb(nullptr);
                      return;
                    }
                    // Loads of one asset for different kinds read different
                    // entries (a panel and its picture under one bare name).
                    engine::KeptString key(
                        engine::KeptString::RoomFor{name->size() + 1 + asset->size() + 1 + kind->size()});
                    key->append(name.str()).append(".").append(asset.str());
                    if (!kind->empty()) key->append("\n").append(kind.str());
                    auto it = AssetLoads.find(key.str());
                    // A load of the key that reads another bundle read this
                    // one's before it went (unloaded while the read waited):
                    // it answers none, so this request reads its own.
                    if (it != AssetLoads.end() && it->second->Reads(ab->bundle().get())) {
                      it->second->AddCallBack(cb);
                      return;
                    }
                    if (auto load = ab->GetAssetAsync(asset.str(), cb, kind.str())) {
                      // The one of the gone bundle still ends in its turn.
                      AssetLoads.insert_or_assign(key.str(), load);
                      AssetLoadOrder.emplace_back(key.str(), load);
                      KeepHost();
                    }
                  }));
}

void AssetBundleModule::LoadPrefabAsync(const std::string& name, AssetCallback cb, const std::string& holder) {
  engine::KeptString lower;
  ToLowerInto(name, lower.str());
  LoadBundleAssetAsync(lower, name, LoadedABType::UNLOAD_BY_DEPENDENCES,
                       AssetLoadCallBack([cb = std::move(cb)](const AssetPtr& a) {
                         if (cb) cb(IsTemplate(a) ? a : nullptr);
                       }),
                       holder, "", true);
}

void AssetBundleModule::LoadBGM(const std::string& name, AssetCallback cb) {
  LoadBundleAssetAsync(ToLower(name), name, LoadedABType::UNLOAD_BY_DEPENDENCES,
                       AssetLoadCallBack([cb = std::move(cb)](const AssetPtr& a) {
                         if (cb) cb(dynamic_cast<engine::AudioClip*>(a.get()) ? a : nullptr);
                       }),
                       "", "", true);
}

void AssetBundleModule::LoadSceneAsync(const std::string& scene, std::function<void()> action) {
  LoadBundleAssetAsync(ToLower(scene), "", LoadedABType::UNLOAD_BY_DEPENDENCES,
                       AssetLoadCallBack([action](const AssetPtr&) {
                         if (action) action();
                       }),
                       "", "", true);
}

void AssetBundleModule::LoadSprite(const std::string& bundle, const std::string& asset, AssetCallback cb,
                                   bool unloadObjects) {
  engine::KeptString lower;
  ToLowerInto(bundle, lower.str());
  LoadBundleAssetAsync(lower, asset, LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE,
                       AssetLoadCallBack([cb = std::move(cb), lower,
                                          asset = engine::KeptString(asset)](const AssetPtr& a) {
                         AssetPtr sprite = dynamic_cast<engine::Sprite*>(a.get()) ? a : nullptr;
                         if (!sprite)
                           Debug::LogError("[LoadSprite] sprite load error:" + lower.str() + "," + asset.str());
                         if (cb) cb(sprite);
                       }),
                       "", "sprite", unloadObjects);
}

AssetPtr AssetBundleModule::FindLoadedAsset(const std::string& assetName, const std::string& kind) {
  for (const auto& [name, ab] : LoadedBundles) {
    if (!ab || !ab->bundle() || ab->bundle()->unloaded()) continue;
    if (AssetPtr a = ab->GetAsset(assetName, kind)) return a;
  }
  return nullptr;
}

namespace {
AssetBundleModule::UIConfigLookup& UIConfigLookupHook() {
  static AssetBundleModule::UIConfigLookup hook;
  return hook;
}
}  // namespace

void AssetBundleModule::SetUIConfigLookup(UIConfigLookup lookup) { UIConfigLookupHook() = std::move(lookup); }

bool AssetBundleModule::HasUIConfig(int type, int id) {
  const auto& lookup = UIConfigLookupHook();
  return !lookup || lookup(type, id) != nullptr;
}

void AssetBundleModule::LoadSprite(int type, int id, AssetCallback cb, bool unloadObjects) {
  const auto& lookup = UIConfigLookupHook();
  auto row = lookup ? lookup(type, id) : nullptr;
  if (!row) return;
  LoadSprite(row->ABName(), row->AssetName(), std::move(cb), unloadObjects);
}

bool AssetBundleModule::IsLoadingAB() const { return !BundleLoadRequests.empty() || !AssetLoads.empty(); }

bool AssetBundleModule::CheckAndListenLoadFinish(std::function<void()> listener) {
  if (!IsLoadingAB()) return false;
  LoadFinishListener = std::move(listener);
  return true;
}

void AssetBundleModule::CheckLoadFinishListener() {
  if (LoadFinishListener && !IsLoadingAB()) {
    auto l = std::move(LoadFinishListener);
    LoadFinishListener = nullptr;
    l();
  }
}

std::size_t AssetBundleModule::startedAssetLoads() const {
  std::size_t n = 0;
  for (const auto& [k, l] : AssetLoads) n += l->IsStarted() ? 1 : 0;
  return n;
}

void AssetBundleModule::UpdateAssetBundleLoad() {
  if (BundleLoadRequests.empty()) return;
  std::vector<std::string> names;
  for (auto& [n, r] : BundleLoadRequests)
    if (r->IsDone()) names.push_back(n);
  for (const auto& name : names) {
    auto pos = std::find_if(BundleLoadRequests.begin(), BundleLoadRequests.end(),
                            [&](const auto& p) { return p.first == name; });
    if (pos == BundleLoadRequests.end()) continue;
    std::shared_ptr<AssetBundleLoadRequest> req = pos->second;
    // What the load of a script's bundle logs from here on, and what its
    // requesters log as it arrives or fails, is that script's.
    const lua::ScriptFaults::OnBehalf behalf(req->forScript());
    bool fail = req->failed();
    bool wait = false;
    if (!fail)
      for (const auto& d : req->Dependeccies) {
        if (LoadedBundles.count(d)) continue;
        if (FindRequest(d)) {
          wait = true;
          continue;
        }
        // Neither loaded nor coming: the bundle cannot be completed.
        Debug::LogError("[UpdateAssetBundleLoad]dependency " + d + " of " + name + " is not available");
        fail = true;
        break;
      }
    if (wait && !fail) continue;
    BundleLoadRequests.erase(pos);
    std::shared_ptr<LoadedAB> rec;
    AssetBundleLoadCallBack cb = req->OnFinish(rec);
    if (fail || !rec) {
      Debug::LogError("[UpdateAssetBundleLoad]bundle failed to load:" + name);
      for (const auto& d : req->Dependeccies)
        if (auto it = LoadedBundles.find(d); it != LoadedBundles.end()) it->second->RemoveDependenciesBy(name);
      Guarded(Step::Bundle, [&] {
        if (cb) cb(nullptr);
      });
      continue;
    }
    LoadedBundles[rec->name] = rec;
    Guarded(Step::Bundle, [&] {
      if (cb) cb(rec.get());
    });
  }
  CheckLoadFinishListener();
}

void AssetBundleModule::UpdateAssetLoads() {
  if (AssetLoadOrder.empty()) return;
  int started = 0;
  // Loads added by callbacks during this walk wait for the next step.
  const std::size_t n = AssetLoadOrder.size();
  for (std::size_t i = 0; i < n && i < AssetLoadOrder.size(); ++i) {
    std::shared_ptr<AssetLoad> load = AssetLoadOrder[i].second;
    if (!load) continue;
    if (load->IsStarted()) ++started;
    if (load->IsDone()) {
      // Under its key unless a later load of the key took its place there.
      if (auto it = AssetLoads.find(AssetLoadOrder[i].first); it != AssetLoads.end() && it->second == load)
        AssetLoads.erase(it);
      AssetLoadOrder[i].second = nullptr;
      Guarded(Step::Asset, [&] { load->OnFinish(); });  // the message alone
    }
  }
  // Drop finished entries (a reset inside a callback has emptied both tables).
  AssetLoadOrder.erase(
      std::remove_if(AssetLoadOrder.begin(), AssetLoadOrder.end(), [](const auto& e) { return !e.second; }),
      AssetLoadOrder.end());
  for (auto& [key, load] : AssetLoadOrder) {
    if (started >= kMaxAssetLoadsInFlight) break;
    if (!load->IsStarted()) {
      load->Start();
      ++started;
    }
  }
  CheckLoadFinishListener();
}

// ---- release ----

void AssetBundleModule::ReleaseResource(const std::string& name, const std::string& holder) {
  // The name is needed only for the lookup: a release that the removal
  // brings about may take the module's buffer over.
  RemapVariantNameInto(name, releaseName_);
  util::LowerAsciiInPlace(releaseName_);
  if (auto rec = LoadedRecord(releaseName_)) rec->RemoveDependenciesBy(holder.empty() ? kRootReference : holder);
}

void AssetBundleModule::RemoveAssetBundle(const std::string& name) {
  auto it = LoadedBundles.find(name);
  if (it == LoadedBundles.end()) {
    Debug::LogError("[RemoveAssetBundleBundle]no this loaded bundle:" + name);
    return;
  }
  if (!Removing().insert(name).second) return;
  std::shared_ptr<LoadedAB> rec = it->second;
  rec->Unload(false);
  auto again = LoadedBundles.find(name);
  if (again != LoadedBundles.end() && again->second == rec) LoadedBundles.erase(again);
  Removing().erase(name);
}

void AssetBundleModule::DelayRemoveAssetBundle(const std::shared_ptr<LoadedAB>& ab) {
  if (!CheckInDelayRemoveList(ab.get())) DelayRemoveList.push_back(ab);
}

bool AssetBundleModule::CheckInDelayRemoveList(const LoadedAB* ab) const {
  for (const auto& r : DelayRemoveList)
    if (r.get() == ab) return true;
  return false;
}

void AssetBundleModule::CheckDelayRemoveAB() {
  double now = RealTimeSinceStartup();
  for (std::size_t i = DelayRemoveList.size(); i-- > 0;) {
    if (i >= DelayRemoveList.size()) continue;
    std::shared_ptr<LoadedAB> rec = DelayRemoveList[i];
    if (rec->DelayRemoveTime > now) continue;
    if (rec->IsNoDependenciesBy()) {
      auto it = LoadedBundles.find(rec->name);
      if (it != LoadedBundles.end() && it->second == rec) RemoveAssetBundle(rec->name);
    }
    // The removal only appends to the list, so index i still holds rec.
    auto pos = std::find(DelayRemoveList.begin(), DelayRemoveList.end(), rec);
    if (pos != DelayRemoveList.end()) DelayRemoveList.erase(pos);
  }
}

void AssetBundleModule::ReleaseDependenceOnChangeScene() {
  std::vector<std::string> names;
  for (const auto& [n, r] : LoadedBundles) names.push_back(n);
  for (const auto& n : names) {
    auto it = LoadedBundles.find(n);
    if (it == LoadedBundles.end()) continue;
    std::shared_ptr<LoadedAB> rec = it->second;
    if (rec->Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) rec->RemoveRootReference();
  }
}

void AssetBundleModule::AssetBundleModuleReset() {
  for (auto& [n, t] : DownloadTasks) t->Clear();
  DownloadTasks.clear();
  routines_.Stop(unaskedRetry_);
  // The script bundles a preload had still to request belong to the files
  // of before the reset: requested after it, they came in as resident
  // bundles of the next session, whose preload then took them as they were.
  for (const engine::RoutineHandle& h : preloadRequests_) routines_.Stop(h);
  preloadRequests_.clear();
  // The failure goes with the downloads it was about: kept, it stopped the
  // next update's downloads and raised its box (with the room of the old
  // patch) over downloads that had failed nowhere.
  DownloadFailed = false;
  noSpaceText_.clear();
  retryBoxAsked_ = false;
  BundleLoadRequests.clear();
  auto loaded = std::move(LoadedBundles);
  LoadedBundles.clear();
  for (auto& [n, rec] : loaded) rec->Unload(true);
  DelayRemoveList.clear();
  AssetLoads.clear();
  AssetLoadOrder.clear();
  VariantNames[0] = VariantNames[1] = "";
  DefaultVariantNames[0] = "main";
  DefaultVariantNames[1] = "";
  BundlesWithVariant.clear();
  SavedLanguageName.clear();
}

// ---- frame ----

void AssetBundleModule::Update() {
  for (auto& [n, t] : DownloadTasks) t->Step();
  UpdateDownloads();
  UpdateAssetBundleLoad();
  UpdateAssetLoads();
}

namespace {
// The module, its hooks, the picture table lookup and the release mode.
[[maybe_unused]] const engine::ResetRegistration kReset{"assets::AssetBundleModule", engine::reset_rank::kAssets, [] {
  AssetBundleModule::Destroy();
  AssetBundleModule::ResetHooks();
  AssetBundleModule::SetUIConfigLookup({});
  ReleaseModeSetting() = AssetBundleReleaseMode::IMMEDIATELY;
}};
}  // namespace

}  // namespace assets
