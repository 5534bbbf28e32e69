#pragma once
// The kept scene object "AssetBundleModule" that carries the bundle module
// through the frame loop: its Update runs the module's per-frame step
// (downloads, then bundle loads, then asset loads), in the frame's order of
// updates. The module itself, with its tables, outlives the object.
#include <string_view>

#include "engine/objects/component.h"

namespace assets {

class AssetBundleModuleHost final : public engine::Behaviour {
 public:
  static constexpr std::string_view kObjectName = "AssetBundleModule";

  // The host in use: the one held, else the one on the object named
  // "AssetBundleModule"; when there is neither, that object is made (kept
  // across scene loads) with a host on it, and `made` is set.
  static AssetBundleModuleHost* Ensure(bool* made = nullptr);
  // The host in use, or null when its object has gone.
  static AssetBundleModuleHost* Current();

  void Update() override;
};

}  // namespace assets
