/*
 * Gives scripts the single resource manager as a borrowed object, fetched through GetInst at each
 * push rather than kept in the layer.
 */
#include "assets/script_layer.h"

#include "assets/resource_manager.h"
#include "lua/stack.h"

namespace assets {

namespace {
class Layer final : public script::IAssetLayer {
 public:
  script::ScriptObject ResourceManager() override {
    return script::ScriptObject{[](lua_State* L) { lua::PushBorrowed(L, assets::ResourceManager::GetInst()); }};
  }
};
}  // namespace

script::IAssetLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace assets
