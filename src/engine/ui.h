#pragma once
// The UI model: canvases, graphics and widgets as components that hold
// their properties. Nothing is drawn; what the engine would show is the
// state tests read. Widgets raise their events when pointer input reaches
// them (see engine/input.h) or when code changes their value.
//
// Screen mapping: a root overlay canvas covers the screen: its rect
// transform is placed at the screen centre with the canvas scale, so world
// positions under it are screen pixels ((0,0) lower left). A root canvas in
// camera mode with a camera is placed in front of that camera at
// planeDistance, filling its view, so that the camera's WorldToScreenPoint
// of a UI position gives its screen pixel; without a camera it is placed
// as an overlay. World-space canvases stay where they are and are hit
// through their event camera (worldCamera, else the main camera).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/material.h"
#include "engine/math.h"
#include "engine/pointer.h"
#include "engine/transform.h"

namespace engine {

class Camera;
class Canvas;

// Sorting layers by name, in drawing order ("Default" first, value 0).
class SortingLayer {
 public:
  // Replaces the layer list; "Default" is kept (first when not named).
  static void Define(const std::vector<std::string>& names);
  // Drawing position of the layer; 0 for an unknown name.
  static int GetLayerValueFromName(const std::string& name);
  static const std::vector<std::string>& layers();
};

// A reference to an object or component that a template or clone can carry:
// inside the owner's own subtree it is kept as a relative path ("" for the
// owner itself, "Viewport/Content" for a descendant) and found again in the
// copy; a reference outside the subtree is kept as it is.
template <class T>
class UiRef {
 public:
  T* get(const Component* owner) const;
  void set(T* t) {
    ref_ = Ref<T>(t);
    path_.reset();
  }
  void set_path(std::string p) {
    ref_.reset();
    path_ = std::move(p);
  }
  // The path relative to the owner, or null when outside its subtree / unset.
  nlohmann::json ToJson(const Component* owner) const;
  void FromJson(const nlohmann::json& j);
  void CopyFrom(const UiRef& other, const Component* otherOwner);

 private:
  mutable Ref<T> ref_;
  mutable std::optional<std::string> path_;
};

namespace detail {
// The path of `target` below `owner` ("" for the owner), or nothing when it
// is not in the owner's subtree.
std::optional<std::string> RelativePath(const GameObject* owner, const GameObject* target);
Component* FindByPath(const Component* owner, const std::string& path,
                      Component* (*pick)(GameObject*));
}  // namespace detail

template <class T>
T* UiRef<T>::get(const Component* owner) const {
  if (path_) {
    Component* c = detail::FindByPath(owner, *path_, [](GameObject* g) -> Component* {
      return g->GetComponent<T>();
    });
    if (!c) return nullptr;  // not built yet: try again later
    ref_ = Ref<T>(static_cast<T*>(c));
    path_.reset();
  }
  return ref_.get();
}

template <class T>
nlohmann::json UiRef<T>::ToJson(const Component* owner) const {
  if (path_) return *path_;
  T* t = ref_.get();
  if (!t || !owner) return nullptr;
  auto rel = detail::RelativePath(owner->gameObject(), t->gameObject());
  if (!rel) return nullptr;
  return *rel;
}

template <class T>
void UiRef<T>::FromJson(const nlohmann::json& j) {
  if (j.is_string()) {
    set_path(j.get<std::string>());
  } else if (j.is_null()) {
    set(nullptr);
  }
}

template <class T>
void UiRef<T>::CopyFrom(const UiRef& other, const Component* otherOwner) {
  if (other.path_) {
    set_path(*other.path_);
    return;
  }
  T* t = other.ref_.get();
  if (t && otherOwner) {
    if (auto rel = detail::RelativePath(otherOwner->gameObject(), t->gameObject())) {
      set_path(*rel);  // found again inside the copy
      return;
    }
  }
  set(t);
}

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  std::string sortingLayerName = "Default";
  // A nested canvas sorts on its own only with overrideSorting.
  bool overrideSorting = false;
  float planeDistance = 100.0f;
  bool pixelPerfect = false;

  Camera* worldCamera() const;
  void set_worldCamera(Camera* c);
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The scale the canvas applies (from its CanvasScaler; 1 without one).
  float scaleFactor() const;
  void set_scaleFactor(float s) { scale_ = s; }
  // The canvas that decides this one's drawing order (itself when root or overriding).
  const Canvas* sortingCanvas() const;
  // Places a root screen-space canvas over the screen (done every frame and
  // before every hit test).
  void UpdateRootPlacement();

  Canvas();
  void OnEnable() override;
  void OnDisable() override;
  ~Canvas() override;
  // Every canvas that exists, enabled or not (hit tests walk this, not components).
  static const std::vector<Canvas*>& allCanvases();
  void CopyFrom(const Component& other) override;
  static const std::vector<Canvas*>& liveCanvases();
  static void UpdateAllRoots();

 private:
  friend struct UiAccess;
  UiRef<Camera> camera_;
  float scale_ = 1.0f;
};

class CanvasScaler : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;
  Vector2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;  // 0 = width, 1 = height
  float referencePixelsPerUnit = 100.0f;
  float physicalDpi = 96.0f;  // ConstantPhysicalSize: the dpi that scale 1 stands for

  // The scale for a screen of the given size.
  float ComputeScale(float screenWidth, float screenHeight) const;
};

class GraphicRaycaster : public Behaviour {
 public:
  bool ignoreReversedGraphics = true;
  GraphicRaycaster();
  ~GraphicRaycaster() override;
  static const std::vector<GraphicRaycaster*>& all();
};

class EventSystem : public Behaviour {
 public:
  // The first enabled event system (the one made current last).
  static EventSystem* current();
  // Whether the pointer (any pointer for -1 when no mouse is down... see
  // below) is over a UI object that takes raycasts: -1 asks for the mouse,
  // a touch id for that touch.
  bool IsPointerOverGameObject(int pointerId = -1) const;
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go) { selected_ = Ref<GameObject>(go); }
  // Movement in pixels beyond which a press becomes a drag (and no click).
  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;

  void OnEnable() override;
  void OnDisable() override;
  ~EventSystem() override;

 private:
  Ref<GameObject> selected_;
};

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

class Graphic : public Behaviour {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  Canvas* canvas() const { return GetComponentInParent<Canvas>(); }
  // The material set on this graphic, or the default UI material.
  std::shared_ptr<Material> material() const;
  void set_material(std::shared_ptr<Material> m) { material_ = std::move(m); }
  std::shared_ptr<Material> materialForRendering() const { return material(); }
  void CrossFadeAlpha(float alpha, float /*duration*/, bool /*ignoreTimeScale*/) { color.a = alpha; }
  void SetAllDirty() {}
  void SetNativeSize();

  void OnEnable() override;
  void OnDisable() override;
  ~Graphic() override;
  void CopyFrom(const Component& other) override;
  // Live graphics (active and enabled), in the order they were enabled.
  static const std::vector<Graphic*>& liveGraphics();

 protected:
  virtual Vector2 NativeSize() const { return Vector2(-1.0f); }
  std::shared_ptr<Material> material_;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool fillCenter = true;
  bool preserveAspect = false;

  // The sprite by name; setting a name looks nothing up (bundles give the sprite).
  const std::string& spriteName() const { return spriteName_; }
  void set_spriteName(std::string n);
  std::shared_ptr<Sprite> sprite() const { return sprite_; }
  void set_sprite(std::shared_ptr<Sprite> s);
  std::shared_ptr<Sprite> overrideSprite() const { return override_ ? override_ : sprite_; }
  void set_overrideSprite(std::shared_ptr<Sprite> s) { override_ = std::move(s); }
  float fillAmount() const { return fill_; }
  // Clamped to 0..1.
  void set_fillAmount(float f);

 protected:
  Vector2 NativeSize() const override;

 private:
  std::string spriteName_;
  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> override_;
  float fill_ = 1.0f;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Vector4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height

 protected:
  Vector2 NativeSize() const override;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
 public:
  std::string font = "Arial";
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  const std::string& text() const { return text_; }
  void set_text(std::string t) { text_ = std::move(t); }

  // Size estimates of the laid-out text: half the font size per narrow
  // (ASCII) character, the full size per wide one, 1.15 font sizes per line
  // times lineSpacing; rich-text tags take no room. preferredHeight wraps at
  // the rect's width when horizontalOverflow is Wrap.
  float preferredWidth() const;
  float preferredHeight() const;
  // The text without rich-text tags (when supportRichText).
  std::string visibleText() const;

 private:
  std::string text_;
};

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
  struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> disabledSprite;
  };
  Transition transition = Transition::ColorTint;

  // A copy of the record; change it and write it back with set_spriteState.
  SpriteState spriteState() const { return spriteState_; }
  void set_spriteState(const SpriteState& s) { spriteState_ = s; }

  bool interactable() const { return interactable_; }
  void set_interactable(bool on) { interactable_ = on; }
  // interactable and allowed by every canvas group above it.
  bool IsInteractable() const;
  Graphic* targetGraphic() const { return target_.get(this); }
  void set_targetGraphic(Graphic* g) { target_.set(g); }
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return inside_; }
  bool isPointerDown() const { return down_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnDisable() override;
  void CopyFrom(const Component& other) override;

 private:
  friend struct UiAccess;
  bool interactable_ = true;
  bool inside_ = false;
  bool down_ = false;
  UiRef<Graphic> target_;
  SpriteState spriteState_;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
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

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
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
  UiRef<RectTransform> content_;
  UiRef<RectTransform> viewport_;
  Vector2 velocity_{0.0f};
  Vector2 dragStartPointer_{0.0f};
  Vector2 dragStartContent_{0.0f};
  Vector2 prevPosition_{0.0f};
  bool dragging_ = false;
};

class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password, Pin, Name, EmailAddress };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  bool readOnly = false;

  const std::string& text() const { return text_; }
  // Cut to characterLimit characters; raises onValueChanged when it changes.
  void set_text(std::string t) { Set(std::move(t), true); }
  void SetTextWithoutNotify(std::string t) { Set(std::move(t), false); }
  // 0 = no limit; counted in characters, not bytes.
  int characterLimit() const { return limit_; }
  void set_characterLimit(int n);
  Text* textComponent() const { return textComponent_.get(this); }
  void set_textComponent(Text* t) { textComponent_.set(t); }
  Graphic* placeholder() const { return placeholder_.get(this); }
  void set_placeholder(Graphic* g) { placeholder_.set(g); }

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  // Ends editing: raises onEndEdit with the text when it was focused.
  void DeactivateInputField();
  // Typing while focused (the device keyboard): appends within the limit.
  void AppendText(const std::string& typed);

  void OnPointerClick(PointerEventData& e) override;
  void CopyFrom(const Component& other) override;

 private:
  friend struct UiAccess;
  void Set(std::string t, bool notify);
  std::string text_;
  int limit_ = 0;
  bool focused_ = false;
  UiRef<Text> textComponent_;
  UiRef<Graphic> placeholder_;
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

// Clips hit tests (and, on a screen, drawing) to its rect.
class Mask : public Behaviour {
 public:
  bool showMaskGraphic = true;
};
class RectMask2D : public Behaviour {
 public:
  Vector4 padding{0.0f};  // left, bottom, right, top
  Vector2 softness{0.0f};
};

class LayoutElement : public Behaviour {
 public:
  bool ignoreLayout = false;
  float minWidth = -1.0f, minHeight = -1.0f;
  float preferredWidth = -1.0f, preferredHeight = -1.0f;
  float flexibleWidth = -1.0f, flexibleHeight = -1.0f;
  int layoutPriority = 1;
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

// Layout groups place their active children (those without an ignoring
// LayoutElement) in the engine's layout pass, after the LateUpdates, and on
// LayoutRebuilder::ForceRebuildLayoutImmediate.
class LayoutGroup : public Behaviour {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The size the group wants along an axis (0 horizontal, 1 vertical).
  virtual float PreferredSize(int axis) const = 0;
  // Places the children in the group's rect.
  virtual void Arrange() = 0;

  void OnEnable() override;
  void OnDisable() override;
  ~LayoutGroup() override;

 protected:
  // The children the group places, in sibling order.
  void Children(std::vector<RectTransform*>& out) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float PreferredSize(int axis) const override;
  void Arrange() override;

  float spacing = 0.0f;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool reverseArrangement = false;
};
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {};


class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vector2 cellSize{100.0f, 100.0f};
  Vector2 spacing{0.0f};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  float PreferredSize(int axis) const override;
  void Arrange() override;

 private:
  // Columns and rows for `n` cells.
  void Grid(int n, int& cols, int& rows) const;
};

// Sizes its own rect to its content's minimum or preferred size in the layout pass.
class ContentSizeFitter : public Behaviour {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void Fit();
  void OnEnable() override;
  void OnDisable() override;
  ~ContentSizeFitter() override;
};

// Layout sizes of a rect: a LayoutElement's value when it sets one, else
// what a layout group, text or image on it asks for.
class LayoutUtility {
 public:
  static float GetPreferredSize(const RectTransform* rect, int axis);
  static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
  static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
  static float GetMinSize(const RectTransform* rect, int axis);
};

class LayoutRebuilder {
 public:
  // Fits and arranges the layout components at and below the rect now.
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // The layout pass runs every frame; nothing to mark.
  static void MarkLayoutForRebuild(RectTransform*) {}
};

// Screen and rect conversions under the screen mapping above.
class RectTransformUtility {
 public:
  // The point in `rect`'s own space under a screen point; false when the
  // screen point does not reach the rect's plane. `cam` is used for
  // world-space canvases only (null: the main camera).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screen,
                                                 const Camera* cam, Vector2& local);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screen,
                                           const Camera* cam = nullptr);
  // Screen position of a world point: UI space under a screen-space canvas is screen pixels.
  static Vector2 WorldToScreenPoint(const Camera* cam, const Vector3& world);
};

// Registers the UI types with the component registry (done once at start-up; idempotent).
void RegisterUiComponents();

}  // namespace engine
