#pragma once
// How the player and guild records reach the layers above them: the platform
// SDK learns of every change of a player value (it acts on the role level).
// The SDK layer implements the interface and registers it once at start-up;
// while it is not registered the call does nothing.
#include <cstdint>

namespace state {

class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;
  // One changed player value, after the scripts were told of it; the table
  // already holds the new value.
  virtual void OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source) = 0;
};

struct UpperLayers {
  ISdkLayer* sdk = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace state
