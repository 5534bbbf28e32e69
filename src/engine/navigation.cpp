#include "engine/navigation.h"
