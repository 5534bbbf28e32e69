/*
 * Runs each completion callback once, either from Complete or at once when added later.
 */
#include "engine/core/async_operation.h"

#include <exception>
#include <string>

#include "engine/core/debug.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> cb) {
  if (!cb) return;
  if (done_) {
    cb(*this);
    return;
  }
  completed_.push_back(std::move(cb));
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the callbacks run, so a nested Complete returns at once and a callback added
  // meanwhile runs immediately.
  done_ = true;
  progress_ = 1.0f;
  auto cbs = std::move(completed_);
  completed_.clear();
  for (auto& cb : cbs) {
    try {
      cb(*this);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Exception in a completion callback: ") + e.what());
    }
  }
}

}  // namespace engine
