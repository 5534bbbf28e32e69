#pragma once
// The scene scheduler ("SceneScheduler"): a framework manager registered
// under that name; it has no behaviour of its own.
#include "core/base.h"

namespace scenes {

class SceneSchedulerNative : public core::Manager {};

}  // namespace scenes
