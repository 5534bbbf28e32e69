#pragma once
// Puts a pop-up panel (a tip beside an icon) next to a target UI object:
// to its right, else its left, else above, else below, taking the first side
// on which the panel lies inside the screen along the axis leading away from
// the target, then shifting it along the other axis into the screen. No side
// fits: the panel stays. The screen is the full screen in the canvas's
// reference units, centred on the canvas root's origin, no insets.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace ui {

enum class UIAnchorType : std::int32_t {
  Bottom = 0,
  BottomLeft = 1,
  BottomRight = 2,
  Left = 3,
  Right = 4,
  Top = 5,
  TopLeft = 6,
  TopRight = 7,
};

class UIScreenAdapter : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIScreenAdapter";
  using VecAdapter = std::function<bool(const engine::Vector2&)>;
  struct AnchorData {
    AnchorData(UIAnchorType cur, std::vector<UIAnchorType> refer, VecAdapter test)
        : curType(cur), referArray(std::move(refer)), adapter(std::move(test)) {}
    UIAnchorType curType;
    std::vector<UIAnchorType> referArray;
    VecAdapter adapter;
  };

  // Moves this panel beside the target; an absent target, or no canvas
  // scaler above the panel, raises an error to the caller.
  void AdaptScreen(engine::GameObject* target);

  // The screen in the root's units (computed on first use, and again after
  // the screen changes size or orientation).
  engine::Rect ScreenRect();
  engine::Transform* root() const { return root_.get(); }

  // The vector from the named point of a box to its centre.
  static engine::Vector2 GetAnchorToCenter(const engine::Bounds& box, UIAnchorType type);
  // The correction that brings a box inside the (origin-centred) screen.
  static engine::Vector2 GetClampOffset(const engine::Rect& screen, const engine::Bounds& box);
  // The box around the rectangles of an object and its descendants, in the
  // space of `relativeTo`.
  static engine::Bounds RelativeBounds(const engine::Transform* relativeTo, const engine::Transform* child);

  UIScreenAdapter() = default;
  ~UIScreenAdapter() override;

 private:
  bool IsHorizontalFit(const engine::Vector2& d) const { return d.x == 0.0f; }
  bool IsVerticalFit(const engine::Vector2& d) const { return d.y == 0.0f; }
  const std::vector<std::shared_ptr<AnchorData>>& AnchorList();
  void AdaptTo(const engine::Transform* target, const engine::Rect& screen);

  engine::Ref<engine::Transform> root_;
  engine::Rect screenRect_{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<std::shared_ptr<AnchorData>> anchorList_;
  int screenListener_ = 0;
};

}  // namespace ui
