#pragma once
// The scene scheduler ("SceneScheduler"): a framework manager that will
// switch and preload scenes. It has no behaviour of its own yet.
#include "core/base.h"

namespace scenes {

class SceneSchedulerNative : public core::Manager {};

}  // namespace scenes
