#pragma once
// The second step of the re-verification: the session front writes again
// every packet the server has not acknowledged, oldest first with fresh
// numbers. Success is false when it could not (no connection to write on).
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
