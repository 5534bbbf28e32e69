#include "engine/objects/component_registry.h"
#include "engine/core/resets.h"
#include "engine/ui/ui_fields.h"
#include "script/lua_manager.h"
#include "story/install.h"
#include "story/lua_bindings_tutorial.h"
#include "story/tutorial_helper.h"
#include "story/tutorial_look_at.h"
#include "story/tutorial_nav.h"
#include "ui/interaction/event_forward.h"
#include "ui/interaction/install.h"
#include "ui/text/hollow_out_mask.h"
#include "ui/text/install_text.h"

namespace story {

namespace {

void RegisterOverlayKinds() {
  using engine::ComponentRegistry;
  // The mask with a hole is one of the text widgets' kinds.
  ui::RegisterTextWidgetKinds();
  // The forwarder is one of the interaction widgets' kinds.
  ui::RegisterInteractionComponents();
  // The layout parts are kept as paths below the overlay's object.
  ComponentRegistry::Register<TutorialHelper>("TutorialHelper", [](auto& f, auto& h) {
    using engine::RefPath;
    f("m_transProxy", RefPath(h.m_transProxy));
    f("m_transBlock", RefPath(h.m_transBlock));
    f("m_hollowMask", RefPath(h.m_hollowMask));
    f("m_forward", RefPath(h.m_forward));
    f("m_arrowParent", RefPath(h.m_arrowParent));
    f("m_arrowOffset", h.m_arrowOffset);
  });
}

}  // namespace

void InstallTutorial() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<TutorialNav>("TutorialNav", [](auto& f, auto& n) {
      f("Distance", n.Distance);
      f("ArrowHeight", n.ArrowHeight);
    });
    engine::ComponentRegistry::Register<TutorialLookAt>("TutorialLookAt");
    RegisterOverlayKinds();
    script::LuaManager::AddBinder(&BindTutorial);
  });
}

}  // namespace story
