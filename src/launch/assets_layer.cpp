#include "launch/assets_layer.h"

#include <algorithm>
#include <climits>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "launch/resource_update_module.h"

namespace launch {

namespace {

ResourceUpdateModule* Live() { return ResourceUpdateModule::GetInst(); }
// The lists and the download folder know a bundle by its manifest name,
// which is its file name.
std::string FileNameOf(const std::string& bundle) { return assets::AssetBundleModule::BundleFileName(bundle); }

class BundleSource final : public assets::IBundleSourceLayer {
 public:
  std::string DataReadPath(const std::string& name) override { return ResourceUpdateModule::GetDataReadPath(name); }
  std::string PatchUrl() override { return ResourceUpdateModule::Url(); }
};

class ResourceUpdate final : public assets::IResourceUpdateLayer {
 public:
  std::shared_ptr<assets::AssetBundleManifest> MainManifest() override {
    ResourceUpdateModule* m = Live();
    return m ? m->GetMainBundleManifest() : nullptr;
  }
  // Every download is checked against the live module's file list.
  bool ChecksDownloads() override { return true; }
  std::optional<assets::AssetBundleModule::ExpectedFile> ExpectedFile(const std::string& name) override {
    ResourceUpdateModule* m = Live();
    if (!m) return std::nullopt;
    std::optional<ResourceUpdateModule::ExpectedFile> e = m->ExpectedABFile(FileNameOf(name));
    // Without a size no download can be proven whole.
    if (!e || !e->size || *e->size < 0) return std::nullopt;
    return assets::AssetBundleModule::ExpectedFile{static_cast<std::uint64_t>(*e->size), e->md5};
  }
  bool SaveBytesToFile(const std::string& name, const std::string& bytes) override {
    // The bundle system hands over only bytes it has checked against the
    // list's size and digest.
    const std::string file = FileNameOf(name);
    if (!ResourceUpdateModule::SaveBytesToFile(file, bytes)) return false;
    engine::Debug::Log("[ResUpdate] " + file + " downloaded, " + std::to_string(bytes.size()) +
                       " bytes, size and MD5 verified");
    return true;
  }
  std::string BundleFilePath(const std::string& name) override {
    return ResourceUpdateModule::SavePathOf(FileNameOf(name));
  }
  void OnBundleStored(const std::string& name, std::uint64_t size, const std::string& md5) override {
    const std::string file = FileNameOf(name);
    assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(file, engine::Time::realtimeSinceStartup());
    if (ResourceUpdateModule* m = Live()) m->NoteStoredFile(file, size, md5);
    engine::Debug::Log("[ResUpdate] " + file + " downloaded, " + std::to_string(size) +
                       " bytes, size and MD5 verified");
  }
  std::optional<std::string> TakeFetchedBundle(const std::string& name) override {
    ResourceUpdateModule* m = Live();
    return m ? m->TakeFetchedBundle(FileNameOf(name)) : std::nullopt;
  }
  std::string SaveManifestToCache(const std::string& bytes) override {
    std::string saved;
    ResourceUpdateModule::SaveNetAssetBundleManifestToCache(bytes, saved);
    return saved;
  }
  assets::ClientVersionNewType ClientVersionType() override {
    ResourceUpdateModule* m = Live();
    return static_cast<assets::ClientVersionNewType>(m ? m->ClientVersionType() : ClientVersionNewType::None);
  }
  assets::DataLoadModeEnum DataLoadMode() override {
    return static_cast<assets::DataLoadModeEnum>(ResourceUpdateModule::DataLoadMode);
  }
  bool IsMiniClient() override {
    ResourceUpdateModule* m = Live();
    return m && m->IsMiniClient();
  }
  // The bundle system clears the mark once an update has brought the bundles
  // in: a mini client is one only until its first complete update.
  void SetMiniClient(bool mini) override {
    if (ResourceUpdateModule* m = Live()) m->SetIsMiniClient(mini);
  }
  void TryDownloadFileTxt(bool resetRetryCount) override {
    if (ResourceUpdateModule* m = Live()) m->TryDownloadFileTxt(resetRetryCount);
  }
  bool CheckFileTxtMD5Ok() override {
    ResourceUpdateModule* m = Live();
    return m && m->CheckFileTxtMD5Ok();
  }
  void CheckLocalPathABFileList() override {
    if (ResourceUpdateModule* m = Live()) m->CheckLocalPathABFileList();
  }
  std::vector<std::string> CannotFindABFileList() override {
    ResourceUpdateModule* m = Live();
    return m ? m->CannotFindABFileList() : std::vector<std::string>{};
  }
  void CheckPatchABFileDiff() override {
    if (ResourceUpdateModule* m = Live()) m->CheckPatchABFileDiff();
  }
  bool IsContinueDownloadABFile() override {
    ResourceUpdateModule* m = Live();
    return m && m->IsContinueDownloadABFile;
  }
  std::vector<std::string> PatchABFileDiffList() override {
    ResourceUpdateModule* m = Live();
    return m ? m->PatchABFileDiffList() : std::vector<std::string>{};
  }
  std::int32_t ABFileSize(const std::string& name) override {
    ResourceUpdateModule* m = Live();
    if (!m) return 0;
    // Asked for every bundle under way at every frame of a download: the
    // file name goes into a string of this layer's own.
    assets::AssetBundleModule::BundleFileNameInto(name, sizeKey_);
    auto it = m->ABNameAndFileSizeList().find(sizeKey_);
    return it == m->ABNameAndFileSizeList().end() ? 0 : it->second;
  }
  std::int32_t NeedDownLoadAllSize() override {
    ResourceUpdateModule* m = Live();
    // The bundle system's progress counts in 32 bits.
    return m ? static_cast<std::int32_t>(std::min<std::int64_t>(m->NeedDownLoadAllSize(), INT32_MAX)) : 0;
  }
  std::int64_t NeedDownLoadAllBytes() override {
    ResourceUpdateModule* m = Live();
    return m ? m->NeedDownLoadAllSize() : 0;
  }
  bool IsResetting() override {
    ResourceUpdateModule* m = Live();
    return m && m->IsResetting;
  }
  // The bundle system's lines are written off the frame.
  void AddToFileTxtVerify(const std::string& name) override {
    if (ResourceUpdateModule* m = Live()) m->AddToFileTxtVerifyOffFrame(FileNameOf(name));
  }
  void SetUIText(const std::string& a, const std::string& b, const std::string& c) override {
    if (ResourceUpdateModule* m = Live()) m->SetUIText(a, b, c);
  }
  void ChangeUIState(int state) override {
    if (ResourceUpdateModule* m = Live()) m->ChangeUIState(static_cast<UIResUpdateStateEnum>(state));
  }
  void SetPatchFileListToDPath() override {
    if (ResourceUpdateModule* m = Live()) m->SetPatchFileListToDPath();
  }
  void CopyFilsTextToFilesTextVerity(bool overwrite, bool fromPackage) override {
    if (ResourceUpdateModule* m = Live()) m->CopyFilsTextToFilesTextVerity(overwrite, fromPackage);
  }
  engine::Routine CopyFilsTextToFilesTextVerityRoutine(bool overwrite, bool fromPackage) override {
    ResourceUpdateModule* m = Live();
    if (!m) return IResourceUpdateLayer::CopyFilsTextToFilesTextVerityRoutine(overwrite, fromPackage);
    return m->CopyFilsTextToFilesTextVerityOffFrame(overwrite, fromPackage);
  }
  void RefreshClientData() override { ResourceUpdateModule::RefreshClientData(); }
  engine::Routine PromoteDownloadedFiles() override { return ResourceUpdateModule::PromoteDownloadedFilesOffFrame(); }

 private:
  std::string sizeKey_;  // ABFileSize's file name
};

// The update screen's loading pictures, through the module (nothing while it
// has no screen).
class UpdateScreen final : public assets::IUpdateScreenLayer {
 public:
  void PauseLoadingImage() override {
    if (ResourceUpdateModule* m = ResourceUpdateModule::GetInst()) m->PausePlayLoadingImage();
  }
  void StartLoadingImage() override {
    if (ResourceUpdateModule* m = ResourceUpdateModule::GetInst()) m->StartPlayLoadingImage(false);
  }
};

}  // namespace

assets::IUpdateScreenLayer& AssetsUpdateScreenLayer() {
  static UpdateScreen layer;
  return layer;
}

assets::IBundleSourceLayer& BundleSourceLayer() {
  static BundleSource layer;
  return layer;
}

assets::IResourceUpdateLayer& ResourceUpdateLayer() {
  static ResourceUpdate layer;
  return layer;
}

void ResourceUpdateModule::InstallBundleSource() { assets::GetUpperLayers().bundleSource = &BundleSourceLayer(); }

void ResourceUpdateModule::InstallResourceUpdateLayer() {
  if (!hooks().verifyCachedFiles)
    hooks().verifyCachedFiles = [](ResourceUpdateModule& m) { return m.CheckCachedFileListAndManifest(); };
  assets::GetUpperLayers().resourceUpdate = &ResourceUpdateLayer();
}

void ResourceUpdateModule::RefreshClientData() {
  RefreshDPathManifestFileAndClientJson();
  // The client configuration follows the client version now cached.
  ClientVersionRecord r;
  ResourceUpdateModule* m = GetInst();
  if (m && LoadVersionFileFromCacheJsonFile(r)) m->ApplyClientVersion(r, m->ClientVersionType());
}

}  // namespace launch
