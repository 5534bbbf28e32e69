#pragma once
// A number a component takes from its template, scene file or scripts, as
// the component uses it: the number itself while it lies within -most..most,
// the component's fallback otherwise (no number, endless, or past the reach
// its products stay finite in), with one error line for each number refused:
// the same number asked again says nothing more, another one does.
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/debug.h"

namespace engine {

class HeldSetting {
 public:
  // `say()` makes the error line; it is called only for a newly refused number.
  template <class Say>
  float Usable(float asked, float most, float fallback, Say&& say) {
    if (std::abs(asked) <= most) return asked;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(asked);
    if (!said_ || saidBits_ != bits) {
      said_ = true;
      saidBits_ = bits;
      Debug::LogError(say());
    }
    return fallback;
  }

 private:
  bool said_ = false;
  std::uint32_t saidBits_ = 0;  // the number last refused, bit for bit
};

}  // namespace engine
