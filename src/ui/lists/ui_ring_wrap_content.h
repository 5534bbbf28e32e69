#pragma once
// The ring recycling list: items laid out on a circle inside a content that
// the player turns by dragging. Item i sits at the angle start + offset +
// i × (one item + gap) (negated for contraclockwise); only the items of a
// window around the current angle own an object, bound through a native
// callback and a script function (called as f(self, object, index)). The
// current angle eases towards a target angle every frame (on unscaled
// time); in the Normal show type with clockwise direction the ring springs
// back when its first item has been turned past the start of the view or
// its last item too far into it (a ring shorter than its view rests at its
// start). In the Loop show type the indices wrap
// round, so the ring turns without end.
//
// Objects that leave the window are kept inactive and handed to the next
// item that enters it (bound again), so turning the ring makes no objects
// once it has made a window's worth. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/held_setting.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"
#include "ui/interaction/angle_bounds.h"

namespace ui {

class UIRingWrapContent : public engine::Behaviour,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
 public:
  enum class RingDirection : std::int32_t { clockwise = 0, contraclockwise = 1 };
  enum class RingShowType : std::int32_t { Normal = 0, Loop = 1 };
  using OnInitializeItem = std::function<void(engine::GameObject* item, std::int32_t index)>;

  struct ItemData {
    std::int32_t Index = 0;
    engine::Ref<engine::GameObject> ItemObj;
    bool DirtyFlag = true;
  };

  OnInitializeItem onInitializeItem;
  lua::LuaFunction onInitializeItemLua;    // (self, object, index)
  lua::LuaTable onInitializeItemLuaSelf;

  // ---- settings (templates) ----
  engine::UiRef<engine::RectTransform> m_Content;
  engine::UiRef<engine::Transform> m_ItemPrefab;
  float m_Radius = 10.0f;
  float m_ItemRadius = 10.0f;
  float m_StartAngle = 0.0f;
  float m_StartOffsetAngle = 0.0f;
  float m_EndOffsetAngle = 0.0f;
  float m_OneItemAngle = 0.0f;
  float m_ItemOffsetAngle = 0.0f;
  std::int32_t m_ViewItemNum = 4;
  float m_Elasticity = 0.1f;
  bool m_Inertia = true;
  engine::UiRef<engine::RectTransform> m_Viewport;

  // The most records a ring keeps: it makes objects only for its window,
  // but keeps a record of every item and walks them all on each refresh. A
  // count past it is brought to it, and an item added past it is refused,
  // with an error line.
  static constexpr std::int32_t kMaxItems = 1000000;
  // The most items in view the window shows, far above what a ring shows: a
  // ViewItemNum past it shows this many, with an error line.
  static constexpr std::int32_t kMaxWindowObjects = 5000;
  // The reach of the angles (degrees) and the radius the ring lays its items
  // out with: an item's angle and position stay finite for every record. A
  // setting of no number, endless or past it is taken as its default (0 for
  // the angles, 10 for the radius), with one error line for each number.
  static constexpr float kMostAngle = 1.0e6f;
  static constexpr float kMostRadius = 1.0e6f;

  // ---- operations ----
  void InitItem(std::int32_t count);
  void ReCreateAll();
  void AddItem();
  void DelItem(std::int32_t index);
  // Removes one record (the count follows it); an index past the records
  // does nothing, a negative one throws std::out_of_range (a script error).
  void RemoveItem(std::int32_t index);
  void ClearItems();
  // Binds the item (counted from 1) again, through `callback` when given; an
  // index past the records does nothing, one below 1 throws std::out_of_range.
  void UpdateItemData(std::int32_t index, const lua::LuaFunction& callback = {});
  void UpdateItemPostion();
  void SetDirection(std::int32_t d) { m_RingDirection = static_cast<RingDirection>(d); }
  void SetShowType(std::int32_t t) { m_ShowType = static_cast<RingShowType>(t); }
  void SetDirtyCaching() {
    CalculateAngleBounds();
    UpdateItemPostion();
  }
  bool IsActive() const { return m_Content.get(this) != nullptr; }

  // ---- state (tests, diagnostics) ----
  float currentAngle() const { return m_CurrentAngle; }
  float targetAngle() const { return m_TargetAngle; }
  void set_targetAngle(float a) { m_TargetAngle = a; }
  float angleSpeed() const { return m_AngleSpeed; }
  bool isDragging() const { return m_IsDragging; }
  std::int32_t itemCount() const { return static_cast<std::int32_t>(m_ItemDataList.size()); }
  const std::vector<ItemData>& Items() const { return m_ItemDataList; }
  const AngleBounds* viewBounds() const { return m_ViewAngleBounds.get(); }
  const AngleBounds* contentBounds() const { return m_ContentAngleBounds.get(); }
  std::int32_t GetFirstIndex() const;
  // Objects made since the component was created.
  int objectsMade() const { return made_; }
  engine::RectTransform* DragRect();
  // The signed angle (radians, counter-clockwise positive) of a point of the
  // drag rectangle's plane from the upward axis through its pivot.
  float GetPointerAngle(const engine::Vector2& p) const;
  bool GetItemPosition(std::int32_t slot, engine::Vector3& position) const;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  void LateUpdate() override;
  // A ring disabled or hidden mid-drag gets no end of the drag (the
  // finger's up reaches no inactive object): the drag ends here, and the
  // ring shown again springs back onto its bounds from rest.
  void OnDisable() override;
  void OnDestroy() override;

  static void Register();

 private:
  float Step() const { return OneItemAngle() + ItemOffsetAngle(); }
  // The settings as the ring uses them (see kMostAngle).
  float Held(float asked, float most, float fallback, const char* what, engine::HeldSetting& held) const;
  float Radius() const { return Held(m_Radius, kMostRadius, 10.0f, "Radius", radiusHeld_); }
  float StartAngle() const { return Held(m_StartAngle, kMostAngle, 0.0f, "StartAngle", startHeld_); }
  float StartOffsetAngle() const {
    return Held(m_StartOffsetAngle, kMostAngle, 0.0f, "StartOffsetAngle", startOffsetHeld_);
  }
  float OneItemAngle() const { return Held(m_OneItemAngle, kMostAngle, 0.0f, "OneItemAngle", oneItemHeld_); }
  float ItemOffsetAngle() const {
    return Held(m_ItemOffsetAngle, kMostAngle, 0.0f, "ItemOffsetAngle", itemOffsetHeld_);
  }
  void RefreshItems(std::int32_t first);
  // Shows the record at position idx of m_ItemDataList in a slot. Its
  // fill callback may change the records: nothing of them is touched after
  // it once they changed (itemsEpoch_).
  void ShowItem(std::size_t idx, std::int32_t slot);
  void HideItem(ItemData& record);
  void CalculateAngleBounds();
  void UpdateAngleBounds();
  void ReIndexItems();
  bool Project(const engine::PointerEventData& e, engine::Vector2& local);
  // The event is of the pointer whose drag turns the ring.
  bool IsDragPointer(const engine::PointerEventData& e) const;
  void Bind(engine::GameObject* go, std::int32_t index);

  engine::Ref<engine::RectTransform> m_DragRect;
  RingDirection m_RingDirection = RingDirection::clockwise;
  RingShowType m_ShowType = RingShowType::Normal;
  std::vector<ItemData> m_ItemDataList;
  // Grows with every change of the records (added, removed, rebuilt).
  std::uint64_t itemsEpoch_ = 0;
  engine::Vector2 m_DragStartCursor{0.0f};
  bool m_IsDragging = false;
  // The pointer whose drag turns the ring: another finger's drag meanwhile
  // neither turns it nor ends its drag.
  int m_DragPointer = 0;
  float m_CurrentAngle = 0.0f;
  float m_LastAppliedAngle = 0.0f;
  float m_TargetAngle = 0.0f;
  float m_AngleSpeed = 0.0f;
  std::unique_ptr<AngleBounds> m_ViewAngleBounds;
  std::unique_ptr<AngleBounds> m_ContentAngleBounds;
  float m_DragStartAngle = 0.0f;
  engine::Vector2 m_ReferenceDir{0.0f, 1.0f};
  std::vector<engine::Ref<engine::GameObject>> spare_;  // hidden objects for the next items
  std::vector<std::int32_t> slotOf_;  // per record, the window slot it shows in (or a large value)
  std::int32_t windowCutSaid_ = -1;  // the ViewItemNum last said to ask too much
  int made_ = 0;
  mutable engine::HeldSetting radiusHeld_, startHeld_, startOffsetHeld_, oneItemHeld_, itemOffsetHeld_;
};

}  // namespace ui
