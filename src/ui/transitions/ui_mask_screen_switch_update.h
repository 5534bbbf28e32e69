#pragma once
// Freezes the picture on the screen into a full-screen mask image: on
// TryPlay the mask is hidden, one frame renders without it, at its end that
// frame is copied from the screen into a texture (on the device, among the
// draws: nothing is read back), the texture goes on the mask's material, the
// mask shows again and the script is called back. Scripts then animate the freeze through the material's "_Progress"
// (Step); what that value does is the mask shader's.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace engine {
class Image;
class Material;
class PixelSurface;
class Texture2D;
}  // namespace engine

namespace ui {

class UI_MaskScreenSwitch_Update : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UI_MaskScreenSwitch_Update";
  static constexpr const char* kProgress = "_Progress";
  static constexpr const char* kMaterialPath = "Material/UI_MaskScreenSwitch";
  using Callback = std::function<void()>;

  // The full-screen image; on the template, a path below this object (on
  // this object or above it, only its image is hidden for the captured
  // frame, since hiding its object would stop the switch).
  engine::UiRef<engine::Image> m_ImageMask;
  std::shared_ptr<engine::Material> m_Material;
  // The template names the mask material by resource path; at Awake it goes
  // on a mask image that has no material of its own.
  std::string materialPath;
  std::shared_ptr<engine::Texture2D> m_tex;

  // Starts a switch; a second call while one runs starts another beside it.
  void TryPlay(Callback callback);
  // A single transparent pixel as the picture, and Step 0.
  void MakeTextureTransparent();
  // "_Progress" of m_Material (0 without a material; a write without one is
  // dropped with a warning).
  float Step() const;
  void SetStep(float value);

  void Awake() override;

  engine::Image* imageMask() const;
  void set_imageMask(engine::Image* image) { m_ImageMask.set(image); }

 private:
  engine::Routine SwitchRoutine(Callback callback);
  void EnsureMaterial();
  // A new RGB texture of the screen as the frame just drawn left it (black
  // where the device gives no pixels).
  std::shared_ptr<engine::Texture2D> CaptureScreen() const;
};

}  // namespace ui
