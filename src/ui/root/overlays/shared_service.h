#pragma once
// Ownership of an overlay service that native code and scripts both hold.
// The service's static slot is native code's hold; every box a script gets
// from the accessor is another. When the service closes, native code lets
// go (Retire); the object goes once the last script box is collected, so a
// script that kept a closed service can still call it (its requests go
// nowhere) and nothing dangles. The lifetime block reads dead once the
// object is gone, which pending callbacks (a panel still loading) test.
#include <memory>

#include "engine/objects/object.h"

namespace ui::detail {

class SharedService {
 public:
  SharedService() : life_(std::make_shared<engine::Lifetime>()) {}
  virtual ~SharedService() { life_->alive = false; }
  SharedService(const SharedService&) = delete;
  SharedService& operator=(const SharedService&) = delete;

  const std::shared_ptr<engine::Lifetime>& life() const noexcept { return life_; }
  // True once native code has let go (the service was closed).
  bool retired() const noexcept { return retired_; }

  // A script box now holds the service / one was collected.
  void AddScriptRef() noexcept { ++scriptRefs_; }
  void DropScriptRef() {
    if (--scriptRefs_ <= 0 && retired_) delete this;
  }

 protected:
  // Native code lets go; the object is deleted now unless a script holds it.
  // Nothing of the object may be touched after this call.
  void Retire() {
    if (retired_) return;
    retired_ = true;
    if (scriptRefs_ <= 0) delete this;
  }

 private:
  std::shared_ptr<engine::Lifetime> life_;
  int scriptRefs_ = 0;
  bool retired_ = false;
};

}  // namespace ui::detail
