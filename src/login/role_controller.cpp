#include "login/role_controller.h"

namespace login {

RoleController& RoleController::Instance() {
  static RoleController r;
  return r;
}

}  // namespace login
