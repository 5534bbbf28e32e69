// The local cache of the resource update: the version-code check of the
// start, the package form and first-run check, the removal of temporary
// files a killed run left, the cache reset with its confirmation, and the
// reset routine that starts the update over.
#include <exception>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "config/string_const.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "launch/config/notice_manager.h"
#include "launch/resource_update_module.h"
#include "launch/ui_res_update_panel.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/files.h"

namespace fs = std::filesystem;

namespace launch {

namespace {

// The entry count of an archive list, read by the first run's own reader
// so that the package form and the unpack agree on it; 0 when unreadable.
std::int32_t ZipInfoEntryCount(const fs::path& list) {
  std::ifstream in(list, std::ios::binary);
  std::int32_t entryCount = 0, second = 0;
  std::vector<std::string> names;
  if (in) ResourceUpdateModule::ReadZipInfoFile(in, entryCount, second, names);
  return entryCount;
}

core::GameManager* FindGameManager() {
  try {
    return core::AppFacade::Instance().GetManager<core::GameManager>(core::ManagerName::Game);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

void ResourceUpdateModule::CheckVersionCodeChanged() {
  const std::string stored = engine::PlayerPrefs::GetString(kVersionCodeKey, "");
  nowVersionCode_ = script::Util::GetVersionCodeOrBuildNumber();
  nowVersionCodeSet_ = true;
  // No stored code (a first start) counts as a change too.
  if (stored != nowVersionCode_) DeleteLocalCache();
}

void ResourceUpdateModule::DeleteLocalCache() {
  // A verification list write under way ends first, and the lines not yet
  // written are dropped: nothing of the old cache comes back after it went.
  // A released module wrote its lines when it went.
  if (ResourceUpdateModule* m = GetInst()) {
    if (m->verifyListWrite_.Started()) m->verifyListWrite_.Take();
    m->verifyLinesToWrite_.clear();
  }
  const std::string& folder = DPath_Url_WithPlatformName();
  if (!folder.empty()) {
    // Everything below the platform folder goes, subfolders too: a file
    // left in a subfolder would be read as current by the next update.
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rec;
        fs::remove_all(it->path(), rec);
        if (rec)
          engine::Debug::LogError("[ResUpdate] the local cache was not fully deleted: " + it->path().string() + ": " +
                                  rec.message());
      }
      if (ec) engine::Debug::LogError("[ResUpdate] cannot list the local cache " + folder + ": " + ec.message());
    }
  }
  NoticeManager::ClearNoticeVersion();
  engine::PlayerPrefs::DeleteKey(kVersionCodeKey);
  engine::PlayerPrefs::DeleteKey(kMiniClientKey);
  engine::PlayerPrefs::DeleteKey(std::string(core::AppConst::DecryptKey));
}

bool ResourceUpdateModule::CheckIsSPathABMode() {
  const fs::path folder = fs::path(SPath_Url()) / assets::AssetBundleModule::GetPlatformName();
  const fs::path list = folder / "zipinfo.txt";
  if (util::IsFile(list)) return ZipInfoEntryCount(list) == 0;
  // Without an archive list the package is plain when it holds its manifest.
  return util::IsFile(folder / ManifestFileName());
}

bool ResourceUpdateModule::CheckIsFirstRun() {
  const std::string stored = engine::PlayerPrefs::GetString(kVersionCodeKey, "");
  const std::string verify = DPath_Url() + FilesTextVerifyNamePath();
  bool archives = false;
  if (engine::Application::platform() == engine::RuntimePlatform::Android) {
    std::error_code ec;
    for (fs::directory_iterator it(DPath_Url_WithPlatformName(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".zip" && it->is_regular_file(ec)) archives = true;
  }
  if (!util::IsFile(verify) || archives || stored.empty()) return true;
  if (stored == NowVersionCodeOrBuildNumber()) return false;
  DeleteLocalCache();
  return true;
}

int ResourceUpdateModule::RemoveLeftoverTempFiles() {
  const std::string& folder = DPath_Url_WithPlatformName();
  if (folder.empty()) return 0;
  // The atomic writers name their temporary file "<target>.tmp<digits>",
  // the first-run unpack ".<target>.unzip<pid>.tmp".
  static const std::regex kTemp(R"(.*\.tmp[0-9]+|\..*\.unzip[0-9]+\.tmp)");
  int removed = DiscardPendingFileTxt();
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec) || !std::regex_match(it->path().filename().string(), kTemp)) continue;
    if (fs::remove(it->path(), fec)) {
      ++removed;
    } else if (fec) {
      engine::Debug::LogError("[ResUpdate] cannot remove the leftover " + it->path().string() + ": " + fec.message());
    }
  }
  if (removed) engine::Debug::Log("[ResUpdate] removed " + std::to_string(removed) + " temporary file(s) of an earlier run");
  return removed;
}

// ---- the cache-reset confirmation ----

void ResourceUpdateModule::DeleteLocalCacheDialog(bool jumpToUpdateCheck) {
  jumpToUpdateCheck_ = jumpToUpdateCheck;
  PausePlayLoadingImage();
  const std::string* text = config::StringConst::GetText(kClearCacheQuestionTextId);
  engine::Ref<ResourceUpdateModule> self(this);
  ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(
      "", text ? *text : std::string(),
      [self] {
        if (self) self->OnDeleteLocalCacheOk();
      },
      [self] {
        if (self) self->OnDeleteLocalCacheCancel();
      },
      nullptr, nullptr, true, "", "", true, true, true);
}

void ResourceUpdateModule::OnDeleteLocalCacheOk() {
  CloseMessageBox();
  if (jumpToUpdateCheck_) {
    DeleteLocalCache();
    if (hooks().jumpToCheckUpdate) hooks().jumpToCheckUpdate();
    return;
  }
  IsResetting = true;
  IsContinueDownloadABFile = false;
  askingPatchQuestion_ = false;
  StopAllRoutines();
  ui::UI_MessageBox_Manager::GetInst()->ClearAll();
  // The files and preferences go before the reset routine's first step can
  // restart the update: a restarted update never reads the old cache.
  DeleteLocalCache();
  StartRoutine(Reset());
}

void ResourceUpdateModule::OnDeleteLocalCacheCancel() {
  StartPlayLoadingImage(false);
  CloseMessageBox();
}

engine::Routine ResourceUpdateModule::Reset() {
  if (core::GameManager* gm = FindGameManager()) {
    engine::Routine reset = gm->Reset();
    co_await reset;
  } else {
    auto loading = [] {
      assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
      return m && m->IsLoadingAB();
    };
    while (loading()) co_await engine::NextFrame{};
    if (assets::ResourceManager* rm = assets::ResourceManager::GetInst()) {
      rm->SetResourceLoadOk(false);
      rm->SetResourceLoading(false);
    }
    assets::BundleLoadManager::GetInst()->ResetDownload();
    if (assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst()) m->AssetBundleModuleReset();
    if (hooks().closeSession) hooks().closeSession();
    assets::ResourceManager::Reset();
    const std::string* text = config::StringConst::GetText(kConnectingTextId);
    SetUIText(text ? *text : std::string(), "", "");
  }
  StartConnect();
}

}  // namespace launch
