/*
 * Lets the configuration code reach the resource update module through two small interfaces, one
 * for the review mode flag and one for the update screen's loading pictures. Both adapters hold no
 * state: the flag is a static of the module, and the module instance is asked for anew on each
 * call.
 */
#include "launch/config_layer.h"

#include "launch/resource_update_module.h"

namespace launch {

namespace {
class Layer final : public config::ILaunchLayer {
 public:
  bool IsIOSSPMode() override { return ResourceUpdateModule::IsIOSSPMode; }
  // Can only switch the mode on; this interface offers no way back.
  void SetIOSSPMode() override { ResourceUpdateModule::IsIOSSPMode = true; }
};

// The group's loading-picture switches reach the update screen through the
// module, which does nothing while it has no screen.
class UpdateScreen final : public config::IUpdateScreenLayer {
 public:
  bool ModuleExists() override { return ResourceUpdateModule::GetInst() != nullptr; }
  bool ScreenExists() override {
    ResourceUpdateModule* m = ResourceUpdateModule::GetInst();
    // The panel can be missing while the module exists, so both are tested.
    return m && m->UpdatePanel();
  }
  void SetLoadingImageState(std::int32_t button_type, const std::string& url1, const std::string& url2,
                            std::int32_t next_image_seconds) override {
    // Without a module the request is dropped, not kept for later.
    if (ResourceUpdateModule* m = ResourceUpdateModule::GetInst())
      m->SetLoadingImageState(button_type, url1, url2, next_image_seconds);
  }
  void StartPlayLoadingImage(bool keep_start_time) override {
    if (ResourceUpdateModule* m = ResourceUpdateModule::GetInst()) m->StartPlayLoadingImage(keep_start_time);
  }
};
}  // namespace

config::ILaunchLayer& ConfigLayer() {
  static Layer layer;
  return layer;
}

config::IUpdateScreenLayer& ConfigUpdateScreenLayer() {
  static UpdateScreen layer;
  return layer;
}

}  // namespace launch
