#pragma once
// The record of one slot of the fixed-size recycling list (UIWarpContent):
// the data index the slot stands for, the pooled object that shows it while
// it is in view, and whether that object's content is out of date. The list
// sets and clears the fields; the record has no behaviour of its own.
#include <cstdint>

#include "core/pools/pool_module.h"
#include "engine/objects/object.h"

namespace ui {

struct WarpItemData {
  std::int32_t Index = 0;
  engine::Ref<core::PoolCtrl> ItemPoolCtrl;  // none while the slot has no object
  bool DirtyFlag = true;                     // the object must be filled again
};

}  // namespace ui
