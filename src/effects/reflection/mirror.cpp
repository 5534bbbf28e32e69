/*
 * Renders a mirror image for whichever camera is about to draw the object. OnWillRenderObject
 * drives it: PrepareReflectCamera finds or builds that camera's entry in reflections_,
 * CopyCameraSettings brings the hidden camera in line with the viewer, and the mirrored matrices
 * are set before the render into the entry's texture. The static s_rendering is shared by all
 * mirrors and blocks nested reflections. Clear undoes what PrepareReflectCamera built.
 */
#include "effects/reflection/mirror.h"

#include <string>

#include "effects/reflection/reflection_math.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/skybox.h"

namespace effects {

namespace {
constexpr int kHideAndDontSave = 61;
// Looked up once at program start, so no frame pays for the string lookup.
const int kReflectionTex = engine::Shader::PropertyToID("_ReflectionTex");
}  // namespace

engine::Vector3 Mirror::Normal() const { return transform()->up(); }

engine::Camera* Mirror::ReflectionCameraFor(const engine::Camera& viewing) const {
  // The address alone is not enough: a new camera may be allocated where a destroyed one stood, so
  // the reference must also still be live.
  for (const Reflection& r : reflections_)
    if (r.viewing.raw() == &viewing && r.viewing) return r.camera.get();
  return nullptr;
}

std::shared_ptr<engine::RenderTexture> Mirror::TextureFor(const engine::Camera& viewing) const {
  for (const Reflection& r : reflections_)
    if (r.viewing.raw() == &viewing && r.viewing) return r.texture;
  return nullptr;
}

void Mirror::CopyCameraSettings(const engine::Camera& src, engine::Camera* dest) {
  if (!dest) return;
  dest->clearFlags = src.clearFlags;
  dest->backgroundColor = src.backgroundColor;
  // The sky is matched at every render. When the viewer has no sky material, the hidden camera's
  // skybox is switched off, or it would go on showing the one copied earlier.
  if (src.clearFlags == engine::CameraClearFlags::Skybox) {
    const auto* sky = src.GetComponent<engine::Skybox>();
    auto* mysky = dest->GetComponent<engine::Skybox>();
    if (mysky) {
      if (sky && sky->material) {
        mysky->SetEnabled(true);
        mysky->material = sky->material;
      } else {
        mysky->SetEnabled(false);
      }
    }
  }
  dest->farClipPlane = src.farClipPlane;
  dest->nearClipPlane = src.nearClipPlane;
  dest->orthographic = src.orthographic;
  dest->fieldOfView = src.fieldOfView;
  // The target texture is square, with a ratio of 1, so the viewer's own ratio has to be set
  // explicitly; a 16:9 view keeps about 1.78.
  dest->set_aspect(src.aspect());
  dest->orthographicSize = src.orthographicSize;
}

int Mirror::TextureSide() const {
  if (textureSize >= 1 && textureSize <= kMaxTextureSize) return textureSize;
  const int side = textureSize > kMaxTextureSize ? kMaxTextureSize : kDefaultTextureSize;
  engine::Debug::LogError("[Mirror] '" + gameObject()->name() + "' asks for a reflection texture of " +
                          std::to_string(textureSize) + " pixels a side, out of 1 to " +
                          std::to_string(kMaxTextureSize) + ": it draws at " + std::to_string(side));
  return side;
}

// The returned reference points into reflections_, so it holds only until an entry is added or the
// list is cleared.
Mirror::Reflection& Mirror::PrepareReflectCamera(engine::Camera& viewing) {
  Reflection* entry = nullptr;
  for (Reflection& r : reflections_)
    if (r.viewing.raw() == &viewing && r.viewing) entry = &r;
  if (!entry) {
    // An entry whose viewing camera is gone makes room for the new one.
    for (Reflection& r : reflections_)
      if (!r.viewing && !entry) entry = &r;
    if (!entry) entry = &reflections_.emplace_back();
    // The old camera object goes first, because resetting the entry drops the mirror's only
    // reference to it.
    if (engine::Camera* old = entry->camera.get()) engine::Object::DestroyImmediate(old->gameObject());
    *entry = Reflection{};
    entry->viewing = engine::Ref<engine::Camera>(&viewing);
    entry->viewingId = viewing.GetInstanceID();
  }
  // Names are made only with what they name, never in a steady frame.
  auto ids = [&] { return std::to_string(GetInstanceID()) + " for " + std::to_string(entry->viewingId); };
  if (!entry->texture || entry->builtSize != textureSize) {
    if (entry->texture) entry->texture->Release();
    const int side = TextureSide();
    entry->texture = std::make_shared<engine::RenderTexture>(side, side, 16,
                                                             engine::RenderTextureFormat::ARGB32,
                                                             "__MirrorReflection" + ids());
    // Keeps the size asked for, not the side used. With 4096 asked and 2048 drawn, storing 2048
    // would differ from textureSize in every frame, rebuilding the texture and logging the error
    // each time.
    entry->builtSize = textureSize;
  }
  // Tested apart from the texture, so a camera object destroyed elsewhere is made again while the
  // texture stays.
  if (!entry->camera) {
    engine::GameObject* go = engine::GameObject::Create("Mirror Refl Camera id" + ids());
    auto* cam = go->AddComponent<engine::Camera>();
    go->AddComponent<engine::Skybox>();
    // Disabled so that it draws only through the explicit Render call, not as an ordinary scene
    // camera.
    cam->SetEnabled(false);
    go->transform()->SetPosition(transform()->position());
    go->transform()->SetRotation(transform()->rotation());
    go->AddComponent<engine::FlareLayer>();
    go->SetHideFlags(kHideAndDontSave);
    entry->camera = engine::Ref<engine::Camera>(cam);
  }
  return *entry;
}

void Mirror::OnWillRenderObject() {
  if (engine::Shader::globalMaximumLOD() < 200 || !isActiveAndEnabled()) return;
  auto* renderer = GetComponent<engine::Renderer>();
  if (!renderer || !renderer->sharedMaterial() || !renderer->enabled()) return;
  engine::Camera* viewing = engine::Camera::current();
  if (!viewing || s_rendering) return;
  // Every path from here must reach the reset at the end; an early return in between would stop
  // all mirrors from drawing.
  s_rendering = true;
  Reflection& r = PrepareReflectCamera(*viewing);
  engine::Camera* refl = r.camera.get();
  const engine::Vector3 pos = transform()->position();
  const engine::Vector3 n = Normal();
  CopyCameraSettings(*viewing, refl);
  const float offset = offset_.Usable(clipPlaneOffset, "Mirror", gameObject()->name());
  const engine::Vector4 plane = ReflectionPlane(pos, n, offset);
  // Maps a world point to its mirror image: with the mirror at height 2, facing up, and no offset,
  // a point at height 5 lands at -1.
  const engine::Matrix4x4 reflection = BuildReflectionMatrix(plane);
  const engine::Vector3 oldPos = viewing->transform()->position();
  const engine::Vector3 newPos = TransformPoint(reflection, oldPos);
  // The product applies the reflection first and the viewer's view second. It must be set before
  // the clip plane is worked out, which is expressed in this camera's space.
  refl->set_worldToCameraMatrix(viewing->worldToCameraMatrix() * reflection);
  const engine::Vector4 clip = PlaneInCameraSpace(*refl, pos, n, 1.0f, offset);
  // The oblique projection puts the near plane on the mirror's surface, so that objects behind the
  // mirror do not show up in the image.
  refl->set_projectionMatrix(viewing->CalculateObliqueMatrix(clip));
  refl->set_cullingMatrix(viewing->projectionMatrix() * viewing->worldToCameraMatrix());
  refl->cullingMask = reflectLayers;
  refl->set_targetTexture(r.texture);
  // A reflection reverses triangle winding, so culling is flipped for this render. The earlier
  // state is toggled and later restored, not assumed to be off.
  const bool invert = engine::GL::invertCulling();
  engine::GL::set_invertCulling(!invert);
  const engine::Vector3 e = viewing->transform()->eulerAngles();
  refl->transform()->SetPosition(newPos);
  refl->transform()->SetEulerAngles(engine::Vector3(-e.x, e.y, e.z));
  refl->Render();
  refl->transform()->SetPosition(oldPos);
  engine::GL::set_invertCulling(invert);
  // Written only when it changes (several viewers take turns in one frame).
  if (auto mat = renderer->sharedMaterial(); mat && mat->GetTexture(kReflectionTex) != r.texture->name())
    mat->SetTexture(kReflectionTex, r.texture->name());
  s_rendering = false;
}

void Mirror::Clear() {
  for (Reflection& r : reflections_) {
    // Released explicitly, since a caller of TextureFor may still share the texture object after
    // the entry is gone.
    if (r.texture) r.texture->Release();
    if (engine::Camera* cam = r.camera.get()) engine::Object::DestroyImmediate(cam->gameObject());
  }
  reflections_.clear();
}

void Mirror::OnDisable() { Clear(); }

// After OnDisable the list is already empty and this loop does nothing.
Mirror::~Mirror() {
  for (Reflection& r : reflections_)
    if (r.texture) r.texture->Release();
}

}  // namespace effects
