#pragma once
// Script functions as the scenes' native callbacks (lua/script_callable.h).
#include "lua/script_callable.h"

namespace scenes {
using lua::FromScript;
using lua::ScriptOf;
}  // namespace scenes
