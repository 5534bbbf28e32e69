/*
 * Ties each widget class to a name and, for most of them, to the list of fields that can be read
 * or written by name. RegisterAll holds that table, and RegisterInteractionComponents runs it
 * behind a guard. InstallInteraction goes through the same function first, then gives the script
 * manager two binders that call the bind functions with whatever state they are passed.
 */
#include "ui/interaction/install.h"

#include <mutex>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "engine/ui/ui.h"
#include "script/lua_manager.h"
#include "ui/interaction/add_gui_overlay_shader.h"
#include "ui/interaction/click_hand_card.h"
#include "ui/interaction/drag_hand_card.h"
#include "ui/interaction/drop_down_helper.h"
#include "ui/interaction/drop_hand_card.h"
#include "ui/interaction/event_forward.h"
#include "ui/interaction/event_pass.h"
#include "ui/interaction/smooth_translate_sort_obj.h"
#include "ui/interaction/ui_joystick_ctrl.h"
#include "ui/interaction/ui_replace_display_item.h"

namespace ui {
namespace {

void RegisterAll() {
  using engine::ComponentRegistry;
  using engine::RefPathOrNull;
  engine::RegisterUiComponents();
  ComponentRegistry::Register<EventPass>("EventPass");
  // Target is an engine::Ref and goes through SceneRef, while the UiRef fields below go through
  // RefPathOrNull. SuccessAction is not listed, so it has to be set at run time.
  ComponentRegistry::Register<EventForward>("EventForward",
                                           [](auto& f, auto& c) { f("Target", engine::SceneRef(c.Target)); });
  // The strings are separate from the member names: renaming a member in C++ must leave its string
  // alone, or data saved under the old name no longer matches. Run-time state such as
  // m_DraggingIcon and the callbacks stays out of the list.
  ComponentRegistry::Register<DragHandCard>("DragHandCard", [](auto& f, auto& c) {
    f("hasScroll", c.hasScroll);
    f("isDragX", c.isDragX);
    f("isDragY", c.isDragY);
    f("minDragOffset", c.minDragOffset);
    f("maxConstraintOffset", c.maxConstraintOffset);
    f("isSelf", c.isSelf);
    f("timeDelay", c.timeDelay);
    f("DragParam", c.DragParam);
    f("DropParam", c.DropParam);
  });
  ComponentRegistry::Register<DropHandCard>("DropHandCard", [](auto& f, auto& c) {
    f("receivingObject", RefPathOrNull(c.receivingObject));
    f("DropParam", c.DropParam);
    f("OnPointerEnterParam1", c.OnPointerEnterParam1);
    f("OnPointerEnterParam2", c.OnPointerEnterParam2);
    f("OnPointerExitParam1", c.OnPointerExitParam1);
    f("OnPointerExitParam2", c.OnPointerExitParam2);
  });
  ComponentRegistry::Register<ClickHandCard>("ClickHandCard", [](auto& f, auto& c) {
    f("receivingObject", RefPathOrNull(c.receivingObject));
    f("OnPointerClickParam1", c.OnPointerClickParam1);
    f("OnPointerClickParam2", c.OnPointerClickParam2);
    f("OnPointerEnterParam1", c.OnPointerEnterParam1);
    f("OnPointerEnterParam2", c.OnPointerEnterParam2);
    f("OnPointerExitParam1", c.OnPointerExitParam1);
    f("OnPointerExitParam2", c.OnPointerExitParam2);
  });
  ComponentRegistry::Register<UI_Joystick_Ctrl>("UI_Joystick_Ctrl", [](auto& f, auto& c) {
    f("m_eMode", c.m_eMode);
    f("m_HideTime", c.m_HideTime);
    f("Image_Bg", RefPathOrNull(c.Image_Bg));
    f("Image_Fg", RefPathOrNull(c.Image_Fg));
    f("Image_Point", RefPathOrNull(c.Image_Point));
    f("m_Radium", c.m_Radium);
  });
  ComponentRegistry::Register<UIReplaceDisplayItem>("UIReplaceDisplayItem", [](auto& f, auto& c) {
    f("MaxCount", c.MaxCount);
    f("RemainSeconds", c.RemainSeconds);
    f("MinSeconds", c.MinSeconds);
    f("MaxWaitCount", c.MaxWaitCount);
    f("Prefab", RefPathOrNull(c.Prefab));
  });
  ComponentRegistry::Register<SmoothTranslateSortObj>("SmoothTranslateSortObj", [](auto& f, auto& c) {
    f("m_cardOffset", c.m_cardOffset);
    f("m_cardWidth", c.m_cardWidth);
  });
  // No field list is needed here: the helper looks up its dropdown on its own object and gets its
  // options through AddOption.
  ComponentRegistry::Register<DropDownHelper>("DropDownHelper");
  ComponentRegistry::Register<AddGUIOverlayShader>("AddGUIOverlayShader");
}

}  // namespace

void RegisterInteractionComponents() {
  // The guard sits inside this function, so a direct call and one through InstallInteraction share
  // it.
  static engine::OncePerWorld once;
  once(RegisterAll);
}

void InstallInteraction() {
  RegisterInteractionComponents();
  // A second guard, because the components may already have been registered alone, and that must
  // not keep the binders from being added.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder([](lua::State& s) { BindInteraction(s); });
    script::LuaManager::AddProbeBinder([](lua::State& s) { BindInteractionProbes(s); });
  });
}

}  // namespace ui
