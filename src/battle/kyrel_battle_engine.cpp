#include "battle/kyrel_battle_engine.h"
