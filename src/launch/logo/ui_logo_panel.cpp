/*
 * Keeps one shared reference to the logo panel that started last, through which later screens find
 * and close it; GetInst gives null until a panel's Start has run.
 */
#include "launch/logo/ui_logo_panel.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "script/panel_manager.h"

namespace launch {

namespace {
engine::Ref<UI_Logo_Panel>& Open() {
  static engine::Ref<UI_Logo_Panel> p;
  return p;
}
}  // namespace

UI_Logo_Panel* UI_Logo_Panel::GetInst() { return Open().get(); }

void UI_Logo_Panel::Start() {
  Open() = engine::Ref<UI_Logo_Panel>(this);
  engine::Debug::Log("Start International.");
  engine::Transform* root = transform();
  for (int i = 0; i < root->childCount(); ++i) {
    engine::GameObject* child = root->GetChild(i)->gameObject();
    if (child->name() != kBackgroundName) child->SetActive(false);
  }
}

void UI_Logo_Panel::OnDestroy() {
  // A newer panel's Start replaces the record, so an older panel destroyed afterwards must leave
  // it alone.
  if (Open().get() == this) Open().reset();
}

void UI_Logo_Panel::CloseUI() { script::PanelManager::ClosePanelUI(gameObject(), true); }

void RegisterLogoPanelComponent() {
  // Both scene registrations and LogoManager::ShowLogo come through here, so repeated calls must
  // be harmless.
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UI_Logo_Panel>("UI_Logo_Panel");
  });
}

}  // namespace launch
