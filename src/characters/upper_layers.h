#pragma once
// What the model layer asks of the battle layer above it: its effects at a
// position. Registered at start-up by the battle layer; while it is missing
// its calls do nothing (no effect).
#include <string>

namespace characters {

class IBattleEffectLayer {
 public:
  virtual ~IBattleEffectLayer() = default;
  // Plays the named pooled effect at the world position and returns it to
  // its pool after `life` seconds (never for 0).
  virtual void PlayEffectOnPosition(const std::string& name, float x, float y, float z, float life) = 0;
};

struct UpperLayers {
  IBattleEffectLayer* battle = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace characters
