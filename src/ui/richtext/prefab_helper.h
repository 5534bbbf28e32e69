#pragma once
// Keeps a container's children in step with a list of data for the
// scripts: CheckAndCreateObjs(count) makes sure `count` items exist (the
// children first, copies of the template for the rest), shows and
// initialises them in index order through the script function, hides the
// surplus, and with hasGrid sizes a one-column or one-row grid to fit.
// Items are never destroyed. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "lua/ref.h"

namespace ui {

class PrefabHelper : public engine::Behaviour {
 public:
  engine::UiRef<engine::Transform> prefabObj;
  bool hasGrid = false;
  // Called with (item, index from 0, extra).
  std::function<void(engine::GameObject*, std::int32_t, std::int32_t)> onInitializeItem;
  // The script side of it: the function, and the table it is called on
  // (SetSelf) as its first argument when there is one.
  std::optional<lua::LuaFunction> scriptFunction;
  std::shared_ptr<std::optional<lua::LuaTable>> selfHolder;

  // The most items a container makes: all of them stand at once, so a count
  // past it is brought to it, with an error line.
  static constexpr std::int32_t kMaxItems = 5000;

  void CheckAndCreateObjs(std::int32_t count, std::int32_t extra = 0);
  void UpdateItem(std::int32_t index);
  void ResetObjPos(std::int32_t count);
  engine::GridLayoutGroup* Grid();
  std::int32_t extraParam() const { return extraParam_; }

 private:
  void Init(engine::GameObject* item, std::int32_t index);
  std::int32_t extraParam_ = 0;
  // Counts the refreshes begun: one begun from an item's script is the
  // latest, and the refresh it interrupted stops there.
  std::uint64_t refreshes_ = 0;
  engine::Ref<engine::GridLayoutGroup> cachedGrid_;
};

}  // namespace ui
