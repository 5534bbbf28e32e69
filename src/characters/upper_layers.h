#pragma once
// What the model layer asks of the layers above it: the battle layer's
// effects at a position, and the scene scheduler's lookup of scene objects.
// Registered at start-up; while the battle layer is missing its calls do
// nothing (no effect), and without the scene layer objects are looked up by
// the engine's own find.
#include <string>

namespace engine {
class GameObject;
}

namespace characters {

class IBattleEffectLayer {
 public:
  virtual ~IBattleEffectLayer() = default;
  // Plays the named pooled effect at the world position and returns it to
  // its pool after `life` seconds (never for 0).
  virtual void PlayEffectOnPosition(const std::string& name, float x, float y, float z, float life) = 0;
};

class IScenesLayer {
 public:
  virtual ~IScenesLayer() = default;
  // The scheduler's find: a root of that name in each loaded scene (also an
  // inactive one), else any active object of that name; none when nothing.
  virtual engine::GameObject* Find(const std::string& nameOrPath) = 0;
};

struct UpperLayers {
  IBattleEffectLayer* battle = nullptr;
  IScenesLayer* scenes = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace characters
