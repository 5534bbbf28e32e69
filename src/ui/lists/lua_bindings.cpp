/*
 * Describes the list components and the scroll view to Lua: class names, enum numbers, methods and
 * properties. Most entries point straight at a C++ member; a lambda stands in where a value must
 * be converted, clamped or checked for null first. Script callbacks take two routes: the scroll
 * view's slots go through SlotSet and SlotGet, which share one stored function, while the lists'
 * own callback fields use FnGet and FnSet. BindLists is the entry for ordinary scripts, and
 * BindListProbes adds what only probes need.
 */
#include "ui/lists/lua_bindings.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/function_fields.h"
#include "lua/state.h"
#include "ui/interaction/angle_bounds.h"
#include "ui/lists/ui_diff_size_warp_content.h"
#include "ui/lists/ui_group_warp_content.h"
#include "ui/lists/ui_ring_wrap_content.h"
#include "ui/lists/ui_warp_content.h"
#include "ui/text/re_scroll_rect.h"
#include "ui/text/warp_item_data.h"

namespace ui {

namespace {

using lua::FnGet;
using lua::FnSet;

// A slot of the scroll view: a script function assigned replaces its
// targets (nil clears it); reading gives the script function it holds, or
// nil when none (also when other code has replaced it since).
template <class Slot>
auto SlotSet(Slot ReScrollRect::*m) {
  // Captures the member pointer and no object, so one setter serves every ReScrollRect: the slot
  // is looked up on the view that the script assigns to.
  return [m](ReScrollRect& r, std::optional<lua::LuaFunction> fn) {
    Slot& slot = r.*m;
    // Cleared before the function is looked at, so that nil, or a wrapper holding no function,
    // returns below with the slot already empty.
    slot.Clear();
    if (!fn || !*fn) return;
    // One shared function is both what the slot's callable invokes and the value stored beside it
    // for SlotGet to read back, so it lives as long as either holder.
    auto held = std::make_shared<lua::LuaFunction>(std::move(*fn));
    // Decided at compile time because the two kinds of slot need callables of different shape:
    // ScrollSlot<> passes nothing, the others pass the pointer event. A plain if would have to
    // compile both branches for every slot.
    if constexpr (std::is_same_v<Slot, ScrollSlot<>>) {
      slot.AssignScript([held] { held->Invoke(); }, held);
    } else {
      // The input's record of a pointer lives on with the pointer and is
      // handed on as it is; any other (the cancelled end that a view hidden
      // or destroyed mid-drag makes up) is gone once the call returns, so
      // the script gets one of its own that it may keep.
      slot.AssignScript(
          [held](engine::PointerEventData& e) {
            // The address decides, not the id alone: a made-up event may carry the id of a pointer
            // that the input still tracks, and the lookup then finds a record at another address.
            // Such an event takes the Lent branch.
            if (engine::Input::GetPointerEventData(e.pointerId) == &e) held->Invoke(&e);
            else held->Invoke(lua::Lent<engine::PointerEventData>{&e});
          },
          held);
    }
  };
}
// The reading half of each slot property. It keeps nothing itself and asks the slot on each read,
// so it cannot disagree with what SlotSet or other code last left there.
template <class Slot>
auto SlotGet(Slot ReScrollRect::*m) {
  return [m](ReScrollRect& r) -> std::optional<lua::LuaFunction> {
    const std::shared_ptr<void> held = (r.*m).ScriptValue();
    if (!held) return std::nullopt;
    // The cast is unchecked. It holds because SlotSet passes a shared LuaFunction to AssignScript;
    // a value of another type stored there would be misread here. The script receives a copy of
    // the wrapper, and the slot keeps its own.
    return *std::static_pointer_cast<lua::LuaFunction>(held);
  };
}

// The drag and exit methods take the event as a pointer and ignore a null one, because the C++
// handlers take a reference and cannot be called without an event.
void BindScrollRect(lua::State& s) {
  using R = ReScrollRect;
  // Serves all eight delegate names below. Script code that wraps a function in OnScrollDrag, say,
  // can assign the result to a slot just like the bare function.
  auto wrap = [](lua::LuaFunction fn) { return fn; };
  s.BindClass<R>("ReScrollRect")
      .Base<engine::ScrollRect>()
      .Method("OnBeginDrag", [](R& r, engine::PointerEventData* e) { if (e) r.OnBeginDrag(*e); })
      .Method("OnDrag", [](R& r, engine::PointerEventData* e) { if (e) r.OnDrag(*e); })
      .Method("OnEndDrag", [](R& r, engine::PointerEventData* e) { if (e) r.OnEndDrag(*e); })
      .Method("OnPointerExit", [](R& r, engine::PointerEventData* e) { if (e) r.OnPointerExit(*e); })
      .Property("OnPointerDown", SlotGet(&R::OnPointerDown), SlotSet(&R::OnPointerDown))
      .Property("OnPointerDownWithParam", SlotGet(&R::OnPointerDownWithParam), SlotSet(&R::OnPointerDownWithParam))
      .Property("OnPointerUp", SlotGet(&R::OnPointerUp), SlotSet(&R::OnPointerUp))
      .Property("OnPointerUpWithParam", SlotGet(&R::OnPointerUpWithParam), SlotSet(&R::OnPointerUpWithParam))
      .Property("OnPointerDrag", SlotGet(&R::OnPointerDrag), SlotSet(&R::OnPointerDrag))
      .Property("OnPointerDragWithParam", SlotGet(&R::OnPointerDragWithParam), SlotSet(&R::OnPointerDragWithParam))
      .Property("OnExit", SlotGet(&R::OnExit), SlotSet(&R::OnExit))
      .Property("OnExitWithParam", SlotGet(&R::OnExitWithParam), SlotSet(&R::OnExitWithParam))
      // The delegate types: a script function wrapped as one is the function itself.
      .Static("OnScrollBeginDrag", wrap)
      .Static("OnScrollBeginDragWithParam", wrap)
      .Static("OnScrollEndDrag", wrap)
      .Static("OnScrollEndDragWithParam", wrap)
      .Static("OnScrollDrag", wrap)
      .Static("OnScrollDragWithParam", wrap)
      .Static("OnScrollExit", wrap)
      .Static("OnScrollExitWithParam", wrap)
      .Property("horizontalNormalizedPosition", [](R& r) { return r.horizontalNormalizedPosition(); },
                [](R& r, float v) { r.set_horizontalNormalizedPosition(v); })
      .Property("verticalNormalizedPosition", [](R& r) { return r.verticalNormalizedPosition(); },
                [](R& r, float v) { r.set_verticalNormalizedPosition(v); });
}

// A maxPerLine of 0 or -3 is stored as 1, so scripts cannot set a line without cells. Assigning
// content a transform that is no RectTransform stores null, as the cast fails. The LerpType
// numbers are those of ListMotion::Axes and must change together with them.
void BindWarpContent(lua::State& s) {
  using W = UIWarpContent;
  s.BindClass<W>("UIWarpContent")
      .Base<engine::Behaviour>()
      .Enum("Arrangement", {{"Horizontal", 0}, {"Vertical", 1}, {"Ignore", 2}})
      .Enum("LerpType", {{"Horizontal", 0}, {"Vertical", 1}, {"Grid", 2}})
      .Method("Init", &W::Init)
      .Method("AddInitFunction", [](W& w, lua::LuaTable t) { w.AddInitFunction(std::move(t)); })
      .Method("UpdateItem", &W::UpdateItem)
      .Method("setUpdateRectItem", &W::setUpdateRectItem)
      .Method("AddItem", &W::AddItem)
      .Method("DelItem", &W::DelItem)
      .Method("ClearItems", &W::ClearItems)
      .Method("getLocalPositionByIndex", &W::getLocalPositionByIndex)
      .Method("ResetPos", &W::ResetPos)
      .Method("Refresh", &W::Refresh)
      .Method("AimAtFirstPos", &W::AimAtFirstPos)
      .Method("AimAtEndPos", &W::AimAtEndPos)
      .Method("AimAtCenterPos", &W::AimAtCenterPos)
      .Method("AimAtLastPos", &W::AimAtLastPos)
      .Method("SetItemInView", &W::SetItemInView)
      .Property("GetCurrentScrollPerLineIndex", [](W& w) { return w.GetCurrentScrollPerLineIndex(); })
      .Property("onInitializeItemLua", FnGet(&W::onInitializeItemLua), FnSet(&W::onInitializeItemLua))
      .Property("onBeginDragLua", FnGet(&W::onBeginDragLua), FnSet(&W::onBeginDragLua))
      .Property("onStopLua", FnGet(&W::onStopLua), FnSet(&W::onStopLua))
      .Property("maxPerLine", [](W& w) { return w.maxPerLine; }, [](W& w, int v) { w.maxPerLine = std::max(v, 1); })
      .Property("cellWidth", &W::cellWidth)
      .Property("cellHeight", &W::cellHeight)
      .Property("cellWidthSpace", &W::cellWidthSpace)
      .Property("cellHeightSpace", &W::cellHeightSpace)
      .Property("viewCount", &W::viewCount)
      .Property("FixMaxCount", &W::FixMaxCount)
      // The content as a transform (scripts see rect transforms as transforms).
      .Property("content", [](W& w) { return static_cast<engine::Transform*>(w.content.get(&w)); },
                [](W& w, engine::Transform* t) { w.content.set(dynamic_cast<engine::RectTransform*>(t)); });
}

// Item records cross between Lua and the list by value, in both directions. A script that reads
// lstData and edits a record's itemSize changes only its copy; the list sees the edit once the
// script assigns the records back to lstData.
void BindDiffSize(lua::State& s) {
  using D = UIDiffSizeWarpContent;
  s.BindClass<ListItemData>("ListItemData")
      .Constructor<>()
      .Property("index", &ListItemData::index)
      .Property("itemSize", &ListItemData::itemSize);
  auto list = [](const D::ItemList& items) {
    // Each record is a new allocation handed over in lua::Owned, so the script's objects do not
    // point into the list's storage and may outlast a change to it.
    std::vector<lua::Owned<ListItemData>> out;
    out.reserve(items.size());
    for (const ListItemData& r : items) out.push_back({new ListItemData{r.index, r.itemSize, {}}});
    return out;
  };
  auto records = [](const std::vector<ListItemData*>& in) {
    D::ItemList out;
    // Null entries are left out and the rest close up: a, null, b becomes two records, with b in
    // second place. Each record keeps the index it carries, whatever its place.
    for (const ListItemData* r : in)
      if (r) out.push_back(ListItemData{r->index, r->itemSize, {}});
    return out;
  };
  // Numbers from scripts are forced into the enums' ranges: for layout, 1 is Horizontal and
  // anything else Vertical; an alignment of 7 becomes 4 (Bottom) and -1 becomes 0 (Left).
  // itemPrefab is a GameObject to scripts but is held as its transform. _ScrollRect reads as null
  // when the list's scroll rectangle is not a ReScrollRect.
  s.BindClass<D>("UIDiffSizeWarpContent")
      .Base<engine::Behaviour>()
      .Enum("Layout", {{"Vertical", 0}, {"Horizontal", 1}})
      .Enum("Alignment", {{"Left", 0}, {"Mid", 1}, {"Right", 2}, {"Top", 3}, {"Bottom", 4}})
      .Enum("LoadType", {{"Top", 0}, {"Default", 1}, {"Bottom", 2}})
      .Method("SetSelf", [](D& d, lua::LuaTable t) { d.SetSelf(std::move(t)); })
      .Method("AddItem", [](D& d, int index, const engine::Vector2& size) { d.AddItem(index, size); })
      .Method("AddItem", [](D& d, int index, const engine::Vector2& size, int kind) { d.AddItem(index, size, kind); })
      .Method("Refresh", &D::Refresh)
      .Method("ClearItems", &D::ClearItems)
      .Method("OnPointerClick", [](D& d, engine::PointerEventData* e) { if (e) d.OnPointerClick(*e); })
      .Method("OnClick", [](D& d, int position) { d.OnClick(position); })
      .Method("OnProgress", [](D& d, float progress) { d.OnProgress(progress); })
      .Property("layout", [](D& d) { return static_cast<int>(d.layout); },
                [](D& d, int v) { d.layout = v == 1 ? D::Layout::Horizontal : D::Layout::Vertical; })
      .Property("spacing", &D::spacing)
      .Property("needMoveTop", &D::needMoveTop)
      .Property("lstData", [list](D& d) { return list(d.Items()); },
                [records](D& d, const std::vector<ListItemData*>& in) { d.SetItems(records(in)); })
      .Property("lstTopData", [list](D& d) { return list(d.TopItems()); },
                [records](D& d, const std::vector<ListItemData*>& in) { d.SetTopItems(records(in)); })
      .Property("itemPrefab", [](D& d) { return d.itemPrefab.get(&d) ? d.itemPrefab.get(&d)->gameObject() : nullptr; },
                [](D& d, engine::GameObject* go) { d.itemPrefab.set(go ? go->transform() : nullptr); })
      .Property("alignment", [](D& d) { return static_cast<int>(d.alignment); },
                [](D& d, int v) { d.alignment = static_cast<D::Alignment>(std::clamp(v, 0, 4)); })
      .Property("onInitializeItemLua", FnGet(&D::onInitializeItemLua), FnSet(&D::onInitializeItemLua))
      .Property("onLoadHistoryItemLua", FnGet(&D::onLoadHistoryItemLua), FnSet(&D::onLoadHistoryItemLua))
      .Property("onHistoryAddLua", FnGet(&D::onHistoryAddLua), FnSet(&D::onHistoryAddLua))
      .Property("onLoadNewItemLua", FnGet(&D::onLoadNewItemLua), FnSet(&D::onLoadNewItemLua))
      .Property("onNewItemAddLua", FnGet(&D::onNewItemAddLua), FnSet(&D::onNewItemAddLua))
      // Scripts know the list's scroll rectangle as the ReScrollRect it is.
      .Property("_ScrollRect", [](D& d) { return dynamic_cast<ReScrollRect*>(d.ScrollRectOf()); })
      .Property("_Content", [](D& d) { return static_cast<engine::Transform*>(d.ContentOf()); });
}

// Init receives the group sizes as a vector of int and copies them into the std::int32_t vector
// that the list takes, one entry for each group.
void BindGroup(lua::State& s) {
  using G = UIGroupWarpContent;
  s.BindClass<G>("UIGroupWarpContent")
      .Base<engine::Behaviour>()
      .Enum("LerpType", {{"Horizontal", 0}, {"Vertical", 1}, {"Grid", 2}})
      .Method("Init", [](G& g, std::vector<int> counts) { g.Init(std::vector<std::int32_t>(counts.begin(), counts.end())); })
      .Method("AddInitFunction", [](G& g, lua::LuaTable t) { g.AddInitFunction(std::move(t)); })
      .Method("ClickHeader", &G::ClickHeader)
      .Method("SetGroupOpen", &G::SetGroupOpen)
      .Method("GetGroupCount", &G::GetGroupCount)
      .Method("AddHeader", &G::AddHeader)
      .Method("AddItem", &G::AddItem)
      .Method("DelItem", &G::DelItem)
      .Method("GetItemGroupId", &G::GetItemGroupId)
      .Method("GetItemIndexInGroup", &G::GetItemIndexInGroup)
      .Method("RefreshHeader", &G::RefreshHeader)
      .Method("RefreshGroup", &G::RefreshGroup)
      .Method("RefreshAll", &G::RefreshAll)
      .Method("ResetPos", &G::ResetPos)
      .Property("onInitializeItemLua", FnGet(&G::onInitializeItemLua), FnSet(&G::onInitializeItemLua))
      .Property("onBeginDragLua", FnGet(&G::onBeginDragLua), FnSet(&G::onBeginDragLua))
      .Property("onStopLua", FnGet(&G::onStopLua), FnSet(&G::onStopLua))
      .Property("cellHeight", &G::cellHeight)
      .Property("headerHeight", &G::headerHeight);
}

// The ring's layout fields appear in scripts without their m_ prefix, so renaming a C++ field
// leaves scripts working as long as the string here stays.
void BindRing(lua::State& s) {
  using R = UIRingWrapContent;
  s.BindClass<R>("UIRingWrapContent")
      .Base<engine::Behaviour>()
      .Enum("RingDirection", {{"clockwise", 0}, {"contraclockwise", 1}})
      .Enum("RingShowType", {{"Normal", 0}, {"Loop", 1}})
      .Method("InitItem", &R::InitItem)
      .Method("ReCreateAll", &R::ReCreateAll)
      .Method("AddItem", &R::AddItem)
      .Method("DelItem", &R::DelItem)
      .Method("RemoveItem", &R::RemoveItem)
      .Method("ClearItems", &R::ClearItems)
      .Method("UpdateItemData", [](R& r, int index) { r.UpdateItemData(index); })
      .Method("UpdateItemData", [](R& r, int index, std::optional<lua::LuaFunction> fn) {
        // An explicit nil arrives as an empty optional and is passed on as an empty LuaFunction,
        // so the two-argument form accepts a missing function too.
        r.UpdateItemData(index, fn ? *fn : lua::LuaFunction{});
      })
      .Method("UpdateItemPostion", &R::UpdateItemPostion)
      .Method("SetDirection", &R::SetDirection)
      .Method("SetShowType", &R::SetShowType)
      .Property("onInitializeItemLua", FnGet(&R::onInitializeItemLua), FnSet(&R::onInitializeItemLua))
      .Property("onInitializeItemLuaSelf", [](R& r) { return r.onInitializeItemLuaSelf; },
                [](R& r, std::optional<lua::LuaTable> t) {
                  // Runs for nil as well as for a new table: assigning nil must let go of the old
                  // table, and the line below then stores nothing in its place.
                  r.onInitializeItemLuaSelf.Release();
                  if (t) r.onInitializeItemLuaSelf = std::move(*t);
                })
      .Property("Radius", &R::m_Radius)
      .Property("ItemRadius", &R::m_ItemRadius)
      .Property("StartAngle", &R::m_StartAngle)
      .Property("StartOffsetAngle", &R::m_StartOffsetAngle)
      .Property("EndOffsetAngle", &R::m_EndOffsetAngle)
      .Property("OneItemAngle", &R::m_OneItemAngle)
      .Property("ItemOffsetAngle", &R::m_ItemOffsetAngle)
      .Property("ViewItemNum", &R::m_ViewItemNum);
}

}  // namespace

// Run through LuaManager, where InstallLists adds it ahead of BindListProbes. ReScrollRect is
// bound first; UIDiffSizeWarpContent hands that type to scripts through _ScrollRect.
void BindLists(lua::State& s) {
  BindScrollRect(s);
  BindWarpContent(s);
  BindDiffSize(s);
  BindGroup(s);
  BindRing(s);
}

// Names UIWarpContent again with just two more properties; its base, enums and methods are given
// in BindWarpContent and are not repeated here.
void BindListProbes(lua::State& s) {
  // The visible lines and the view's length beyond them, which a probe sets
  // to aim a list of its own.
  s.BindClass<UIWarpContent>("UIWarpContent")
      .Property("visibleCount", &UIWarpContent::visibleCount)
      .Property("offsetForVisible", &UIWarpContent::offsetForVisible);
  // The records the lists keep, which scripts never make: an item's record
  // and the range of angles that the ring list compares.
  s.BindClass<WarpItemData>("WarpItemData")
      .Constructor<>()
      .Property("Index", &WarpItemData::Index)
      .Property("DirtyFlag", &WarpItemData::DirtyFlag);
  // The range can be made empty-handed or from two floats. Writes to min, max, extents and size go
  // through the class's setters rather than to fields; center has a getter alone, so scripts can
  // read it but not assign it.
  s.BindClass<AngleBounds>("AngleBounds")
      .Constructor<>()
      .Constructor<float, float>()
      .Method("SetMinMax", &AngleBounds::SetMinMax)
      .Method("SetMin", &AngleBounds::SetMin)
      .Method("SetMax", &AngleBounds::SetMax)
      .Method("ToString", &AngleBounds::ToString)
      .Property("min", &AngleBounds::min, &AngleBounds::set_min)
      .Property("max", &AngleBounds::max, &AngleBounds::set_max)
      .Property("extents", &AngleBounds::extents, &AngleBounds::set_extents)
      .Property("size", &AngleBounds::size, &AngleBounds::set_size)
      .Property("center", [](AngleBounds& b) { return b.center(); });
}

}  // namespace ui
