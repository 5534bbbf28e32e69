#pragma once
// A readout panel for checking layouts on a device: every frame it writes
// where the panel's close button sits (name, world, local and anchored
// position) and the UI camera's orthographic size into its description text.
#include <string>

#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"

namespace ui {

class UI_TestFull_Panel : public engine::Behaviour {
 public:
  engine::UiRef<engine::Text> Text_Desc;
  engine::UiRef<engine::Button> Button_Close;
  engine::UiRef<engine::Text> Text_Close;   // not read: the template binds it
  engine::UiRef<engine::Camera> UI_Camera;  // not read: the camera comes from the panel manager
  engine::UiRef<engine::Text> Text_Change;  // not read

  void Update() override;
  void CopyFrom(const engine::Component& other) override;

  // The readout for the given values, in the panel's five-line form.
  static void Format(std::string& out, const std::string& name, const engine::Vector3& world,
                     const engine::Vector3& local, const engine::Vector2& anchored, float size);

 private:
  std::string buffer_;  // reused, so that an unchanged readout allocates nothing
};

}  // namespace ui
