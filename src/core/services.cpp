#include "core/services.h"

namespace core {

Services& GetServices() {
  static Services s;
  return s;
}

void ResetServices() { GetServices() = Services{}; }

}  // namespace core
