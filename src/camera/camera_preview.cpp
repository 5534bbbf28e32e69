#include "camera/camera_preview.h"

#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"

namespace camera {

void CameraPreview::Bind(engine::Camera* camera) {
  // One texture serves one camera: the one bound before draws to the screen again.
  if (engine::Camera* old = m_BoundCamera.get(); old && old != camera && m_PreviewTexture &&
                                                 old->targetTexture() == m_PreviewTexture)
    old->set_targetTexture(nullptr);
  camera->set_targetTexture(m_PreviewTexture);
  m_BoundCamera = camera;
  if (auto* image = GetComponent<engine::RawImage>()) image->texture = m_PreviewTexture;
}

void CameraPreview::SetCamera(engine::Camera* camera) {
  if (!camera || !camera->IsAlive()) return;
  ObjectCamera = camera;
  Bind(camera);
}

void CameraPreview::Start() {
  m_PreviewTexture =
      std::make_shared<engine::RenderTexture>(kWidth, kHeight, 0, engine::RenderTextureFormat::Default, "PreviewTexture");
  m_PreviewTexture->filterMode = engine::FilterMode::Point;
  if (engine::Camera* cam = ObjectCamera.get()) Bind(cam);
}

void CameraPreview::OnDestroy() {
  // Left bound, the camera would draw for good into a texture no one shows
  // (and keep it, a full screen's worth, alive) instead of to the screen. A
  // camera given another texture since keeps that one.
  if (engine::Camera* cam = m_BoundCamera.get(); cam && m_PreviewTexture && cam->targetTexture() == m_PreviewTexture)
    cam->set_targetTexture(nullptr);
  m_BoundCamera.reset();
  m_PreviewTexture.reset();
}

void CameraRotate::Update() {
  engine::Transform* t = target.get();
  if (!t) return;
  // A target where no number is (a script's slip for a frame) is not
  // orbited: the turn starts from where the last one left the object, so
  // one such step would leave it there for good.
  if (!engine::Finite(t->position())) return;
  targetPos = t->position();
  engine::Transform* self = transform();
  self->LookAt(targetPos, engine::vec::up);
  // A speed past any float (an authored 1e39 reads as an infinity), or a
  // frame's turn past one, is no angle: a turn by it would put the orbiter
  // where no number is, and every later turn starts from there. It holds,
  // facing the target.
  const float degrees = engine::Time::deltaTime() * 20.0f * speedMod;
  if (!std::isfinite(degrees)) return;
  self->RotateAround(targetPos, engine::vec::up, degrees);
}

}  // namespace camera
