#pragma once
// The second step of the re-verification: the session front writes again
// every packet the server has not acknowledged, oldest first with fresh
// numbers. The step neither waits for acknowledgements nor looks at the
// connection: once it has asked for the resend, Success is true.
#include <memory>

#include "engine/core/routine.h"

namespace login {

class ProcessDataRetrans : public std::enable_shared_from_this<ProcessDataRetrans> {
 public:
  engine::Routine Start();
  bool Success() const { return success_; }

 private:
  engine::Routine RetransRoutine(std::shared_ptr<ProcessDataRetrans> self);
  bool success_ = false;
};

}  // namespace login
