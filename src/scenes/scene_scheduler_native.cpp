#include "scenes/scene_scheduler_native.h"
#include "scenes/game_home_scene_control.h"
