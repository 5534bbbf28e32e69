#pragma once
// A piece of work that completes in a later frame (scene loads, resource
// loads). Producers call SetProgress and Complete; callers poll isDone, or
// add a completion callback, or co_await WaitUntil on isDone.
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  bool isDone() const noexcept { return done_; }
  float progress() const noexcept { return progress_; }
  // While false, a scene load stops at 0.9 and does not replace the scene.
  bool allowSceneActivation() const noexcept { return allowActivation_; }
  void SetAllowSceneActivation(bool on) noexcept { allowActivation_ = on; }
  int priority() const noexcept { return priority_; }
  void SetPriority(int p) noexcept { priority_ = p; }
  // Runs at completion, or at once when already complete.
  void OnCompleted(std::function<void(AsyncOperation&)> cb);

  void SetProgress(float p) noexcept { progress_ = p; }
  void Complete();

 private:
  bool done_ = false;
  bool allowActivation_ = true;
  float progress_ = 0.0f;
  int priority_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
