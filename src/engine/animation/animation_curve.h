#pragma once
// A keyframed float curve: keys of time, value and in/out tangents joined by
// cubic Hermite pieces, the value of the end key held before the first key
// and after the last. Tweens evaluate one as a custom easing.
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/pool_allocator.h"

namespace engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

namespace detail {
// The room of the curves' keys: free lists by size (engine::BlockPool), so
// that a curve made with a component (every tween has one) takes the keys'
// room of curves that went before it.
struct CurveBlocks : BlockPoolOf<CurveBlocks> {};
}  // namespace detail

class AnimationCurve {
 public:
  using Keys = std::vector<Keyframe, PoolAllocator<Keyframe, detail::CurveBlocks>>;
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // The identity on 0..1: keys (0, 0, in 0, out 1) and (1, 1, in 1, out 0).
  static AnimationCurve Identity01();
  // Becomes Identity01() in the keys' own room (no allocation once it has
  // held two keys).
  void AssignIdentity01();

  const Keys& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  // Keeps the keys sorted by time.
  void AddKey(const Keyframe& key);
  // 0 for a curve without keys.
  float Evaluate(float time) const;

 private:
  Keys keys_;
};

}  // namespace engine
