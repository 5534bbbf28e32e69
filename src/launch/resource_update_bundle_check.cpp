// Where each bundle is read from and which bundles must be downloaded: the
// main manifest's hash of every bundle against the package's and the
// download folder's manifest and the file list's digest of the file on disk;
// the patch list with its size, and the gate that lets its download start
// (a patch of 1 MB or more is put to the player first when the server has an
// update notice).
#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_util.h"
#include "config/string_const.h"
#include "config/value.h"
#include "engine/core/debug.h"
#include "engine/core/routine.h"
#include "launch/config/notice_manager.h"
#include "launch/resource_update_module.h"
#include "launch/ui_res_update_panel.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"
#include "util/strings.h"

namespace fs = std::filesystem;

namespace launch {

namespace {

// A bundle's file in the download folder and its key in the file list are
// its manifest name.
std::string FileNameOf(const std::string& bundle) { return assets::AssetBundleModule::BundleFileName(bundle); }

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

const assets::AssetBundleManifest* MainManifest() {
  assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
  return bundles ? bundles->AssetBundleManifestObject().get() : nullptr;
}

assets::Hash128 MainHash(const assets::AssetBundleManifest* main, const std::string& name) {
  return main ? main->GetAssetBundleHash(name) : assets::Hash128{};
}

}  // namespace

const std::vector<std::string>* ResourceUpdateModule::AllABNames() {
  if (!m_AllABNames) {
    const assets::AssetBundleManifest* main = MainManifest();
    if (!main) return nullptr;
    // A name that would leave the bundle folders is never read, listed or fetched.
    m_AllABNames.emplace();
    for (const std::string& name : main->GetAllAssetBundles()) {
      if (assets::IsSafeRelativeName(name))
        m_AllABNames->push_back(name);
      else
        engine::Debug::LogError("[ResUpdate] the manifest's bundle name \"" + name + "\" is unsafe and skipped");
    }
  }
  return &*m_AllABNames;
}

void ResourceUpdateModule::AddToCannotFindABPath(const std::string& name) {
  if (!Contains(cannotFindABFileList_, name)) cannotFindABFileList_.push_back(name);
}

bool ResourceUpdateModule::CheckCannotFindABPath(const std::string& name) const {
  return Contains(cannotFindABFileList_, name);
}

void ResourceUpdateModule::CheckLocalPathABFileList() {
  LoadFromSPathABFileList.clear();
  LoadFromDPathABFileList.clear();
  cannotFindABFileList_.clear();
  (ClientVersionType() == ClientVersionNewType::SPathNew ? LoadFromSPathABFileList : LoadFromDPathABFileList)
      .push_back(PlatformName());
  const std::vector<std::string>* names = AllABNames();
  if (!names) {
    util::DebugLog::LogErrorFormat("AssetBundleModule.AssetBundleManifestObject == null");
    return;
  }
  const assets::AssetBundleManifest* main = MainManifest();
  for (const std::string& name : *names) {
    const assets::Hash128 hash = MainHash(main, name);
    if (auto s = SPathABHashList.find(name); s != SPathABHashList.end() && s->second == hash) {
      LoadFromSPathABFileList.push_back(name);
    } else if (auto d = DPathABHashList.find(name); d != DPathABHashList.end() && d->second == hash) {
      if (CheckABFileExistAndMD5(FileNameOf(name), true, false, false))
        LoadFromDPathABFileList.push_back(name);
      else
        AddToCannotFindABPath(name);
    }
  }
}

void ResourceUpdateModule::AddPatch(const std::string& name, bool logMissingSize) {
  patchABFileDiffList_.push_back(name);
  auto size = abNameAndFileSizeList_.find(FileNameOf(name));
  if (size != abNameAndFileSizeList_.end()) {
    // Summed in 64 bits: many bundles together pass 2 GB; a damaged list
    // cannot push the total below zero.
    needDownLoadAllSize_ += std::max<std::int32_t>(size->second, 0);
  } else if (logMissingSize) {
    util::DebugLog::LogErrorFormat("m_ABNameAndSizeList Dic Error:[{0}] can't find", {name});
  }
}

void ResourceUpdateModule::CheckLocalABFileDiff() {
  const std::map<std::string, assets::Hash128>* reference = nullptr;
  switch (ClientVersionType()) {
    case ClientVersionNewType::ServerNew_DPath:
      reference = &DPathABHashList;
      break;
    case ClientVersionNewType::ServerNew_SPath:
      reference = &SPathABHashList;
      break;
    default:
      if (cannotFindABFileList_.empty()) {
        util::DebugLog::LogErrorFormat("CheckLocalABFileDiff Error: ClientVersionType=[{0}]",
                                       {ClientVersionNewTypeName(ClientVersionType())});
        return;
      }
      reference = &DPathABHashList;
      break;
  }
  const std::vector<std::string>* names = AllABNames();
  if (!names) return;
  const assets::AssetBundleManifest* main = MainManifest();
  for (const std::string& name : *names) {
    auto ref = reference->find(name);
    if (ref != reference->end() && !CheckCannotFindABPath(name) && ref->second == MainHash(main, name)) continue;
    if (!CheckABFileExistAndMD5(FileNameOf(name), true, false, false)) {
      AddPatch(name, true);
    } else if (!Contains(LoadFromDPathABFileList, name)) {
      // Fetched and verified by an earlier run that stopped before the
      // update's end: the download folder holds the new bundle, so it is
      // read from there, never from the package beside the new manifest.
      LoadFromDPathABFileList.push_back(name);
    }
  }
}

void ResourceUpdateModule::CheckZipModeABFileDiff() {
  const bool mini = IsMiniClient();
  // The files of the download folder by their names relative to it.
  std::set<std::string> local;
  const std::string root = DPath_Url_WithPlatformName();
  const std::string prefix = DPath_Url_WithPlatformNameWithBackSlant();
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string path = it->path().string();
    std::replace(path.begin(), path.end(), '\\', '/');
    for (std::size_t at; !prefix.empty() && (at = path.find(prefix)) != std::string::npos;) path.erase(at, prefix.size());
    local.insert(std::move(path));
  }
  if (ec) engine::Debug::LogWarning("[ResUpdate] cannot list " + root + ": " + ec.message());

  const std::vector<std::string>* names = AllABNames();
  if (!names) return;
  const assets::AssetBundleManifest* main = MainManifest();
  for (const std::string& name : *names) {
    const std::string file = FileNameOf(name);
    auto d = DPathABHashList.find(name);
    bool candidate;
    if (local.count(file) && d != DPathABHashList.end()) {
      if (!mini && d->second == MainHash(main, name))
        candidate = false;
      else
        candidate = !CheckABFileExistAndMD5(file, mini, false, true);
    } else {
      candidate = mini || !CheckABFileExistAndMD5(file, true, false, false);
    }
    if (candidate) AddPatch(name, false);
  }
}

void ResourceUpdateModule::CheckPatchABFileDiff() {
  IsResetting = false;
  askingPatchQuestion_ = false;
  if (!MainManifest()) {
    util::DebugLog::LogErrorFormat("AssetBundleModule.AssetBundleManifestObject == null");
    return;
  }
  if (!CheckFileTxtMD5Ok()) {
    util::DebugLog::LogErrorFormat("CheckFileTxtMD5Ok == false, Error!");
    return;
  }
  patchABFileDiffList_.clear();
  needDownLoadAllSize_ = 0;
  IsContinueDownloadABFile = false;
  if (DataLoadMode == DataLoadModeEnum::ZipMode)
    CheckZipModeABFileDiff();
  else
    CheckLocalABFileDiff();

  if (!patchABFileDiffList_.empty()) {
    std::string names;
    for (const std::string& n : patchABFileDiffList_) names += (names.empty() ? "" : ", ") + n;
    engine::Debug::Log("[ResUpdate] found a patch of " + std::to_string(patchABFileDiffList_.size()) + " bundle(s), " +
                       std::to_string(needDownLoadAllSize_) + " bytes: " + names);
  }
  const float mb = static_cast<float>(static_cast<double>(needDownLoadAllSize_) / (1024.0 * 1024.0));
  if (!(mb >= 1.0f)) {
    IsContinueDownloadABFile = true;
    return;
  }
  if (NoticeManager::Instance().CheckNoticeExist(NoticeInfoType::UpdateNotice)) {
    if (ResourceUpdateModule* m = GetInst()) m->PausePlayLoadingImage();
    AskPatchQuestion(mb);
    return;
  }
  IsContinueDownloadABFile = true;
  ChangeUIState(UIResUpdateStateEnum::ResUpdating);
  const std::string* text = config::StringConst::GetText(kUpdatingResourceTextId);
  SetUIText(text ? *text : std::string(), "", "");
  SetProcessBarShow(true, true);
}

namespace {
// The patch question no box could show, put again after a pause while it
// still waits for an answer.
engine::Routine AskPatchQuestionLater(float mb) {
  co_await engine::WaitForSecondsRealtime{ResourceUpdateModule::kUnaskedRetrySeconds};
  ResourceUpdateModule* m = ResourceUpdateModule::GetInst();
  if (m && m->IsAskingPatchQuestion() && !m->IsContinueDownloadABFile) m->AskPatchQuestion(mb);
}
}  // namespace

void ResourceUpdateModule::AskPatchQuestion(float mb) {
  NoticeManager& notices = NoticeManager::Instance();
  const std::string size = util::FloatText(mb);
  const std::string* pattern = config::StringConst::GetText(kPatchSizeButtonTextId);
  const std::string btnText = util::DebugLog::Format(pattern ? *pattern : std::string("{0}"), {size});
  // The gate stays shut until the player confirms. The answer takes the
  // question's window away whatever the notice's skip mark says: left, it
  // would stand over the update screen and then the login screen, with
  // nothing else to close it. (The message-box form closes its own box and
  // calls with no object.)
  auto onConfirm = [](engine::GameObject* pressed) {
    if (pressed) NoticeManager::Instance().CloseNoticeUI();
    if (ResourceUpdateModule* m = GetInst()) m->OnConfirmPatchDownload();
  };
  askingPatchQuestion_ = true;
  // Forced past its once-a-day mark: the gate stays shut until the player
  // answers, so the question must always reach the player.
  if (!notices.ShowNoticeUI(NoticeInfoType::UpdateNotice, onConfirm, btnText, size, true)) {
    // The server's notice cannot be put (a broken message, say): the
    // question goes in the built-in words, so the gate still opens on the
    // player's answer instead of waiting on a question nobody sees.
    const std::string* builtIn = config::StringConst::GetText(NoticeManager::kUpdateSizeTextId);
    const std::string message =
        builtIn ? config::FormatComposite(*builtIn, {config::Value(static_cast<double>(mb))}) : size;
    const bool shown = ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
        "", message,
        [] {
          CloseMessageBox();
          if (ResourceUpdateModule* m = GetInst()) m->OnConfirmPatchDownload();
        },
        "", "", false, true, true);
    if (!shown) {
      // No box either: no answer can come, and the gate would stay shut for
      // good. The question is put again after a pause, never at every frame.
      engine::Debug::LogError("[ResUpdate] no box can ask the player to download the patch of " + size +
                              " MB; it is asked again in " +
                              std::to_string(static_cast<int>(kUnaskedRetrySeconds)) + " s");
      StartRoutine(AskPatchQuestionLater(mb));
      return;
    }
  }
  engine::Debug::Log("[ResUpdate] asking the player to download the patch of " + size + " MB");
}

void ResourceUpdateModule::OnConfirmPatchDownload() {
  ResourceUpdateModule* m = GetInst();
  if (!m) return;
  m->StartPlayLoadingImage(false);
  m->askingPatchQuestion_ = false;
  m->IsContinueDownloadABFile = true;
  m->ChangeUIState(UIResUpdateStateEnum::ResUpdating);
  const std::string* text = config::StringConst::GetText(kUpdatingResourceTextId);
  m->SetUIText(text ? *text : std::string(), "", "");
  m->SetProcessBarShow(true, true);
}

void ResourceUpdateModule::SetPatchFileListToDPath() {
  if (patchABFileDiffList_.empty()) return;
  LoadFromDPathABFileList.insert(LoadFromDPathABFileList.end(), patchABFileDiffList_.begin(),
                                 patchABFileDiffList_.end());
  patchABFileDiffList_.clear();
}

void ResourceUpdateModule::SetUIText(const std::string& a, const std::string& b, const std::string& c) {
  uiTexts_ = {a, b, c};
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->SetText(a, b, c);
}

void ResourceUpdateModule::SetProcessBarShow(bool show, bool showText) {
  processBarShown_ = show;
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->SetProcessBarShow(show, showText);
}

}  // namespace launch
