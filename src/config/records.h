#pragma once
// Small records shared by other subsystems.
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/objects/object.h"

namespace core {
class PoolCtrl;
}

namespace config {

// One entry of the recycling list of items of different sizes.
struct ListItemData {
  std::int32_t index = 0;
  glm::vec2 itemSize{0.0f, 0.0f};
  // The pooled item showing the entry while it is in view; the pool owns it.
  engine::Ref<core::PoolCtrl> ItemPoolCtrl;
};

}  // namespace config
