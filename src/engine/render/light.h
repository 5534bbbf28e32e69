#pragma once
// Lights and the scene's fog. The scene renderer lights meshes by the first
// directional light and fogs them by the fog settings (scene_renderer.h);
// each frame that draws also records every enabled light on an active object
// (in the order they were enabled) and the fog settings in the render log
// (render_log.h), beside the cameras' draws.
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Behaviour {
 public:
  LightType type = LightType::Point;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float bounceIntensity = 1.0f;  // the indirect light's multiplier
  float range = 10.0f;
  float spotAngle = 30.0f;
  int cullingMask = -1;  // the layers it lights
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;

  // The lights that light a frame now, in the order they were enabled.
  static void GetAllLights(std::vector<Light*>& out);
  static const std::vector<Light*>& allLights();

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;
};

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// The scene's fog and ambient light. Values that are not numbers are
// refused (the setting keeps its value), as a shader could not use them.
class RenderSettings {
 public:
  static bool fog();
  static void set_fog(bool on);
  static Color fogColor();
  static void set_fogColor(const Color& c);
  static FogMode fogMode();
  static void set_fogMode(FogMode m);
  static float fogDensity();
  static void set_fogDensity(float d);
  static float fogStartDistance();
  static void set_fogStartDistance(float d);
  static float fogEndDistance();
  static void set_fogEndDistance(float d);
  static Color ambientLight();
  static void set_ambientLight(const Color& c);
  // Back to the defaults: no fog, grey, exponential squared, density 0.01,
  // linear from 0 to 300; ambient light dark grey.
  static void Reset();
};

}  // namespace engine
