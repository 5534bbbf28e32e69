#pragma once
// Drives battle timelines at their own frame rate: on every second scaled
// logic step (30 frames a second at the default step) it calls every
// registered frame step once. Timelines register when their object is
// switched on and unregister when it is switched off.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/game_module.h"

namespace core {

class TimelineModule final : public GameModule {
 public:
  // A registered frame step. Registrations are compared by identity of this
  // object, so a registrant keeps the one callback it registered and passes
  // the same object back to UnRegisterUpdate.
  using UpdateFunc = std::function<void()>;
  using Callback = std::shared_ptr<const UpdateFunc>;
  static constexpr std::uint64_t INTERVAL = 2;

  TimelineModule();
  void RegisterUpdate(const Callback& callback);
  void UnRegisterUpdate(const Callback& callback);
  void OnScaledFixedUpdate(std::uint64_t frame) override;

  // The scaled logic frame up to which ticks have been counted (class-wide).
  static std::uint64_t PrevFrame();
  static void SetPrevFrame(std::uint64_t frame);
  std::size_t Count() const { return updateList_.size(); }

 private:
  void RemoveFirst(const UpdateFunc* cb);
  std::vector<Callback> updateList_;
  std::vector<Callback> removeList_;
  bool isUpdating_ = false;
};

}  // namespace core
