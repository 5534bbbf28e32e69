#pragma once
// UI controls: the selectables (buttons, toggles, sliders, dropdowns) and
// the scroll rect; the input field is engine/ui/input_field.h. They raise
// their events when pointer input reaches them (see engine/input/input.h)
// or when code changes their value.
#include <string>
#include <vector>

#include "engine/ui/event.h"
#include "engine/ui/graphics.h"

namespace engine {

class Scrollbar;  // engine/ui/scrollbar.h, included at the end (a scrollbar is a selectable)

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None, ColorTint, SpriteSwap, Animation };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
  // The sprites a SpriteSwap transition shows in the highlighted, pressed
  // and disabled states (the normal state shows the target image's own sprite).
  // The target image shows a state's sprite as its override sprite, so its
  // own sprite stays what it was set to; a state without a sprite shows the
  // image's own. The look follows the selection state as it changes (pointer
  // down, up, enter, exit, the interactable flag, enabling and disabling)
  // and, once a frame where canvas groups or the hierarchy changed, the
  // groups' interactable flags above it; nothing else is done per frame.
  struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> disabledSprite;
  };
  Transition transition = Transition::ColorTint;

  // A copy of the record; change it and write it back with set_spriteState.
  SpriteState spriteState() const { return spriteState_; }
  void set_spriteState(const SpriteState& s) {
    spriteState_ = s;
    ShowState();
  }

  bool interactable() const { return interactable_; }
  void set_interactable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    ShowState();
  }
  // interactable and allowed by every canvas group above it.
  bool IsInteractable() const;
  Graphic* targetGraphic() const { return target_.get(this); }
  void set_targetGraphic(Graphic* g) {
    target_.set(g);
    ShowState();
  }
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return inside_; }
  bool isPointerDown() const { return down_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  ~Selectable() override;
  void CopyFrom(const Component& other) override;

 private:
  friend struct UiAccess;
  // Puts the current state's look on the target image (SpriteSwap only).
  void ShowState();
  // Takes the look this selectable put on an image off it again.
  void ClearShownState();
  // The selectables showing sprite-swap looks, checked again in a frame in
  // which the canvas groups or the hierarchy above them may have changed.
  static void CheckShownStates();
  void List();
  void Unlist();
  bool interactable_ = true;
  bool inside_ = false;
  bool down_ = false;
  bool listed_ = false;
  detail::ListSlot liveSlot_;  // its place in the list of shown selectables
  UiRef<Graphic> target_;
  SpriteState spriteState_;
  Ref<Image> shownOn_;  // the image that shows this selectable's state sprite
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  // A left click presses the button, unless the button (or an object above
  // it) goes at the frame's end.
  void OnPointerClick(PointerEventData& e) override;
  void CopyFrom(const Component& other) override;
  // What a click does: raises onClick when active and interactable.
  void Press();
};

class Toggle;

class ToggleGroup : public Behaviour {
 public:
  bool allowSwitchOff = false;
  // Turns the other toggles of the group off (with their events).
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  bool AnyTogglesOn() const;
  // Whether a toggle of the group other than `toggle` is on.
  bool AnyOtherOn(const Toggle* toggle) const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);
  void OnDestroy() override;
  ~ToggleGroup() override;

 private:
  std::vector<Toggle*> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged only when the value changes.
  void set_isOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* group() const { return group_.get(this); }
  void set_group(ToggleGroup* g);
  Graphic* graphic() const { return graphic_.get(this); }
  void set_graphic(Graphic* g) { graphic_.set(g); }

  // A left click flips the toggle, unless it (or an object above it) goes
  // at the frame's end.
  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Toggle() override;
  void CopyFrom(const Component& other) override;

 private:
  friend class ToggleGroup;
  friend struct UiAccess;
  void Set(bool on, bool notify);
  bool isOn_ = true;
  UiRef<ToggleGroup> group_;
  ToggleGroup* registeredIn_ = nullptr;
  UiRef<Graphic> graphic_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Event<float> onValueChanged;
  Direction direction = Direction::LeftToRight;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  // Changing the range or wholeNumbers re-clamps the value (with the event when it moves).
  void set_minValue(float v);
  void set_maxValue(float v);
  void set_wholeNumbers(bool on);
  float value() const { return value_; }
  // Clamped to the range (rounded with wholeNumbers); raises onValueChanged
  // only when the stored value changes.
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void set_normalizedValue(float n);

  // Pressing or dragging sets the value from the pointer's place along the slider's rect.
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.Use(); }
  void CopyFrom(const Component& other) override;

 private:
  friend struct UiAccess;
  void Set(float v, bool notify);
  float Clamp(float v) const;
  void ValueFromPointer(const PointerEventData& e);
  float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
  bool whole_ = false;
};

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  Event<Vector2> onValueChanged;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;

  RectTransform* content() const { return content_.get(this); }
  void set_content(RectTransform* c) { content_.set(c); }
  // The viewport, or this object's own rect when none is set.
  RectTransform* viewport() const;
  void set_viewport(RectTransform* v) { viewport_.set(v); }

  // 0 = left/bottom edge of the content in view, 1 = right/top.
  Vector2 normalizedPosition() const;
  void set_normalizedPosition(const Vector2& p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void set_horizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void set_verticalNormalizedPosition(float v);
  Vector2 velocity() const { return velocity_; }
  void set_velocity(const Vector2& v) { velocity_ = v; }
  void StopMovement() { velocity_ = Vector2(0.0f); }
  bool isDragging() const { return dragging_; }

  // The scrollbars the view keeps in step: each shows the normalized
  // position of its axis as its value and the visible part of the content as
  // its size, and setting a bar's value scrolls the content.
  Scrollbar* horizontalScrollbar() const;
  void set_horizontalScrollbar(Scrollbar* bar);
  Scrollbar* verticalScrollbar() const;
  void set_verticalScrollbar(Scrollbar* bar);

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  // A view disabled or hidden mid-drag gets no end of the drag (the
  // finger's up reaches no inactive object): the drag ends here, and the
  // view shown again glides from rest back onto its bounds.
  void OnDisable() override;
  // Inertia and the elastic return to the bounds.
  void LateUpdate() override;
  void CopyFrom(const Component& other) override;

 private:
  friend struct UiAccess;
  // Content and view bounds in the viewport's space.
  void Bounds(Rect& view, Rect& content) const;
  // How far the content lies outside the view (0 when inside).
  Vector2 Offset(const Vector2& delta) const;
  void MoveContentTo(const Vector2& anchoredPos);
  // Listens to the bars named now (dropping a bar no longer named) and
  // gives them the content's position and size.
  void HookBars() const;
  void UpdateBars() const;
  void OnBarValue(int axis, float value);
  UiRef<RectTransform> content_;
  UiRef<RectTransform> viewport_;
  UiRef<Scrollbar> bars_[2];
  mutable Ref<Scrollbar> hooked_[2];
  mutable ListenerId hookIds_[2] = {0, 0};
  bool settingFromBar_ = false;
  Vector2 velocity_{0.0f};
  Vector2 dragStartPointer_{0.0f};
  Vector2 dragStartContent_{0.0f};
  Vector2 prevPosition_{0.0f};
  bool dragging_ = false;
};

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::string image;  // sprite name
  };
  Event<int> onValueChanged;
  std::vector<OptionData> options;

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged only when it changes.
  void set_value(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& opts);
  void ClearOptions();
  // Writes the chosen option's text into the caption.
  void RefreshShownValue();
  Text* captionText() const { return caption_.get(this); }
  void set_captionText(Text* t) { caption_.set(t); }
  bool isExpanded() const { return expanded_; }
  void Show() { expanded_ = true; }
  void Hide() { expanded_ = false; }

  void OnPointerClick(PointerEventData& e) override;
  void CopyFrom(const Component& other) override;

 private:
  friend struct UiAccess;
  void Set(int v, bool notify);
  int value_ = 0;
  bool expanded_ = false;
  UiRef<Text> caption_;
};

}  // namespace engine

#include "engine/ui/scrollbar.h"
