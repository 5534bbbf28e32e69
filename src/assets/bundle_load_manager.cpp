#include "assets/bundle_load_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/upper_layers.h"
#include "assets/resource_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"
#include "util/strings.h"

namespace assets {

using engine::Debug;

bool BundleLoadManager::s_IsBundleInitOk = false;
std::map<std::string, bool> BundleLoadManager::s_PatchABLoadedDic;
std::int32_t BundleLoadManager::s_PatchABCount = 0;
std::unique_ptr<std::vector<std::string>> BundleLoadManager::s_PatchABPaths;
std::int32_t BundleLoadManager::s_LoadedPatchABCount = 0;
float BundleLoadManager::s_LoadedProcess = 0;
std::vector<DownLoadABInfo> BundleLoadManager::s_DownLoadABList;

namespace {

std::unique_ptr<BundleLoadManager>& Inst() {
  static std::unique_ptr<BundleLoadManager> i;
  return i;
}

float Now() { return static_cast<float>(RealTimeSinceStartup()); }
// The frame clock (unscaled game time), which steps with the frames.
double FrameNow() { return engine::Time::unscaledTime(); }

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Fill(std::string text, const std::string& arg0) {
  auto p = text.find("{0}");
  if (p != std::string::npos) text.replace(p, 3, arg0);
  return text;
}

std::string Text(int id) { return Config().LauncherText(id); }

// A byte count of the progress grown by `bytes`: its 32 bits stop at
// INT32_MAX (as the patch's total does), so a patch past 2 GB counts no
// further there instead of wrapping below zero.
std::int32_t AddBounded(std::int32_t count, std::int64_t bytes) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{count} + bytes, 0, INT32_MAX));
}

// A resource update runs while the launcher's bundle source is registered.
bool HasRU() { return GetUpperLayers().bundleSource != nullptr; }
IResourceUpdateLayer& RU() { return ResourceUpdate(); }
bool Resetting() { return HasRU() && RU().IsResetting(); }
BundleLoadManager::LogSink& SysLogSink() {
  static BundleLoadManager::LogSink sink;
  return sink;
}
void SysLog(const std::string& s, const char* source = __builtin_FILE()) {
  if (SysLogSink()) SysLogSink()(s, source);
  else Debug::Log(s, source);
}
void SetUIText(const std::string& a, const std::string& b, const std::string& c) { RU().SetUIText(a, b, c); }
void ChangeUIState(int s) { RU().ChangeUIState(s); }
ClientVersionNewType VersionType() { return HasRU() ? RU().ClientVersionType() : ClientVersionNewType::None; }
DataLoadModeEnum LoadMode() { return RU().DataLoadMode(); }

}  // namespace

void BundleLoadManager::SetSysLog(LogSink log) { SysLogSink() = std::move(log); }
void BundleLoadManager::ResetHooks() {
  SysLogSink() = nullptr;
  GetUpperLayers().bundleSource = nullptr;
  GetUpperLayers().resourceUpdate = nullptr;
}

BundleLoadManager* BundleLoadManager::GetInst() {
  if (!Inst()) Inst().reset(new BundleLoadManager());
  return Inst().get();
}

void BundleLoadManager::DestroyInst() {
  Inst().reset();
  s_IsBundleInitOk = false;
  s_PatchABLoadedDic.clear();
  s_PatchABCount = 0;
  s_PatchABPaths.reset();
  s_LoadedPatchABCount = 0;
  s_LoadedProcess = 0;
  s_DownLoadABList.clear();
}

void BundleLoadManager::ResetDownload() {
  m_LastSampleTime = 0;
  m_LoadedBytes = 0;
  m_LastSampleSize = 0;
  m_IsDownloading = false;
  m_LoadedSize = 0;
  m_WindowLoadedSize = 0;
  m_WindowLoadTime = 0;
  m_DownloadSpeed = -1;
  m_ShowLoadedSize = 0;
  m_ShowLoadedBytes = 0;
  m_DownloadingSizeDic.clear();
  s_LoadedProcess = 0;
  s_DownLoadABList.clear();
  s_PatchABCount = 0;
  s_PatchABLoadedDic.clear();
  s_LoadedPatchABCount = 0;
  s_PatchABPaths.reset();
}

void BundleLoadManager::UpdateLoadedProcess() {
  s_LoadedProcess = s_PatchABCount < 1 ? -1.0f
                                       : static_cast<float>(s_LoadedPatchABCount) / static_cast<float>(s_PatchABCount);
}

void BundleLoadManager::SetABNameAndDownLoadTime(const std::string& name, float time) {
  m_ABDownLoadTimeDic[name] = time;
}

bool BundleLoadManager::CheckIsDownloadPatchABFile(const std::string& name) {
  auto list = RU().PatchABFileDiffList();
  return std::find(list.begin(), list.end(), name) != list.end();
}

void BundleLoadManager::InitPatchABPaths() {
  std::vector<std::string> list = RU().PatchABFileDiffList();
  s_PatchABPaths = std::make_unique<std::vector<std::string>>();
  for (const auto& n : list) {
    // A name from the server's list that would leave the download folder is
    // never fetched or counted.
    if (!IsSafeRelativeName(n)) {
      Debug::LogError("[InitPatchABPaths]refuse unsafe bundle name:" + n);
      continue;
    }
    if (s_PatchABLoadedDic.count(n)) continue;  // each bundle once
    s_PatchABPaths->push_back(n);
    s_PatchABLoadedDic[n] = false;
    ++s_PatchABCount;
  }
}

bool BundleLoadManager::CheckNeedDownLoadPatchAB(const std::string& name) {
  if (name.empty()) return true;
  auto it = s_PatchABLoadedDic.find(name);
  if (it == s_PatchABLoadedDic.end()) {
    Debug::LogError("CheckNeedDownLoadPatchAB Error: " + name + " is not exist!");
    return false;
  }
  if (it->second) return true;
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (m && !m->IsInDownLoadList(name)) return false;
  it->second = true;
  ++s_LoadedPatchABCount;
  SysLog(">>>CheckNeedLoadOtherAB " + name + " Loaded finished!");
  return true;
}

std::string BundleLoadManager::FullABNameToShortABName(const std::string& full) {
  auto p = full.rfind('/');
  std::string s = p == std::string::npos ? full : full.substr(p + 1);
  const std::string ext(kBundleExtension);
  for (auto q = s.find(ext); q != std::string::npos; q = s.find(ext)) s.erase(q, ext.size());
  return s;
}

std::string BundleLoadManager::FullAssetNameToShortAssetName(const std::string& full) {
  auto slash = full.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  auto dot = full.rfind('.');
  if (dot == std::string::npos || dot < start) return full.substr(start);  // no extension: the whole tail
  return full.substr(start, dot - start);
}

engine::GameObject* BundleLoadManager::InstantiateObject(const engine::Asset* templateAsset, const std::string& name,
                                                        engine::Transform* parent) {
  auto* tpl = dynamic_cast<const engine::TemplateAsset*>(templateAsset);
  if (!tpl) return nullptr;
  engine::GameObject* go = engine::Object::Instantiate(tpl->get(), parent);
  if (!go) return nullptr;
  go->SetName(name);
  go->transform()->SetLocalScale(engine::Vector3(1, 1, 1));
  go->transform()->SetLocalPosition(engine::Vector3(0, 0, 0));
  go->transform()->SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
  return go;
}

void BundleLoadManager::AddDownLoadABInfo(const std::string& name, bool isLua, float start) {
  s_DownLoadABList.push_back({name, isLua, start});
}

engine::Routine BundleLoadManager::DownLoadPatchABRoutine() {
  ResetDownload();
  InitPatchABPaths();
  if (!s_PatchABPaths) co_return;
  for (std::size_t i = 0; s_PatchABPaths && i < s_PatchABPaths->size(); ++i) {
    const std::string name = (*s_PatchABPaths)[i];
    if (AssetBundleModule* m = AssetBundleModule::GetInst())
      m->DownLoadAssetBundle(name, [](LoadedAB* ab) {
        if (ab) Debug::Log("LoadedAB ABName:" + ab->name + "," + Fixed(RealTimeSinceStartup(), 2));
      });
    AddDownLoadABInfo(name, false, Now());
    // Only the per-frame accounting takes records out of the queue, and it
    // takes none while the update resets: the wait for a slot then ends too,
    // so that the reset ends this routine and the sequence that waits on it.
    // Left waiting, they went on beside the sequence of the update that
    // starts over, once that one emptied the queue, and called back the
    // caller of the update that was reset.
    if (static_cast<std::int32_t>(s_DownLoadABList.size()) >= m_MaxDownloadNum)
      co_await engine::WaitWhile{[this] {
        return !Resetting() && static_cast<std::int32_t>(s_DownLoadABList.size()) >= m_MaxDownloadNum;
      }};
    if (Resetting() || !s_PatchABPaths) co_return;
  }
}

std::string BundleLoadManager::SpeedText(float s) {
  if (s > 1048576.0f) return Fixed(s / 1048576.0, 2) + " M/s";
  if (s > 1024.0f) return Fixed(s / 1024.0, 2) + " K/s";
  return Fixed(s, 0) + " B/s";
}

std::string BundleLoadManager::SizeText(std::int64_t shown, std::int64_t total) {
  return Fixed(shown / 1048576.0, 2) + "M/" + Fixed(total / 1048576.0, 2) + "M";
}

void BundleLoadManager::UpdateDownLoadProcess() {
  if (Resetting()) return;
  std::int64_t partialSum = 0;
  if (!s_DownLoadABList.empty()) {
    if (!m_IsDownloading) {
      // The first second of the download is measured from its start.
      m_IsDownloading = true;
      m_LastSampleTime = FrameNow();
      m_LastSampleSize = 0;
    }
    AssetBundleModule* m = AssetBundleModule::GetInst();
    for (std::size_t i = 0; i < s_DownLoadABList.size();) {
      // Read in place while the bundle is under way, as it is at every frame;
      // the record of a finished one is copied, for it leaves the list.
      const DownLoadABInfo& underWay = s_DownLoadABList[i];
      std::int32_t size = RU().ABFileSize(underWay.ABName);
      if (CheckNeedDownLoadPatchAB(underWay.ABName)) {
        const DownLoadABInfo info = underWay;
        RU().AddToFileTxtVerify(info.ABName);
        m_LoadedBytes += size;
        m_LoadedSize = AddBounded(m_LoadedSize, size);
        auto d = m_DownloadingSizeDic.find(info.ABName);
        if (d != m_DownloadingSizeDic.end()) {
          m_DownloadingSizeDic.erase(d);
        } else if (auto t = m_ABDownLoadTimeDic.find(info.ABName); t != m_ABDownLoadTimeDic.end()) {
          m_WindowLoadedSize = AddBounded(m_WindowLoadedSize, size);
          m_WindowLoadTime += t->second - info.StartTime;
          if (m_WindowLoadTime > 0)
            m_DownloadSpeed =
                static_cast<float>(std::int64_t{m_MaxDownloadNum} * m_WindowLoadedSize) / m_WindowLoadTime;
          SysLog("downloaded_speed:" + util::FloatText(m_DownloadSpeed) + ",downloaded_size:" +
                 Fixed(m_WindowLoadedSize, 2) + ",downloaded_time:" + util::FloatText(m_WindowLoadTime) + ":" +
                 util::FloatText(t->second) + "===" + util::FloatText(info.StartTime));
        }
        s_DownLoadABList.erase(s_DownLoadABList.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      float progress = m ? m->GetDownLoadFileInfo(underWay.ABName) : 0.0f;
      // A size near INT32_MAX rounds up as a float, past what an int32 holds.
      const float part = static_cast<float>(size) * progress;
      const std::int32_t partial = !(part > 0.0f) ? 0
                                   : part >= static_cast<float>(INT32_MAX) ? INT32_MAX
                                                                           : static_cast<std::int32_t>(part);
      m_DownloadingSizeDic[underWay.ABName] = partial;
      partialSum += partial;
      ++i;
    }
  }
  if (!m_IsDownloading) return;
  if (!(s_LoadedProcess >= 0.0f)) return;  // negative or not a number
  // The frame clock measures the speed, so that the line moves under a fixed
  // frame step as in real time: a sample a second of it, and one at the end.
  const bool done = s_DownLoadABList.empty() && s_LoadedPatchABCount >= s_PatchABCount;
  const double now = FrameNow();
  const double elapsed = now - m_LastSampleTime;
  if (!done && elapsed < 1.0) return;
  UpdateLoadedProcess();
  // Counted in full: a patch past 2 GiB shows the part of it that arrived,
  // where 32 bits stopped the bar full and the size and speed still at 2 GiB.
  const std::int64_t total = std::max<std::int64_t>(RU().NeedDownLoadAllBytes(), 0);
  std::int64_t shown = done ? total : std::clamp<std::int64_t>(m_LoadedBytes + partialSum, 0, total);
  shown = std::max(shown, m_ShowLoadedBytes);  // the shown size never goes back
  const double speed = elapsed > 0 ? static_cast<double>(shown - m_LastSampleSize) / elapsed : 0.0;
  // The window's bundles seen finished whole and the bytes of the ones still
  // under way.
  SysLog("allSpeed:" + util::FloatText(static_cast<float>(speed)) + ",downloaded_size:" +
         std::to_string(m_WindowLoadedSize) + ",downloading_size:" + std::to_string(partialSum));
  m_LastSampleTime = now;
  m_LastSampleSize = shown;
  m_ShowLoadedBytes = shown;
  m_ShowLoadedSize = AddBounded(0, shown);
  // A total of 0 would give 0/0: the bar then shows complete.
  s_LoadedProcess = total > 0 ? static_cast<float>(shown) / static_cast<float>(total) : 1.0f;
  lastSpeedText_ = SpeedText(static_cast<float>(speed));
  lastSizeText_ = SizeText(shown, total);
  SetUIText(Fill(Text(202), lastSizeText_), lastSpeedText_, "");
  m_WindowLoadedSize = 0;
  m_WindowLoadTime = 0;
  if (done) {
    m_IsDownloading = false;
    SetUIText(Text(205), "", "");
  }
}

engine::Routine BundleLoadManager::ABLoadMgrInitRoutine(std::function<void()> onInitOk) {
  const auto versionServerNew = [] {
    const auto v = VersionType();
    return v == ClientVersionNewType::ServerNew_SPath || v == ClientVersionNewType::ServerNew_DPath;
  };
  // Source and file list.
  const bool isMiniClient = HasRU() && RU().IsMiniClient();
  std::string sourceUrl = engine::Application::dataPath() + "/";
  if (HasRU()) sourceUrl = BundleSource().PatchUrl();
  AssetBundleModule::SetSourceAssetBundleURL(sourceUrl);
  if (versionServerNew() || isMiniClient) {
    RU().TryDownloadFileTxt(true);
    co_await engine::WaitUntil{[] { return RU().CheckFileTxtMD5Ok(); }};
  }

  // Manifest.
  AssetBundleModule::Initialize();
  co_await engine::WaitUntil{[] { return AssetBundleModule::GetInst()->AssetBundleManifestObject() != nullptr; }};

  // Local files.
  if (LoadMode() == DataLoadModeEnum::SPathABMode) RU().CheckLocalPathABFileList();
  co_await engine::EndOfFrame{};

  // Decision, download and the wait for the patch bundles.
  const bool cannotFind =
      LoadMode() == DataLoadModeEnum::SPathABMode && !RU().CannotFindABFileList().empty();
  if (versionServerNew() || cannotFind || isMiniClient) {
    ChangeUIState(kUIStateResUpdating);
    RU().CheckPatchABFileDiff();
    co_await engine::WaitUntil{[] { return RU().IsContinueDownloadABFile(); }};
    co_await DownLoadPatchABRoutine();
    co_await engine::WaitUntil{[] { return Resetting() || s_LoadedPatchABCount >= s_PatchABCount; }};
    if (Resetting()) {
      SetUIText(Text(104), "", "");
    } else {
      ChangeUIState(kUIStateLoadResource);
      SetUIText(Text(205), "", "");
    }
    if (Resetting()) co_return;  // no callback: the update starts over
  } else {
    ChangeUIState(kUIStateLoadResource);
    SetUIText(Text(205), "", "");
  }

  // Closing steps; their file work runs off the frame, each step once the
  // one before is durable.
  if (LoadMode() == DataLoadModeEnum::SPathABMode) RU().SetPatchFileListToDPath();
  if (VersionType() != ClientVersionNewType::SPathNew) {
    engine::Routine copy = RU().CopyFilsTextToFilesTextVerityRoutine(true, false);
    co_await copy;
  }
  RU().SetMiniClient(false);
  ResetDownload();
  // Shared with the preload, which may end after this sequence has gone (a
  // new sequence took its place).
  auto preloadDone = std::make_shared<bool>(false);
  routines_.Start(AssetBundleModule::GetInst()->PreloadOnStart([preloadDone] { *preloadDone = true; }));
  // Named before the wait: GCC 12 destroys a capturing lambda written inside
  // a co_await expression twice.
  std::function<bool()> preloaded = [preloadDone] { return *preloadDone; };
  co_await engine::WaitUntil{preloaded};
  {
    engine::Routine promote = RU().PromoteDownloadedFiles();
    co_await promote;
  }

  // Completion.
  if (onInitOk) onInitOk();
  RU().RefreshClientData();
  s_IsBundleInitOk = true;
}

void BundleLoadManager::ABLoadMgrInit(std::function<void()> onInitOk) {
  // The resource manager starts one sequence at a time, and again only after
  // a reset of the update: one still under way then belongs to the update
  // that was reset, waiting where the reset left it (for a manifest or a
  // file list whose download went with the reset, say). Left there, it woke
  // to what the new sequence brought and went on beside it, through the
  // closing steps and its caller's callback.
  routines_.Stop(initRoutine_);
  initRoutine_ = routines_.Start(ABLoadMgrInitRoutine(std::move(onInitOk)));
}

void StepAssetsFrame() {
  InstallAssetFrameHooks();
  engine::Engine::Get().Step(0.0f);
}

namespace {
// The instance, its statics, its log and its upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"assets::BundleLoadManager", engine::reset_rank::kAssets, [] {
  BundleLoadManager::DestroyInst();
  BundleLoadManager::ResetHooks();
}};
}  // namespace

}  // namespace assets
