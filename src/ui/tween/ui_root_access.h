#pragma once
// What the tweens read of the UI root, which links the tween library and so
// cannot be linked by it: the screen scale factors and the UI camera. The
// UI root fills the seam at start-up; until then the scales read 0 and the
// camera none.
namespace engine {
class Camera;
}

namespace ui {

class UiRootAccess {
 public:
  virtual ~UiRootAccess() = default;
  // Screen pixels per reference unit across and up; 0 before the root starts.
  virtual float ScreenWidthScale() = 0;
  virtual float ScreenHeightScale() = 0;
  // The camera that draws the UI canvas (found or built by the root), or null.
  virtual engine::Camera* UICamera() = 0;

  // The filled seam, or null.
  static UiRootAccess* Get();
  static void Set(UiRootAccess* access);
  // The readings through the seam (0 and null while it is empty).
  static float WidthScale() { return Get() ? Get()->ScreenWidthScale() : 0.0f; }
  static float HeightScale() { return Get() ? Get()->ScreenHeightScale() : 0.0f; }
  static engine::Camera* Camera() { return Get() ? Get()->UICamera() : nullptr; }
};

}  // namespace ui
