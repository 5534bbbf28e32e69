#pragma once
// The role controller: the game module that will keep the account's roles.
// For now a single module the game manager ticks, with none of the module
// calls overridden.
#include "core/game_module.h"

namespace login {

class RoleController : public core::GameModule {
 public:
  static RoleController& Instance();
};

}  // namespace login
