#include "core/game_module.h"
