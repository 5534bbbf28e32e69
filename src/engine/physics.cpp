#include "engine/physics.h"
