/*
 * Makes the scroll widgets available in two ways: to object templates through the component
 * registry, and to scripts through binders handed to the Lua manager. Each way has its own
 * once-per-world guard, so a caller that needs only the component kinds can register them first,
 * and a later full install still adds the binders.
 */
#include "ui/scroll/install_scroll.h"

#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/ui/ui_fields.h"
#include "script/lua_manager.h"
#include "ui/lists/install_lists.h"
#include "ui/scroll/bottom_scroll_view_layout.h"
#include "ui/scroll/dungeon_map_pect.h"
#include "ui/scroll/lua_bindings.h"
#include "ui/scroll/page_scroll_tool.h"
#include "ui/scroll/ring_scroll_view.h"
#include "ui/scroll/ring_scroll_view_2d.h"
#include "ui/scroll/scroll_view_item.h"
#include "ui/scroll/scroll_view_layout.h"
#include "ui/scroll/tab_item.h"
#include "ui/scroll/tab_navigator.h"
#include "ui/scroll/ui_item_container.h"
#include "ui/scroll/ui_level_scroll_view.h"
#include "ui/scroll/ui_scroller_ctrl.h"

namespace ui {

namespace {

// Each lambda lists the fields a template may set. References go through RefPath, while numbers,
// flags, colours and names are passed as they are. A member that is not listed here, such as
// ScrollViewLayout's anchorIndex, gets no value from a template by this route.
void RegisterAll() {
  using engine::ComponentRegistry;
  using engine::RefPath;
  using engine::RefPathList;
  // The list kinds share this function's guard, so they are registered along with the scroll
  // kinds.
  RegisterListComponents();
  ComponentRegistry::Register<ScrollViewLayout>("ScrollViewLayout", [](auto& f, auto& c) {
    f("itemPrefab", RefPath(c.itemPrefab));
    f("LayoutParent", RefPath(c.LayoutParent));
    f("scroll", RefPath(c.scroll));
    f("anchorObject", RefPath(c.anchorObject));
    f("CanLerp", c.CanLerp);
    f("lerpType", c.lerpType);
  });
  ComponentRegistry::Register<DungeonMapPect>("DungeonMapPect", [](auto& f, auto& c) { f("m_AreaPect", c.m_AreaPect); });
  // Registered without a field lambda: templates can carry the component but have no fields to
  // fill.
  ComponentRegistry::Register<ScrollViewItem>("ScrollViewItem");
  ComponentRegistry::Register<RingScrollView>("RingScrollView", [](auto& f, auto& c) {
    f("dragType", c.dragType);
    f("dragOffset", c.dragOffset);
    f("playTime", c.playTime);
    f("tapMaxDuration", c.tapMaxDuration);
    f("tapMaxMoveCm", c.tapMaxMoveCm);
  });
  ComponentRegistry::Register<RingScrollView2D>("RingScrollView2D", [](auto& f, auto& c) {
    f("selectIndex", c.selectIndex);
    f("scrollRect", RefPath(c.scrollRect));
    f("mDuration", c.mDuration);
    f("mRate", c.mRate);
    f("shouldFilter", c.shouldFilter);
    f("m_dirType", c.m_dirType);
  });
  ComponentRegistry::Register<UI_ScrollerCtrl>("UI_ScrollerCtrl", [](auto& f, auto& c) {
    f("button_L", RefPath(c.button_L));
    f("button_R", RefPath(c.button_R));
    f("button_U", RefPath(c.button_U));
    f("button_D", RefPath(c.button_D));
    f("obj_Content", RefPath(c.obj_Content));
    f("move_offset", c.move_offset);
  });
  ComponentRegistry::Register<UILevelScrollView>("UILevelScrollView");
  ComponentRegistry::Register<BottomScrollViewLayout>("BottomScrollViewLayout", [](auto& f, auto& c) {
    f("scrollRect", RefPath(c.scrollRect));
    f("anchorObject", RefPath(c.anchorObject));
    // A template value here lasts only until the component starts if scrollRect is set as well,
    // since Start then overwrites it.
    f("content", RefPath(c.content));
  });
  ComponentRegistry::Register<UI_Item_Container>("UI_Item_Container", [](auto& f, auto& c) {
    f("BottomImage", RefPath(c.BottomImage));
    f("TopMarkImage", RefPath(c.TopMarkImage));
    f("BottomImageName", c.BottomImageName);
    f("TopMarkName", c.TopMarkName);
    f("contentName", c.contentName);
  });
  ComponentRegistry::Register<PageScrollTool>("PageScrollTool", [](auto& f, auto& c) {
    f("bottomParent", RefPath(c.bottomParent));
    f("bottomPrefab", RefPath(c.bottomPrefab));
  });
  ComponentRegistry::Register<TabItem>("TabItem", [](auto& f, auto& c) {
    f("NormalColor", c.NormalColor);
    f("SelectedColor", c.SelectedColor);
    f("TabPage", RefPath(c.TabPage));
  });
  ComponentRegistry::Register<TabNavigator>("TabNavigator", [](auto& f, auto& c) {
    // This field holds several references, hence the list form instead of RefPath.
    f("_Selectable", RefPathList(c._Selectable));
    f("FirstSelect", RefPath(c.FirstSelect));
  });
}

}  // namespace

void RegisterScrollComponents() {
  // The guard is a function-level static, so it outlives a reset of the world and can let the
  // registration run again for the next one.
  static engine::OncePerWorld once;
  once(RegisterAll);
}

void InstallScroll() {
  RegisterScrollComponents();
  // Called outside the guard below, so it runs on each call of InstallScroll.
  InstallLists();
  static engine::OncePerWorld bound;
  bound([] {
    // Only the function addresses are handed over here; the binding itself happens when a binder
    // is called with a Lua state.
    script::LuaManager::AddBinder(&BindScroll);
    script::LuaManager::AddProbeBinder(&BindScrollProbes);
  });
}

}  // namespace ui
