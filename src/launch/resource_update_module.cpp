#include "launch/resource_update_module.h"

#include <filesystem>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "engine/application.h"

namespace launch {

namespace {
std::string& Packaged() {
  static std::string s;
  return s;
}
std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
}  // namespace

void ResourceUpdateModule::SetPackagedFolder(std::string folder) { Packaged() = std::move(folder); }

std::string ResourceUpdateModule::PackagedFolder() {
  return Packaged().empty() ? engine::Application::dataPath() : Packaged();
}

std::string ResourceUpdateModule::GetDataReadPath(const std::string& name) {
  const std::string download = WithSlash(engine::Application::persistentDataPath());
  const std::string file = assets::AssetBundleModule::GetPlatformName() + "/" + name + std::string(assets::kBundleExtension);
  std::error_code ec;
  if (std::filesystem::is_regular_file(download + file, ec)) return download;
  return WithSlash(PackagedFolder());
}

std::string ResourceUpdateModule::Url() { return WithSlash(PackagedFolder()); }

void ResourceUpdateModule::InstallBundleSource() {
  assets::AssetBundleModule::hooks().dataReadPath = [](const std::string& name) { return GetDataReadPath(name); };
  auto& h = assets::BundleLoadManager::hooks();
  h.hasResourceUpdate = [] { return true; };
  h.url = [] { return Url(); };
}

void ResourceUpdateModule::ResetForTests() {
  IsIOSSPMode = false;
  Packaged().clear();
}

}  // namespace launch
