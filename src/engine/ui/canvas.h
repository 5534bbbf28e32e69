#pragma once
// The UI model's roots: canvases, their scalers and raycasters, the event
// system, canvas groups, sorting layers and the screen conversions of rects.
// The render phase draws them from their graphics' meshes
// (engine/render/ui_renderer.h).
//
// Screen mapping: a root overlay canvas covers the screen: its rect
// transform is placed at the screen centre with the canvas scale, so world
// positions under it are screen pixels ((0,0) lower left). A root canvas in
// camera mode with a camera is placed in front of that camera at
// planeDistance, filling its view, so that the camera's WorldToScreenPoint
// of a UI position gives its screen pixel (a camera that hangs below the
// canvas is carried by it: the canvas keeps its place and takes the scale);
// without a camera it is placed as an overlay. World-space canvases stay where they are and are hit
// through their event camera (worldCamera, else the main camera).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/drawn.h"
#include "engine/core/slot_list.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/input/pointer.h"
#include "engine/objects/transform.h"

namespace engine {

class Camera;
class Canvas;

namespace detail {
// Counts every change of the live canvases, graphics, canvas groups and
// masks (one enabled, disabled or gone); the UI renderer compares it to know
// whether the set it draws from may have changed.
inline std::uint64_t uiLiveEpoch = 0;
// Counts the points after which a graphic's mesh checked before may no
// longer hold: a mesh built (its build may change others), and code of the
// game's own run amid the frame's drawing (before and after it). It is odd
// only while the frame's drawing runs, the one time nothing but those
// points changes graphics: a graphic whose mesh was checked then at the
// count as it is now, with no transform or component changed since, holds
// its mesh (Graphic::meshHolds).
inline std::uint64_t uiMeshChecks = 0;
inline void OpenMeshChecks() noexcept { uiMeshChecks = (uiMeshChecks + 2) | 1; }
inline void BreakMeshChecks() noexcept { uiMeshChecks += 2; }
inline void CloseMeshChecks() noexcept { uiMeshChecks = (uiMeshChecks + 2) & ~std::uint64_t{1}; }
}  // namespace detail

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
  // The path ToJson gives, into `out` (its room kept); false where ToJson gives null.
  bool PathInto(const Component* owner, std::string& out) const;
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
// The same path into `out`; false (out unspecified) when there is none.
bool RelativePathInto(const GameObject* owner, const GameObject* target, std::string& out);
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
bool UiRef<T>::PathInto(const Component* owner, std::string& out) const {
  if (path_) {
    out = *path_;
    return true;
  }
  T* t = ref_.get();
  if (!t || !owner) return false;
  return detail::RelativePathInto(owner->gameObject(), t->gameObject(), out);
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
  // Rebuilds the meshes of the dirty graphics under every live canvas (the
  // frame's render phase does, before it draws; engine/ui/graphics.cpp).
  // After a pass in which nothing changed, the next looks at no graphic
  // while nothing a mesh is made from has been written since.
  static void RebuildMeshes();
  // The canvas on the object or on its nearest ancestor that has one,
  // enabled or not (found through the canvas list while there are few,
  // else through each object's components).
  static Canvas* NearestTo(const GameObject* go);

 private:
  friend struct UiAccess;
  UiRef<Camera> camera_;
  float scale_ = 1.0f;
  // What the last root placement wrote, and the placement serial it left.
  struct Placement {
    Vector2 size{0.0f};
    Vector3 scale{1.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 position{0.0f};
    bool carried = false;  // a camera below the canvas: the scale only
    friend bool operator==(const Placement&, const Placement&) = default;
  };
  std::optional<Placement> placed_;
  std::uint64_t placedAt_ = 0;
  // The root canvas as last found, and the hierarchy's, the components' and
  // the live UI's counts it was found at.
  mutable Canvas* root_ = nullptr;
  mutable std::uint64_t rootSeen_[3] = {~std::uint64_t{0}, 0, 0};
  // Its places in the lists of live canvases and of every canvas.
  detail::ListSlot liveSlot_, allSlot_;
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
  Drawn<float> referencePixelsPerUnit = 100.0f;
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
  // Moves the selection: the old object's deselect handlers run, then the
  // new one's select handlers; selecting the selected object does nothing.
  void SetSelectedGameObject(GameObject* go);
  // Movement in pixels beyond which a press becomes a drag (and no click).
  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;

  // Whether the UI takes no pointer events: event systems exist, but none
  // is enabled on an active object (a script switched the UI's off). With no
  // event system at all the pointers still reach the UI.
  static bool AllSwitchedOff();

  EventSystem();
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

  void OnEnable() override;
  void OnDisable() override;
  ~CanvasGroup() override;
  // Enabled groups on active objects, in the order they were enabled.
  static const std::vector<CanvasGroup*>& liveGroups();

 private:
  detail::ListSlot liveSlot_;
};

// Screen and rect conversions under the screen mapping above.
class RectTransformUtility {
 public:
  // The point in `rect`'s own space under a screen point; false when the
  // screen point does not reach the rect's plane. `cam` is used for
  // world-space canvases only (null: the main camera).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screen,
                                                 const Camera* cam, Vector2& local);
  // The world point on `rect`'s plane under a screen point (same cameras
  // as above); false when the screen point does not reach the plane.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screen,
                                                 const Camera* cam, Vector3& world);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screen,
                                           const Camera* cam = nullptr);
  // Screen position of a world point: UI space under a screen-space canvas is screen pixels.
  static Vector2 WorldToScreenPoint(const Camera* cam, const Vector3& world);
  // Where the player sees the centre of a widget: its rect's centre (its
  // position when it has no rect), through its root canvas's camera.
  static Vector2 ScreenCentreOf(const GameObject* go);
};

}  // namespace engine
