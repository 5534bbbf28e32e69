#pragma once
// The reflection of a water surface: when a camera is about to draw the
// surface, one hidden help camera renders the scene mirrored about the
// surface's plane (through its position, facing its up direction) into a
// texture of half the first viewing camera's pixel size, and the surface's
// material gets it as "_ReflectionTex". Each viewing camera renders it once
// a frame (every request with UpdateSceneView). The help camera never draws
// layer 4, where the surface belongs; a request made while the help camera
// draws (a mirror's camera sees the surface) does nothing. The
// inverted-culling flag and the pixel light count are put back as they were
// after each render; disabling or destroying the behaviour destroys the help
// camera with its texture.
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "effects/reflection/reflection_math.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace effects {

class MirrorReflection : public engine::Behaviour {
 public:
  int reflectionMask = -1;
  engine::Color clearColor{0.5f, 0.5f, 0.5f, 1.0f};
  bool reflectSkybox = true;
  bool m_DisablePixelLights = false;
  bool UpdateSceneView = false;
  // Of no number or past ClipPlaneOffset::kMost, it reflects at the default.
  float clipPlaneOffset = ClipPlaneOffset::kDefault;
  static constexpr const char* texturePropertyName = "_ReflectionTex";

  void WaterTileBeingRendered(engine::Transform* tile, engine::Camera* viewing);
  void RenderHelpCameras(engine::Camera* viewing);
  void setMaterial();

  void OnWillRenderObject() override;
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  engine::Camera* helpCamera() const { return helpCamera_.get(); }
  const engine::Vector3& lastViewerPosition() const { return lastViewerPosition_; }
  static engine::Matrix4x4 MakeObliqueProjection(const engine::Matrix4x4& projection, const engine::Vector4& clip);
  static float SignOf(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

 private:
  engine::Camera* CreateHelpCamera(engine::Camera* viewing);
  static std::shared_ptr<engine::RenderTexture> CreateHalfSizeTexture(engine::Camera* viewing,
                                                                      const engine::GameObject& help);
  void RenderMirroredView(engine::Camera* viewing, engine::Camera* help);
  void DestroyHelpCamera();

  engine::Vector3 lastViewerPosition_{0.0f};
  engine::Ref<engine::Camera> helpCamera_;
  std::shared_ptr<engine::Material> surfaceMaterial_;
  struct Rendered {
    engine::Ref<engine::Camera> camera;
    bool done = false;
  };
  std::unique_ptr<std::vector<Rendered>> renderedThisFrame_;
  ClipPlaneOffset offset_;  // clipPlaneOffset as it is used
  bool drawing_ = false;  // the help camera is drawing (see RenderHelpCameras)
};

}  // namespace effects
