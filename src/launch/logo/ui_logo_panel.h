#pragma once
// The logo panel's view: the component on the root of the built-in template
// "UIPrefab/UI_Logo_Panel". The logo scene opens the panel; the update and
// login screens close it (UI_Logo_Panel::GetInst()->CloseUI()). It lives in
// the launcher's layer so that the logo scene and the screens above it both
// reach it.
#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace launch {

class UI_Logo_Panel : public engine::Behaviour {
 public:
  // The one child left showing when the panel starts.
  static constexpr const char* kBackgroundName = "Image_BG";

  // The open logo panel, or null.
  static UI_Logo_Panel* GetInst();

  // Records itself as the open panel, logs "Start International." and hides
  // every direct child of the root except "Image_BG".
  void Start() override;
  void OnDestroy() override;
  // Closes the panel through the panel manager (its template stays loaded).
  void CloseUI();
};

// Registers the component kind "UI_Logo_Panel" for templates. Idempotent.
void RegisterLogoPanelComponent();

}  // namespace launch
