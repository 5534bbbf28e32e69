#pragma once
// A live planar mirror on a flat object whose material samples
// "_ReflectionTex": each time a camera is about to draw the object, the
// mirror renders the scene reflected about its plane (through the object's
// position, facing its up direction) from that camera's mirrored place into
// that camera's own square texture, with a hidden reflection camera per
// viewing camera, and hands the texture to the material. Mirrors render only
// while the global shader level of detail is at least 200, and never from
// inside another mirror's reflection. Disabling the mirror destroys its
// textures and reflection cameras; they come back at the next render.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "effects/reflection/reflection_math.h"
#include "engine/render/camera.h"

namespace effects {

class Mirror : public engine::Behaviour {
 public:
  // The reflection texture's side as set (a scene's or template's number);
  // one out of 1 .. kMaxTextureSize draws at kMaxTextureSize when past it
  // and at kDefaultTextureSize when below 1, with an error line each time a
  // texture is made of it.
  static constexpr int kDefaultTextureSize = 256;
  // The least side every device of ours draws into (OpenGL ES 3 asks for
  // 2048): 24 MiB of colour and depth, far more than a mirror needs.
  static constexpr int kMaxTextureSize = 2048;
  int textureSize = kDefaultTextureSize;
  // Of no number or past ClipPlaneOffset::kMost, it reflects at the default.
  float clipPlaneOffset = ClipPlaneOffset::kDefault;
  int reflectLayers = -1;

  void OnWillRenderObject() override;
  void OnDisable() override;
  ~Mirror() override;

  // The reflection camera and texture of a viewing camera (null before its first reflection).
  engine::Camera* ReflectionCameraFor(const engine::Camera& viewing) const;
  std::shared_ptr<engine::RenderTexture> TextureFor(const engine::Camera& viewing) const;
  // Whether any mirror is rendering its reflection now.
  static bool renderingReflection() { return s_rendering; }

  // The plane normal: the object's up direction.
  engine::Vector3 Normal() const;
  static void CopyCameraSettings(const engine::Camera& source, engine::Camera* destination);

 private:
  struct Reflection {
    engine::Ref<engine::Camera> viewing;
    std::int64_t viewingId = 0;
    engine::Ref<engine::Camera> camera;
    std::shared_ptr<engine::RenderTexture> texture;
    int builtSize = 0;
  };
  Reflection& PrepareReflectCamera(engine::Camera& viewing);
  // The side a texture of textureSize is made with (see textureSize).
  int TextureSide() const;
  void Clear();

  std::vector<Reflection> reflections_;  // one per viewing camera
  ClipPlaneOffset offset_;               // clipPlaneOffset as it is used
  static inline bool s_rendering = false;
};

}  // namespace effects
