/*
 * Fetches one shared material in Awake and hands it out in Start, so the load has to come first.
 * The pointer is static: while its material stays alive, later instances reuse it without another
 * load.
 */
#include "ui/interaction/add_gui_overlay_shader.h"

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphics.h"

namespace ui {

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::AddGUIOverlayShader", engine::reset_rank::kUi,
                                                        [] { AddGUIOverlayShader::ResetForTests(); }};

template <class T>
void Assign(engine::GameObject* go, const std::shared_ptr<engine::Material>& m) {
  for (T* g : go->GetComponentsInChildren<T>(true)) g->set_material(m);
}
}  // namespace

void AddGUIOverlayShader::Awake() {
  // A material destroyed with its bundle is loaded again.
  if (!s_overlayMat || !s_overlayMat->IsAlive()) s_overlayMat = engine::Resources::Load<engine::Material>(kMaterialPath);
  // A failed load leaves the shared pointer null, so each later instance tries again in its own
  // Awake and logs again if that fails too.
  if (!s_overlayMat) engine::Debug::LogError("!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!");
}

void AddGUIOverlayShader::Start() {
  // Without the material the graphics keep their own.
  if (!s_overlayMat) return;
  Assign<engine::Text>(gameObject(), s_overlayMat);
  Assign<engine::Image>(gameObject(), s_overlayMat);
  Assign<engine::RawImage>(gameObject(), s_overlayMat);
}

}  // namespace ui
