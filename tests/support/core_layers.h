#pragma once
// A registration of the asset layer with the core for suites that only give
// the game manager a resource manager of their own: the bundle calls do
// nothing, as while no asset layer is registered.
#include <string>

#include "core/services.h"

namespace test_support {

class ResourcesOnlyLayer : public core::IAssetLayer {
 public:
  explicit ResourcesOnlyLayer(core::IResourceManager* resources) : resources_(resources) {}
  core::IResourceManager* Resources() override { return resources_; }
  bool IsLoadingBundle() override { return false; }
  void ResetBundles() override {}
  void ResetResourceTables() override {}
  engine::GameObject* LoadPrefabSync(const std::string&, const std::string&) override { return nullptr; }
  void ReleaseBundle(const std::string&, const std::string&) override {}

 private:
  core::IResourceManager* resources_;
};

}  // namespace test_support
