#pragma once
// The role controller: the game module of the account's roles. The game
// manager ticks it; it overrides none of the module calls.
#include "core/game_module.h"

namespace login {

class RoleController : public core::GameModule {
 public:
  static RoleController& Instance();
};

}  // namespace login
