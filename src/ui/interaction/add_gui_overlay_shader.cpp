#include "ui/interaction/add_gui_overlay_shader.h"

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphics.h"

namespace ui {

namespace {

std::shared_ptr<engine::Material>& Overlay() {
  static std::shared_ptr<engine::Material> m;
  return m;
}

template <class G>
void Assign(engine::GameObject* go, const std::shared_ptr<engine::Material>& m) {
  for (G* g : go->GetComponentsInChildren<G>(true)) g->set_material(m);
}

[[maybe_unused]] const engine::ResetRegistration kReset{"ui::AddGUIOverlayShader", engine::reset_rank::kUi,
                                                        [] { AddGUIOverlayShader::ResetForTests(); }};

}  // namespace

std::shared_ptr<engine::Material> AddGUIOverlayShader::OverlayMaterial() { return Overlay(); }

void AddGUIOverlayShader::ResetForTests() { Overlay().reset(); }

void AddGUIOverlayShader::Awake() {
  if (!Overlay()) Overlay() = engine::Resources::Load<engine::Material>(kMaterialPath);
  if (!Overlay()) engine::Debug::LogError("!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!");
}

void AddGUIOverlayShader::Start() {
  // A missing material leaves each graphic on the UI's default one.
  const std::shared_ptr<engine::Material>& m = Overlay();
  Assign<engine::Text>(gameObject(), m);
  Assign<engine::Image>(gameObject(), m);
  Assign<engine::RawImage>(gameObject(), m);
}

}  // namespace ui
