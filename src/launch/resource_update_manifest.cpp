// The platform manifests of the resource update: the package's and the
// download folder's copy with their name-to-hash tables, the manifest the
// bundle system adopts, the server's copy kept pending during an update and
// its promotion (with the pending client version JSON) when the update ends.
#include <filesystem>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/background_write.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "engine/core/debug.h"
#include "launch/resource_update_module.h"
#include "util/debug_log.h"
#include "util/files.h"
#include "util/md5.h"
#include "util/strings.h"

namespace fs = std::filesystem;

namespace launch {

namespace {

// Removes a file when it is there; a failure is logged and answered false.
bool RemoveIfThere(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
  if (ec) {
    util::DebugLog::LogErrorFormat("Cannot delete file:{0}", {p.string()});
    return false;
  }
  return true;
}

bool Rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    engine::Debug::LogError("[ResUpdate] cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
    return false;
  }
  return true;
}

void FillHashes(const assets::AssetBundleManifest& m, std::map<std::string, assets::Hash128>& out) {
  out.clear();
  for (const std::string& name : m.GetAllAssetBundles()) out[name] = m.GetAssetBundleHash(name);
}

}  // namespace

std::string ResourceUpdateModule::ManifestFileName(const std::string& suffix) {
  return assets::AssetBundleModule::BundleFileName(PlatformName() + suffix);
}

std::shared_ptr<assets::AssetBundleManifest> ResourceUpdateModule::LoadABManifestFromFile(const std::string& path) {
  std::unique_ptr<assets::Bundle> bundle = assets::Bundle::LoadFromFile(path);
  if (!bundle) return nullptr;
  auto manifest = std::dynamic_pointer_cast<assets::AssetBundleManifest>(
      bundle->LoadAsset(assets::kManifestAssetName, "manifest"));
  // The manifest object outlives its bundle: the archive is dropped either way.
  bundle->Unload(false);
  if (!manifest) {
    util::DebugLog::LogErrorFormat("Read local AssetBundleManifest Fail!,{0}", {path});
    return nullptr;
  }
  return manifest;
}

bool ResourceUpdateModule::LoadSPathABManifestFile() {
  const std::string path = SPath_Url() + PlatformName() + "/" + ManifestFileName();
  sPathABManifest_ = LoadABManifestFromFile(path);
  if (!sPathABManifest_) return false;
  FillHashes(*sPathABManifest_, SPathABHashList);
  return true;
}

bool ResourceUpdateModule::LoadDPathABManifestFile() {
  const std::string path = DPath_Url_WithPlatformName() + "/" + ManifestFileName();
  dPathABManifest_ = LoadABManifestFromFile(path);
  if (!dPathABManifest_) {
    util::DebugLog::LogErrorFormat("DPath LocalManifestFile[{0}] can't find:", {path});
    return false;
  }
  FillHashes(*dPathABManifest_, DPathABHashList);
  return true;
}

std::shared_ptr<assets::AssetBundleManifest> ResourceUpdateModule::GetMainBundleManifest() const {
  const ClientVersionNewType t = ClientVersionType();
  if (DataLoadMode == DataLoadModeEnum::SPathABMode && t == ClientVersionNewType::SPathNew) {
    if (!sPathABManifest_)
      util::DebugLog::LogErrorFormat("SPathNew Set AssetBundleManifestObject Error:SPathABManifest == null");
    return sPathABManifest_;
  }
  if (t == ClientVersionNewType::DPathNew) {
    if (!dPathABManifest_)
      util::DebugLog::LogErrorFormat("DPathNew Set AssetBundleManifestObject Error:DPathABManifest == null");
    return dPathABManifest_;
  }
  // A newer server version: the bundle system fetches the server's manifest.
  return nullptr;
}

void ResourceUpdateModule::SaveNetAssetBundleManifestToCache(std::string_view bytes, std::string& savedName) {
  savedName.clear();
  const ResourceUpdateModule* m = GetInst();
  const ClientVersionNewType t = m ? m->ClientVersionType() : ClientVersionNewType::None;
  if (t != ClientVersionNewType::ServerNew_DPath && t != ClientVersionNewType::ServerNew_SPath) return;
  // The server's manifest may be the one in place already: it is then read
  // from there, and nothing is written (a download folder that cannot be
  // written does not stop an install that is current). One in place larger
  // than the server's copy is not that copy: it is read no further.
  const std::string current = DPath_Url_WithPlatformName() + "/" + ManifestFileName();
  std::string unread;
  if (std::optional<std::string> inPlace = util::ReadFileWithin(current, bytes.size(), unread);
      inPlace && *inPlace == bytes) {
    // A pending copy that an earlier update left (stopped before its end)
    // is not this server's: the end of this update would put it in place
    // over the server's own. It goes; one that cannot go is overwritten
    // with the server's copy below, as for a changed manifest.
    std::error_code ec;
    if (const fs::path stale = DPath_Url_WithPlatformName() + "/" + ManifestFileName("New"); util::IsFile(stale))
      fs::remove(stale, ec);
    if (!ec) {
      savedName = PlatformName();
      NewManifestSaved = true;
      return;
    }
    engine::Debug::LogWarning("[ResUpdate] cannot remove the pending manifest an earlier update left (" +
                              ec.message() + "); the server's copy is written over it");
  }
  if (!SaveBytesToFile(ManifestFileName("New"), bytes)) return;  // logged by the writer
  savedName = PlatformName() + "New";
  NewManifestSaved = true;
}

void ResourceUpdateModule::NoteClientJsonNewSaved(std::string_view bundleBytes) {
  ClientJsonNewSaved = true;
  ClientJsonNewBundleSize = bundleBytes.size();
  ClientJsonNewBundleMd5 = util::Md5Hex(bundleBytes);
}

bool ResourceUpdateModule::ClientJsonNewProven() {
  if (!ClientJsonNewSaved) return false;
  // The client version bundle is fetched unproven, before the file list;
  // its text becomes the client's configuration (its file server address
  // among it) only when the list, proven by its signature, names it.
  const std::string name = ClientVersionABName().substr(1);
  const ResourceUpdateModule* m = GetInst();
  const std::optional<ExpectedFile> want = m ? m->ExpectedABFile(name) : std::nullopt;
  if (want && want->size && *want->size >= 0 && static_cast<std::uint64_t>(*want->size) == ClientJsonNewBundleSize &&
      util::ToLowerAscii(want->md5) == ClientJsonNewBundleMd5)
    return true;
  engine::Debug::LogError("[ResUpdate] the client version bundle client.jsonNew was taken from (" +
                          std::to_string(ClientJsonNewBundleSize) + " bytes, MD5 " + ClientJsonNewBundleMd5 +
                          ") is not the " + name + " the file list names; client.jsonNew is not promoted");
  return false;
}

void ResourceUpdateModule::RefreshDPathManifestFileAndClientJson() {
  if (!NewManifestSaved) return;
  const bool clientJsonSaved = ClientJsonNewProven();
  ClientJsonNewSaved = false;
  NewManifestSaved = false;
  PromotePendingManifestAndClientJson(DPath_Url() + PlatformName(), clientJsonSaved);
}

void ResourceUpdateModule::PromotePendingManifestAndClientJson(const fs::path& folder, bool clientJsonSaved) {
  const fs::path current = folder / ManifestFileName();
  const fs::path pending = folder / ManifestFileName("New");
  const fs::path backup = folder / ManifestFileName("Back");
  if (util::IsFile(pending)) {
    // One rename replaces the current copy: at every instant there is a
    // current manifest, the old or the new one. An old backup is left over.
    if (Rename(pending, current)) assets::SyncFolder(folder);
    if (util::IsFile(backup)) RemoveIfThere(backup);
  }
  // The version file names the manifest's bundles: it follows the manifest.
  const fs::path json = folder / "client.json";
  const fs::path jsonNew = folder / "client.jsonNew";
  if (clientJsonSaved && util::IsFile(jsonNew)) {
    if (Rename(jsonNew, json)) assets::SyncFolder(folder);
  } else if (util::IsFile(jsonNew)) {
    engine::Debug::LogError("[ResUpdate] client.jsonNew was not stored by this update; it is not promoted");
  }
}

engine::Routine ResourceUpdateModule::PromoteDownloadedFilesOffFrame() {
  if (!NewManifestSaved) co_return;
  const bool clientJsonSaved = ClientJsonNewProven();
  ClientJsonNewSaved = false;
  NewManifestSaved = false;
  auto promote = [folder = fs::path(DPath_Url() + PlatformName()), clientJsonSaved] {
    PromotePendingManifestAndClientJson(folder, clientJsonSaved);
    return assets::BackgroundWriteResult{true, {}};
  };
  engine::Routine run = assets::RunFileWorkOffFrame(std::move(promote), nullptr);
  co_await run;
}

bool ResourceUpdateModule::CheckAssetBundleManifestFileMD5(bool useVerifyList) {
  return CheckABFileExistAndMD5(ManifestFileName(), useVerifyList, false, false);
}

bool ResourceUpdateModule::CheckCachedFileListAndManifest() {
  // A cached list that is refused is no fault of this run: the package's
  // version stands and the update fetches the server's list afresh.
  if (!ProveFileTxt("", engine::LogType::Warning)) return false;
  checkFileTxtMD5Ok_ = true;
  if (!ParseFileTxt("")) return false;
  return CheckAssetBundleManifestFileMD5(false);
}

bool ResourceUpdateModule::SaveClientJsonNew(std::string_view bytes, std::string_view bundleBytes) {
  // The writer replaces an older pending copy in one rename.
  if (!SaveBytesToFile("client.jsonNew", bytes, engine::LogType::Warning)) return false;
  NoteClientJsonNewSaved(bundleBytes);
  return true;
}

}  // namespace launch
