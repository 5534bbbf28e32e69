#pragma once
// Turns a fresh rendering of the view into a sprite: the listed cameras are
// rendered once into an off-screen texture, an area of it is copied into a
// new texture, and that is shown as a sprite hung 100 units in front of the
// watch camera, scaled from the watch camera's view width and the screen
// width. ScreenSwitchModule owns one base and wires the UI camera (watch
// camera and first to render) and the main camera (second) before its first
// frame; nothing in the game triggers the capture itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class Camera;
class SpriteRenderer;
class Texture2D;
}  // namespace engine

namespace ui {

class ScreenSwitchBase {
 public:
  ScreenSwitchBase();
  virtual ~ScreenSwitchBase() = default;

  std::vector<engine::Ref<engine::SpriteRenderer>> m_SpriteList;
  std::vector<engine::Ref<engine::Camera>> m_CamToRenderList;
  float m_fSpriteScale = 0.0f;

  // Takes the screen width again (the scale divides by the width recorded
  // at construction or by the last Setup).
  void Setup();
  void AddCamera(engine::Camera* cam);
  void SetWatchCamera(engine::Camera* cam);
  engine::Camera* watchCamera() const { return m_WatchCamera.get(); }
  std::int32_t screenWidth() const { return m_ScreenWidth; }

  // A new width x height texture holding `area` (render-texture pixels,
  // origin bottom-left) of one rendering of the listed cameras; null (and
  // logged) for a size of 0 or less.
  virtual std::shared_ptr<engine::Texture2D> CaptureScreenshot(const engine::Rect& area, std::int32_t width,
                                                               std::int32_t height);
  // The capture as a new sprite object under the watch camera; without a
  // watch camera nothing is captured (logged).
  virtual void CreateSprite(const engine::Rect& area, std::int32_t width, std::int32_t height);

 private:
  engine::Ref<engine::Camera> m_WatchCamera;
  std::int32_t m_ScreenWidth = 0;
};

class ScreenSwitchModule : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ScreenSwitchModule";

  std::unique_ptr<ScreenSwitchBase> m_ScreenSwitchBase;
  // Settings the scene data carries; nothing reads them.
  engine::Rect m_TestRect{0.0f, 0.0f, 0.0f, 0.0f};
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;

  ScreenSwitchModule();
  void Start() override;
};

}  // namespace ui
