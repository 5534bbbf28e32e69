// The interaction widgets' script names. The pointer widgets' handlers are
// bound under the engine's handler names, so that a script can hand them a
// pointer event of its own (PointerEventData.New(), bound with the engine's
// types by the script bridge).
#include <optional>
#include <string>

#include "engine/input/pointer.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "ui/interaction/click_hand_card.h"
#include "ui/interaction/drag_hand_card.h"
#include "ui/interaction/drop_down_helper.h"
#include "ui/interaction/drop_hand_card.h"
#include "ui/interaction/install.h"
#include "ui/interaction/script_callback.h"
#include "ui/interaction/smooth_translate_sort_obj.h"
#include "ui/interaction/ui_joystick_ctrl.h"
#include "ui/interaction/ui_replace_display_item.h"

namespace ui {
namespace {

using engine::GameObject;
using engine::PointerEventData;
using script_callback::Property;

// Each handler bound here is a thin call of the widget's own member function, so a script that
// calls OnDrag runs the same code on the event it passes in. Fields bound by member pointer need
// no code of their own; a pair of lambdas stands where a read or write has to convert the value or
// go through an accessor.
void BindHandCards(lua::State& s) {
  auto drag = s.BindClass<DragHandCard>("DragHandCard");
  // The icon is held as an engine::Ref, so the getter hands out the bare pointer and the setter
  // wraps the given object in a new Ref. OnEnable has an empty body: a script may call it here as
  // on the other two card widgets, but on this one nothing happens.
  drag.Base<engine::Behaviour>()
      .Property("m_DraggingIcon", [](DragHandCard& c) { return c.m_DraggingIcon.get(); },
                [](DragHandCard& c, GameObject* g) { c.m_DraggingIcon = engine::Ref<GameObject>(g); })
      .Property("hasScroll", &DragHandCard::hasScroll)
      .Property("isDragX", &DragHandCard::isDragX)
      .Property("isDragY", &DragHandCard::isDragY)
      .Property("minDragOffset", &DragHandCard::minDragOffset)
      .Property("maxConstraintOffset", &DragHandCard::maxConstraintOffset)
      .Property("isSelf", &DragHandCard::isSelf)
      .Property("timeDelay", &DragHandCard::timeDelay)
      .Property("DragParam", &DragHandCard::DragParam)
      .Property("DropParam", &DragHandCard::DropParam)
      .Method("SetParent", [](DragHandCard& c, engine::Transform* t) { c.SetParent(t); })
      .Method("OnBeginDrag", [](DragHandCard& c, PointerEventData& e) { c.OnBeginDrag(e); })
      .Method("OnDrag", [](DragHandCard& c, PointerEventData& e) { c.OnDrag(e); })
      .Method("OnEndDrag", [](DragHandCard& c, PointerEventData& e) { c.OnEndDrag(e); })
      .Method("OnPointerDown", [](DragHandCard& c, PointerEventData& e) { c.OnPointerDown(e); })
      .Method("OnPointerUp", [](DragHandCard& c, PointerEventData& e) { c.OnPointerUp(e); })
      .Method("OnEnable", [](DragHandCard&) {});
  // Callback fields go through script_callback's Property, a free function that takes the class
  // object, so drag is kept in a variable. The argument types are deduced from the field, so a
  // read looks for the same ScriptFn type that a write stored; a native lambda does not match it
  // and reads as nil.
  Property(drag, "DragBeginFun", &DragHandCard::DragBeginFun);
  Property(drag, "DragEndFun", &DragHandCard::DragEndFun);
  Property(drag, "OnDragStay", &DragHandCard::OnDragStay);

  auto drop = s.BindClass<DropHandCard>("DropHandCard");
  // Reads and writes of receivingObject go through highlight() and set_highlight(), so a script's
  // write runs the widget's setter.
  drop.Base<engine::Behaviour>()
      .Property("receivingObject", [](DropHandCard& c) { return c.highlight(); },
                [](DropHandCard& c, GameObject* g) { c.set_highlight(g); })
      .Property("DropParam", &DropHandCard::DropParam)
      .Property("OnPointerEnterParam1", &DropHandCard::OnPointerEnterParam1)
      .Property("OnPointerEnterParam2", &DropHandCard::OnPointerEnterParam2)
      .Property("OnPointerExitParam1", &DropHandCard::OnPointerExitParam1)
      .Property("OnPointerExitParam2", &DropHandCard::OnPointerExitParam2)
      .Method("OnEnable", [](DropHandCard& c) { c.OnEnable(); })
      .Method("OnPointerEnter", [](DropHandCard& c, PointerEventData& e) { c.OnPointerEnter(e); })
      .Method("OnPointerExit", [](DropHandCard& c, PointerEventData& e) { c.OnPointerExit(e); })
      .Method("OnDrop", [](DropHandCard& c, PointerEventData& e) { c.OnDrop(e); });
  // Writing nil, or a function that is no longer alive, stores an empty std::function, so the
  // field then tests as unset.
  Property(drop, "GetDropFun", &DropHandCard::GetDropFun);
  Property(drop, "OnPointerEnterFun", &DropHandCard::OnPointerEnterFun);
  Property(drop, "OnPointerExitFun", &DropHandCard::OnPointerExitFun);

  auto click = s.BindClass<ClickHandCard>("ClickHandCard");
  // The enter and exit names repeat DropHandCard's, but they are this class's own members and the
  // base given is engine::Behaviour, so a name wanted on both widgets has to be added to both
  // lists.
  click.Base<engine::Behaviour>()
      .Property("receivingObject", [](ClickHandCard& c) { return c.highlight(); },
                [](ClickHandCard& c, GameObject* g) { c.set_highlight(g); })
      .Property("OnPointerClickParam1", &ClickHandCard::OnPointerClickParam1)
      .Property("OnPointerClickParam2", &ClickHandCard::OnPointerClickParam2)
      .Property("OnPointerEnterParam1", &ClickHandCard::OnPointerEnterParam1)
      .Property("OnPointerEnterParam2", &ClickHandCard::OnPointerEnterParam2)
      .Property("OnPointerExitParam1", &ClickHandCard::OnPointerExitParam1)
      .Property("OnPointerExitParam2", &ClickHandCard::OnPointerExitParam2)
      .Method("OnEnable", [](ClickHandCard& c) { c.OnEnable(); })
      .Method("OnPointerEnter", [](ClickHandCard& c, PointerEventData& e) { c.OnPointerEnter(e); })
      .Method("OnPointerExit", [](ClickHandCard& c, PointerEventData& e) { c.OnPointerExit(e); })
      .Method("OnPointerDown", [](ClickHandCard& c, PointerEventData& e) { c.OnPointerDown(e); })
      .Method("OnPointerUp", [](ClickHandCard& c, PointerEventData& e) { c.OnPointerUp(e); })
      .Method("OnPointerClick", [](ClickHandCard& c, PointerEventData& e) { c.OnPointerClick(e); });
  Property(click, "OnPointerClickFun", &ClickHandCard::OnPointerClickFun);
  Property(click, "OnPointerEnterFun", &ClickHandCard::OnPointerEnterFun);
  Property(click, "OnPointerExitFun", &ClickHandCard::OnPointerExitFun);
}

void BindWidgets(lua::State& s) {
  auto joy = s.BindClass<UI_Joystick_Ctrl>("UI_Joystick_Ctrl");
  // Direction, Power and IsTouching get a getter alone, because the drag computes them. The mode
  // crosses as the enum's integer: a script that writes 1 selects JME_Free. The JoystickModeEnum
  // table repeats those integers by hand and must change together with the C++ enum. A new
  // m_Radium counts from the next knob update, and a negative one acts as 0 through Radius().
  joy.Base<engine::Behaviour>()
      .Property("Direction", [](UI_Joystick_Ctrl& j) { return j.Direction(); })
      .Property("Power", [](UI_Joystick_Ctrl& j) { return j.Power(); })
      .Property("IsTouching", [](UI_Joystick_Ctrl& j) { return j.isTouching(); })
      .Property("m_eMode", [](UI_Joystick_Ctrl& j) { return static_cast<int>(j.m_eMode); },
                [](UI_Joystick_Ctrl& j, int m) { j.m_eMode = static_cast<UI_Joystick_Ctrl::JoystickModeEnum>(m); })
      .Property("m_HideTime", &UI_Joystick_Ctrl::m_HideTime)
      .Property("m_Radium", &UI_Joystick_Ctrl::m_Radium)
      .Method("SetImage", [](UI_Joystick_Ctrl& j, engine::Image* bg, engine::Image* fg, engine::Image* point) {
        // This also runs InitParts, so the cached transforms and the box collider follow the new
        // images.
        j.SetImage(bg, fg, point);
      })
      .Enum("JoystickModeEnum", {{"JME_Fix", 0}, {"JME_Free", 1}, {"JME_Follow", 2}});
  // The script gets its own copy of the direction (see ForScript), so it can keep or change that
  // vector without touching m_Direction. ReportMove calls a copy of the field, so the function may
  // replace itself while it runs. EndDrag zeroes the direction without calling it; a script sees
  // the end of a drag from IsTouching.
  Property(joy, "OnJoystickMoveFunc", &UI_Joystick_Ctrl::OnJoystickMoveFunc);

  auto rep = s.BindClass<UIReplaceDisplayItem>("UIReplaceDisplayItem");
  rep.Base<engine::Behaviour>()
      .Property("MaxCount", &UIReplaceDisplayItem::MaxCount)
      .Property("RemainSeconds", &UIReplaceDisplayItem::RemainSeconds)
      .Property("MinSeconds", &UIReplaceDisplayItem::MinSeconds)
      .Property("MaxWaitCount", &UIReplaceDisplayItem::MaxWaitCount)
      .Property("Prefab", [](UIReplaceDisplayItem& r) { return r.prefab(); },
                [](UIReplaceDisplayItem& r, GameObject* g) { r.set_prefab(g); })
      .Method("AddOne", [](UIReplaceDisplayItem& r) { r.AddOne(); })
      .Method("ForceHide", [](UIReplaceDisplayItem& r, GameObject* g) { r.ForceHide(g); })
      .Method("CancelWaiting", [](UIReplaceDisplayItem& r) { r.CancelWaiting(); });
  Property(rep, "OnShowNext", &UIReplaceDisplayItem::OnShowNext);
  Property(rep, "OnHide", &UIReplaceDisplayItem::OnHide);

  // With no callback field to bind, the chain needs no variable. Passing true places the cards at
  // once, false lets them slide.
  s.BindClass<SmoothTranslateSortObj>("SmoothTranslateSortObj")
      .Base<engine::Behaviour>()
      .Method("SmoothTranslateSort", [](SmoothTranslateSortObj& o, bool immediate) { o.SmoothTranslateSort(immediate); });

  auto dd = s.BindClass<DropDownHelper>("DropDownHelper");
  dd.Base<engine::Behaviour>()
      .Method("AddOption", [](DropDownHelper& d, const std::string& text, bool clear,
                              bool refresh) { d.AddOption(text, clear, refresh); })
      .Method("GetDropDownValue", [](DropDownHelper& d) { return d.GetDropDownValue(); })
      .Method("SetValue", [](DropDownHelper& d, int v) { d.SetValue(v); });
  Property(dd, "OnOptionsChanged", &DropDownHelper::OnOptionsChanged);
}

}  // namespace

// This takes the class name that BindWidgets also binds and adds one method to it. BindInteraction
// does not call it, so GetOptionTexts exists only in a state whose owner asks for it separately.
void BindInteractionProbes(lua::State& s) {
  // The dropdown's options as they stand.
  s.BindClass<DropDownHelper>("DropDownHelper").Method("GetOptionTexts", [](DropDownHelper& d) {
    // The texts are copied in option order, so changing the result leaves the dropdown alone. An
    // object with no Dropdown component gives an empty list, the same as a dropdown with no
    // options.
    std::vector<std::string> out;
    if (auto* dd = d.gameObject()->GetComponent<engine::Dropdown>())
      for (const auto& o : dd->options) out.push_back(o.text);
    return out;
  });
}

// Call this once for each state: unlike BindSharedEvent, nothing here checks boundBefore(), and a
// second binding would add the methods again.
void BindInteraction(lua::State& s) {
  BindHandCards(s);
  BindWidgets(s);
}

}  // namespace ui
