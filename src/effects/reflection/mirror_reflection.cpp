/*
 * Renders a planar reflection for whichever camera is about to draw the surface, then binds the
 * result to the surface's material. Control runs from OnWillRenderObject through
 * WaterTileBeingRendered to RenderHelpCameras, which picks or creates the help camera and hands it
 * to RenderMirroredView. The list in renderedThisFrame_ limits the work per viewer until
 * LateUpdate empties it, and drawing_ blocks re-entry. All viewers share one help camera and one
 * texture, so the texture holds the latest viewer's image.
 */
#include "effects/reflection/mirror_reflection.h"

#include <cmath>

#include "effects/reflection/reflection_math.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/skybox.h"

namespace effects {

namespace {
constexpr int kHideAndDontSave = 61;
const int kTextureProperty = engine::Shader::PropertyToID(MirrorReflection::texturePropertyName);
}  // namespace

engine::Matrix4x4 MirrorReflection::MakeObliqueProjection(const engine::Matrix4x4& projection,
                                                         const engine::Vector4& clip) {
  return engine::ObliqueProjection(projection, clip);
}

void MirrorReflection::OnWillRenderObject() { WaterTileBeingRendered(transform(), engine::Camera::current()); }

void MirrorReflection::OnEnable() { setMaterial(); }
void MirrorReflection::Start() { setMaterial(); }

void MirrorReflection::setMaterial() {
  auto* r = GetComponent<engine::Renderer>();
  // Without a renderer the material is null: the mirrored view is still rendered, but no material
  // receives the texture.
  surfaceMaterial_ = r ? r->sharedMaterial() : nullptr;
}

void MirrorReflection::LateUpdate() {
  if (renderedThisFrame_) renderedThisFrame_->clear();
}

void MirrorReflection::WaterTileBeingRendered(engine::Transform* /*tile*/, engine::Camera* viewing) {
  RenderHelpCameras(viewing);
  engine::Camera* help = helpCamera_.get();
  // Compares names so that the material is written only when it holds some other texture, not at
  // each draw.
  if (help && surfaceMaterial_ && help->targetTexture() &&
      surfaceMaterial_->GetTexture(kTextureProperty) != help->targetTexture()->name())
    surfaceMaterial_->SetTexture(kTextureProperty, help->targetTexture()->name());
}

void MirrorReflection::RenderHelpCameras(engine::Camera* viewing) {
  // A request from inside the help camera's own draw (a mirror's camera, or
  // another surface's, sees this surface) waits: the one help camera is
  // drawing the first viewer's reflection, and the surface shows it.
  if (!viewing || drawing_) return;
  if (!renderedThisFrame_) renderedThisFrame_ = std::make_unique<std::vector<Rendered>>();
  std::vector<Rendered>& rendered = *renderedThisFrame_;
  std::size_t at = rendered.size();
  // A matching address is not enough: an entry whose reference has gone null is passed over, and
  // the viewer gets a fresh one. `at` left at size() means not found.
  for (std::size_t i = 0; i < rendered.size(); ++i)
    if (rendered[i].camera.raw() == viewing && rendered[i].camera) at = i;
  if (at == rendered.size()) rendered.push_back(Rendered{engine::Ref<engine::Camera>(viewing), false});
  if (rendered[at].done && !UpdateSceneView) return;
  if (!helpCamera_) helpCamera_ = engine::Ref<engine::Camera>(CreateHelpCamera(viewing));
  drawing_ = true;
  // Clears drawing_ on every way out of the render, an exception included; left set, it would
  // block all later reflections. Since nested requests return early, the list cannot grow
  // meanwhile and `at` stays valid.
  struct Drawing {
    bool& on;
    ~Drawing() { on = false; }
  } drawing{drawing_};
  RenderMirroredView(viewing, helpCamera_.get());
  // Set even when RenderMirroredView returned early, so a refused viewer is not tried again until
  // the list is cleared.
  rendered[at].done = true;
}

engine::Camera* MirrorReflection::CreateHelpCamera(engine::Camera* viewing) {
  // A surface "Lake" first seen by "Main" gives "LakeReflectionMain". An object already bearing
  // that name is reused, along with its camera and texture if it has them.
  const std::string name = gameObject()->name() + "Reflection" + viewing->gameObject()->name();
  engine::GameObject* go = engine::GameObject::Find(name);
  if (!go) {
    go = engine::GameObject::Create(name);
    go->AddComponent<engine::Camera>();
    go->SetHideFlags(kHideAndDontSave);
  }
  auto* cam = go->GetComponent<engine::Camera>();
  if (!cam) cam = go->AddComponent<engine::Camera>();
  // Kept disabled so that it draws only through the explicit Render call in RenderMirroredView.
  cam->SetEnabled(false);
  if (!cam->targetTexture()) cam->set_targetTexture(CreateHalfSizeTexture(viewing, *go));
  return cam;
}

// Named for its help camera as well as its first viewer: materials find
// their texture by name, and two surfaces under one viewer each have their
// own help camera, so that each shows its own reflection.
std::shared_ptr<engine::RenderTexture> MirrorReflection::CreateHalfSizeTexture(engine::Camera* viewing,
                                                                              const engine::GameObject& help) {
  // A 1281 x 720 viewer gets 640 x 360. The size is fixed at creation and does not follow later
  // viewers or a resized one.
  const int w = static_cast<int>(std::floor(viewing->pixelWidth() * 0.5f));
  const int h = static_cast<int>(std::floor(viewing->pixelHeight() * 0.5f));
  return std::make_shared<engine::RenderTexture>(w, h, 24, engine::RenderTextureFormat::ARGB32,
                                                 "__WaterReflection" + std::to_string(help.GetInstanceID()) + " for " +
                                                     std::to_string(viewing->GetInstanceID()));
}

void MirrorReflection::RenderMirroredView(engine::Camera* viewing, engine::Camera* help) {
  engine::Ref<engine::Camera> alive(help);
  if (!alive) return;
  // Both early returns come before any global render state is changed, so they have nothing to
  // restore.
  if (surfaceMaterial_ && !surfaceMaterial_->HasProperty(kTextureProperty)) return;
  const int pixelLights = engine::QualitySettings::pixelLightCount();
  if (m_DisablePixelLights) engine::QualitySettings::set_pixelLightCount(0);
  // 0x10 is bit 4, the surface's own layer: a mask of -1 becomes -17, every layer but that one.
  help->cullingMask = reflectionMask & ~0x10;
  help->depthTextureMode = engine::DepthTextureMode::None;
  help->renderingPath = engine::RenderingPath::Forward;
  help->backgroundColor = clearColor;
  help->clearFlags = reflectSkybox ? engine::CameraClearFlags::Skybox : engine::CameraClearFlags::SolidColor;
  if (reflectSkybox) {
    if (const auto* sky = viewing->GetComponent<engine::Skybox>()) {
      auto* mine = help->GetComponent<engine::Skybox>();
      if (!mine) mine = help->gameObject()->AddComponent<engine::Skybox>();
      mine->material = sky->material;
    }
  }
  // A reflection reverses triangle winding, so culling must be inverted or front faces would
  // vanish. The previous value is kept because it may already be true.
  const bool invert = engine::GL::invertCulling();
  engine::GL::set_invertCulling(true);
  engine::Vector3 e = viewing->transform()->eulerAngles();
  help->transform()->SetEulerAngles(engine::Vector3(-e.x, e.y, e.z));
  help->transform()->SetPosition(viewing->transform()->position());
  const engine::Vector3 pos = transform()->position();
  const engine::Vector3 n = transform()->up();
  // The same checked offset feeds both the reflection and the clip plane, which keeps the two on
  // one plane.
  const float offset = offset_.Usable(clipPlaneOffset, "MirrorReflection", gameObject()->name());
  const engine::Matrix4x4 reflection = BuildReflectionMatrix(ReflectionPlane(pos, n, offset));
  lastViewerPosition_ = viewing->transform()->position();
  const engine::Vector3 newPos = TransformPoint(reflection, lastViewerPosition_);
  // The reflection applies first: world points are mirrored, then seen through the viewer's own
  // view matrix.
  help->set_worldToCameraMatrix(viewing->worldToCameraMatrix() * reflection);
  // Must follow the line above, as PlaneInCameraSpace reads the help camera's view matrix.
  const engine::Vector4 clip = PlaneInCameraSpace(*help, pos, n, 1.0f, offset);
  // The near plane is laid onto the surface, so geometry on its far side does not show in the
  // reflection.
  help->set_projectionMatrix(MakeObliqueProjection(viewing->projectionMatrix(), clip));
  // The viewer's mirrored position: at height 5 over level water at 0 with offset 0.07, it is -5 +
  // 0.14 = -4.86.
  help->transform()->SetPosition(newPos);
  e = viewing->transform()->eulerAngles();
  help->transform()->SetEulerAngles(engine::Vector3(-e.x, e.y, e.z));
  help->Render();
  engine::GL::set_invertCulling(invert);
  if (m_DisablePixelLights) engine::QualitySettings::set_pixelLightCount(pixelLights);
}

// The texture is released and detached while the camera still exists, then the object goes. A
// second call, as when OnDestroy follows OnDisable, finds no camera and does nothing; a later
// request creates a new one.
void MirrorReflection::DestroyHelpCamera() {
  if (engine::Camera* help = helpCamera_.get()) {
    if (auto t = help->targetTexture()) t->Release();
    help->set_targetTexture(nullptr);
    engine::Object::DestroyImmediate(help->gameObject());
  }
  helpCamera_.reset();
}

void MirrorReflection::OnDisable() { DestroyHelpCamera(); }
void MirrorReflection::OnDestroy() { DestroyHelpCamera(); }

}  // namespace effects
