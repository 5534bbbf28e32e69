/*
 * The constructor measures every segment into a table of cumulative chord lengths, and Advance
 * searches that table to turn a distance into a curve parameter, which keeps the pace even.
 * segment_ and along_ hold the place between calls. The lengths are taken once while At asks the
 * points for their positions each time, so the points should stay put.
 */
#include "demos/harnesses/catmull_rom_spline.h"

#include <algorithm>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/spline.hpp>

namespace demos {

CatmullRomSpline::CatmullRomSpline(std::vector<std::shared_ptr<scenes::SplinePoint>> points, std::function<void()> onEnd)
    : points_(std::move(points)), onEnd_(std::move(onEnd)) {
  if (points_.size() < 4) {
    current_ = points_.empty() ? engine::Vector3(0.0f) : points_[0]->Position();
    // Such a path counts as ended from the start, and onEnd_ is not called for it.
    ended_ = true;
    return;
  }
  const std::size_t segments = points_.size() - 3;
  // Six points give 3 segments and 3 * 513 = 1539 entries, with segment s starting at s * 513.
  lengths_.resize(segments * (kSamples + 1));
  for (std::size_t s = 0; s < segments; ++s) {
    float total = 0.0f;
    engine::Vector3 prev = At(s, 0.0f);
    lengths_[s * (kSamples + 1)] = 0.0f;
    for (int k = 1; k <= kSamples; ++k) {
      const engine::Vector3 p = At(s, static_cast<float>(k) / kSamples);
      total += glm::distance(prev, p);
      lengths_[s * (kSamples + 1) + static_cast<std::size_t>(k)] = total;
      prev = p;
    }
  }
  current_ = points_[1]->Position();
}

engine::Vector3 CatmullRomSpline::At(std::size_t segment, float s) const {
  return glm::catmullRom(points_[segment]->Position(), points_[segment + 1]->Position(), points_[segment + 2]->Position(),
                         points_[segment + 3]->Position(), s);
}

engine::Vector3 CatmullRomSpline::Advance(float dt, float speed) {
  if (ended_) return current_;
  float left = dt * speed;
  const std::size_t segments = points_.size() - 3;
  for (;;) {
    const float* table = &lengths_[segment_ * (kSamples + 1)];
    const float length = table[kSamples];
    if (along_ + left <= length) {
      along_ += left;
      break;
    }
    // What this segment cannot take carries over: with 8 to go and 3 left here, 5 goes to the
    // next. One call may cross several segments.
    left -= length - along_;
    along_ = 0.0f;
    if (++segment_ == segments) {
      segment_ = segments - 1;
      along_ = length;
      ended_ = true;
      current_ = points_[points_.size() - 2]->Position();
      // The state is final before the call, so a callback that reads current() or ended() sees the
      // end point.
      if (onEnd_) onEnd_();
      return current_;
    }
  }
  // The sample interval that holds `along_`, then in proportion within it.
  const float* table = &lengths_[segment_ * (kSamples + 1)];
  // Finds the first sample not below along_. Starting at table + 1 keeps k at 1 or more, so
  // table[k - 1] exists.
  const int k = std::clamp(static_cast<int>(std::lower_bound(table + 1, table + kSamples, along_) - table), 1, kSamples);
  const float span = table[k] - table[k - 1];
  // Coinciding samples have no span, and the test avoids dividing by zero.
  const float f = span > 0.0f ? (along_ - table[k - 1]) / span : 0.0f;
  current_ = At(segment_, (static_cast<float>(k - 1) + f) / kSamples);
  return current_;
}

}  // namespace demos
