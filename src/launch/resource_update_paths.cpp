// The package and download folders and the choice, per bundle, of the folder
// it is read from.
#include <algorithm>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "launch/resource_update_module.h"
#include "script/util.h"
#include "util/files.h"

namespace launch {

namespace {
std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
}  // namespace

// Shared with the module's wake and reset (resource_update_module.cpp).
std::string& PlatformNameStore() {
  static std::string s;
  return s;
}
std::string& DPathWithPlatformStore() {
  static std::string s;
  return s;
}
std::string& DPathWithPlatformSlashStore() {
  static std::string s;
  return s;
}

std::string ResourceUpdateModule::SPath_Url() { return WithSlash(PackagedFolder()); }

std::string ResourceUpdateModule::DPath_Url() { return script::Util::DataPath() + "assets/"; }

const std::string& ResourceUpdateModule::PlatformName() { return PlatformNameStore(); }
const std::string& ResourceUpdateModule::DPath_Url_WithPlatformName() { return DPathWithPlatformStore(); }
const std::string& ResourceUpdateModule::DPath_Url_WithPlatformNameWithBackSlant() {
  return DPathWithPlatformSlashStore();
}

ResourceUpdateModule::ReadLists& ResourceUpdateModule::LastReadLists() {
  static ReadLists lists;
  return lists;
}

void ResourceUpdateModule::KeepReadLists() const {
  LastReadLists() = ReadLists{LoadFromSPathABFileList, LoadFromDPathABFileList, ClientVersionType()};
}

bool ResourceUpdateModule::CheckCanLoadFromSPath(const std::string& name) const {
  return std::find(LoadFromSPathABFileList.begin(), LoadFromSPathABFileList.end(), name) !=
         LoadFromSPathABFileList.end();
}

bool ResourceUpdateModule::CheckCanLoadFromDPath(const std::string& name) const {
  return std::find(LoadFromDPathABFileList.begin(), LoadFromDPathABFileList.end(), name) !=
         LoadFromDPathABFileList.end();
}

std::string ResourceUpdateModule::GetDataReadPath(const std::string& name) {
  if (DataLoadMode == DataLoadModeEnum::None) {
    // The package form is not known yet (no start sequence has run): read
    // from the download folder when it holds the file, else packaged.
    const std::string download = WithSlash(engine::Application::persistentDataPath());
    const std::string file =
        assets::AssetBundleModule::GetPlatformName() + "/" + assets::AssetBundleModule::BundleFileName(name);
    if (util::IsFile(download + file)) return download;
    return SPath_Url();
  }
  // An archive-carrying package has every bundle unpacked into the download folder.
  if (DataLoadMode == DataLoadModeEnum::ZipMode) return DPath_Url();

  // The live module's lists; once the login screen has released it, those
  // of its last check: bundles opened later still read from where it chose.
  const ResourceUpdateModule* m = GetInst();
  const ReadLists& last = LastReadLists();
  const std::vector<std::string>& fromSPath = m ? m->LoadFromSPathABFileList : last.fromSPath;
  const std::vector<std::string>& fromDPath = m ? m->LoadFromDPathABFileList : last.fromDPath;
  const ClientVersionNewType t = m ? m->ClientVersionType() : last.clientVersionType;
  auto listed = [&name](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  const std::string& platform = PlatformName();
  // The platform manifest and its fresh download come from the download
  // folder once a cached or server copy of the client version is in use.
  // This runs before the manifest test: the manifest itself must open
  // while none is loaded.
  if (!platform.empty() && (name == platform || name == platform + "New")) {
    if (t == ClientVersionNewType::DPathNew || t == ClientVersionNewType::ServerNew_SPath ||
        t == ClientVersionNewType::ServerNew_DPath)
      return DPath_Url();
    return SPath_Url();
  }
  assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
  if (!bundles || !bundles->AssetBundleManifestObject()) {
    engine::Debug::LogError("[AssetBundleLoad]not load manifest:" + name);
    return std::string();
  }
  // The package list wins; a bundle found in neither list reads packaged.
  if (listed(fromSPath)) return SPath_Url();
  if (listed(fromDPath)) return DPath_Url();
  return SPath_Url();
}

}  // namespace launch
