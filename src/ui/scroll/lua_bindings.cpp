/*
 * Describes the scroll widgets to Lua: which methods and properties scripts see and how values are
 * converted on the way. The small templates at the top build getters and setters from a member
 * pointer, and BindScroll uses them for reference fields. Enumerations cross as plain integers,
 * and a transform reference can appear as its game object. A separate probe binder adds one
 * further property to a class that BindScroll also binds.
 */
#include "ui/scroll/lua_bindings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/function_fields.h"
#include "lua/state.h"
#include "ui/scroll/dungeon_map_pect.h"
#include "ui/scroll/page_scroll_tool.h"
#include "ui/scroll/ring_scroll_view.h"
#include "ui/scroll/ring_scroll_view_2d.h"
#include "ui/scroll/scroll_view_layout.h"

namespace ui {

namespace {

using lua::FnGet;
using lua::FnSet;
// A reference field scripts read and write as an object.
template <class C, class T>
auto RefGet(engine::UiRef<T> C::*m) {
  // The member pointer is captured by value, so the lambda stays valid after this function
  // returns. The reference is resolved with its owning component on each read, not when the
  // property is bound.
  return [m](C& c) { return (c.*m).get(&c); };
}
template <class C, class T>
auto RefSet(engine::UiRef<T> C::*m) {
  return [m](C& c, T* v) { (c.*m).set(v); };
}
// A transform reference that scripts see as its object.
template <class C>
auto ObjGet(engine::UiRef<engine::Transform> C::*m) {
  // An unset reference reads as null instead of being dereferenced.
  return [m](C& c) {
    engine::Transform* t = (c.*m).get(&c);
    return t ? t->gameObject() : nullptr;
  };
}
template <class C>
auto ObjSet(engine::UiRef<engine::Transform> C::*m) {
  // Assigning no object clears the reference; otherwise the object's transform is stored, which
  // keeps the field's type the same as when a template fills it.
  return [m](C& c, engine::GameObject* go) { (c.*m).set(go ? go->transform() : nullptr); };
}

}  // namespace

void BindScroll(lua::State& s) {
  using L = ScrollViewLayout;
  // Reposition is a routine, so the script call only starts it on the component, and its work may
  // not be finished when the call returns. SetRefreshFunc accepts a missing function and passes an
  // empty one on, which lets a script take its callback away. lerpType travels as an integer:
  // writing 2 selects Grid.
  s.BindClass<L>("ScrollViewLayout")
      .Base<engine::Behaviour>()
      .Enum("LerpType", {{"Horizontal", 0}, {"Vertical", 1}, {"Grid", 2}})
      .Method("Create", [](L& l, lua::LuaFunction fn) { l.Create(fn); })
      .Method("CreateWithGameobject", [](L& l, engine::GameObject* go, lua::LuaFunction fn) { l.CreateWithGameobject(go, fn); })
      .Method("Reposition", [](L& l) { l.StartRoutine(l.Reposition()); })
      .Method("LerpToIndex", &L::LerpToIndex)
      .Method("getClosestIndex", &L::getClosestIndex)
      .Method("SetRefreshFunc", [](L& l, std::optional<lua::LuaFunction> fn) { l.SetRefreshFunc(fn ? *fn : lua::LuaFunction{}); })
      .Method("OnBeginDrag", [](L& l, engine::PointerEventData* e) {
        // The handler takes a reference, so a call without event data needs a real object to point
        // to. This default event lives only until the call returns, so the handler must not hold
        // on to it.
        engine::PointerEventData none;
        l.OnBeginDrag(e ? *e : none);
      })
      .Method("OnDrag", [](L& l, engine::PointerEventData* e) {
        engine::PointerEventData none;
        l.OnDrag(e ? *e : none);
      })
      .Method("OnEndDrag", [](L& l, engine::PointerEventData* e) {
        engine::PointerEventData none;
        l.OnEndDrag(e ? *e : none);
      })
      .Property("itemPrefab", ObjGet(&L::itemPrefab), ObjSet(&L::itemPrefab))
      .Property("LayoutParent", RefGet(&L::LayoutParent), RefSet(&L::LayoutParent))
      .Property("scroll", RefGet(&L::scroll), RefSet(&L::scroll))
      .Property("anchorObject", ObjGet(&L::anchorObject), ObjSet(&L::anchorObject))
      .Property("CanLerp", &L::CanLerp)
      .Property("lerpType", [](L& l) { return static_cast<int>(l.lerpType); },
                [](L& l, int v) { l.lerpType = static_cast<L::LerpType>(v); })
      .Property("anchorIndex", &L::anchorIndex)
      .Property("currentSelectIndex", &L::currentSelectIndex)
      .Property("startDragFunc", FnGet(&L::startDragFunc), FnSet(&L::startDragFunc))
      .Property("onDraggingFunc", FnGet(&L::onDraggingFunc), FnSet(&L::onDraggingFunc));

  // Read-only: scripts have no setter for the area value.
  s.BindClass<DungeonMapPect>("DungeonMapPect")
      .Base<engine::Behaviour>()
      .Property("AreaPect", [](DungeonMapPect& d) { return d.AreaPect(); });

  // StartSliding below casts its integer straight to the C++ SlideType, so these numbers have to
  // agree with that type: a script passing 1 slides Right.
  lua::Enum(s.L(), "SlideType", {{"Left", 0}, {"Right", 1}, {"Up", 2}, {"Down", 3}});
  using R = RingScrollView;
  // CanSlide has a setter only, so scripts can switch sliding on or off but cannot ask for the
  // state here.
  s.BindClass<R>("RingScrollView")
      .Base<engine::Behaviour>()
      .Method("InitScroll", &R::InitScroll)
      .Method("StartSliding", [](R& r, int d) { r.StartSliding(static_cast<SlideType>(d)); })
      .Method("GetCenterObj", &R::GetCenterObj)
      .Method("SetPageGrayState", &R::SetPageGrayState)
      .Method("HideColliders", &R::HideColliders)
      .Method("ShowColliders", &R::ShowColliders)
      .Property("dragOffset", &R::dragOffset)
      .Property("playTime", &R::playTime)
      .Property("centerIndex", &R::centerIndex)
      .Property("CenterFunc", FnGet(&R::CenterFunc), FnSet(&R::CenterFunc))
      .Property("ClickFunc", FnGet(&R::ClickFunc), FnSet(&R::ClickFunc))
      .WriteOnlyProperty("CanSlide", [](R& r, bool on) { r.set_CanSlide(on); });

  using S = RingScrollView2D;
  // Both enumerations count from 1, unlike SlideType and LerpType, so 0 names no direction.
  // m_dirType is converted to and from an integer in the same way as lerpType.
  s.BindClass<S>("RingScrollView2D")
      .Base<engine::Behaviour>()
      .Enum("ViewMoveType", {{"Positive", 1}, {"Negative", 2}})
      .Enum("ScrollDirType", {{"Horizontal", 1}, {"Vertical", 2}})
      .Method("InitItems", &S::InitItems)
      .Method("SetSelf", [](S& v, lua::LuaTable t) { v.SetSelf(std::move(t)); })
      .Method("OnButtonClicked", &S::OnButtonClicked)
      .Method("OnItemClicked", &S::OnItemClicked)
      .Method("GetMoveFlag", &S::GetMoveFlag)
      .Property("selectIndex", &S::selectIndex)
      .Property("onInitializeItemLua", FnGet(&S::onInitializeItemLua), FnSet(&S::onInitializeItemLua))
      .Property("onItemSelectedLua", FnGet(&S::onItemSelectedLua), FnSet(&S::onItemSelectedLua))
      .Property("shouldFilter", &S::shouldFilter)
      .Property("m_dirType", [](S& v) { return static_cast<int>(v.m_dirType); },
                [](S& v, int d) { v.m_dirType = static_cast<S::ScrollDirType>(d); });

  using P = PageScrollTool;
  // SetSelf receives the script's table by value and moves it on, which spares a second handle to
  // the same table.
  s.BindClass<P>("PageScrollTool")
      .Base<engine::Behaviour>()
      .Method("InitPages", &P::InitPages)
      .Method("OnLeftClick", &P::OnLeftClick)
      .Method("OnRightClick", &P::OnRightClick)
      .Method("OnBottomClick", &P::OnBottomClick)
      .Method("SetSelectPage", &P::SetSelectPage)
      .Method("SetSelf", [](P& p, lua::LuaTable t) { p.SetSelf(std::move(t)); })
      .Property("onInitBottomItemLua", FnGet(&P::onInitBottomItemLua), FnSet(&P::onInitBottomItemLua))
      .Property("OnShowBottomItemLua", FnGet(&P::OnShowBottomItemLua), FnSet(&P::OnShowBottomItemLua));
}

// Uses the same script name as the class bound above, so the property joins that class for states
// that run the probe binders. It has a getter only; scripts change the page through methods such
// as SetSelectPage.
void BindScrollProbes(lua::State& s) {
  // The page a paged scroll counts as current.
  s.BindClass<PageScrollTool>("PageScrollTool").Property("currentPage", [](PageScrollTool& p) { return p.currentPage(); });
}

}  // namespace ui
