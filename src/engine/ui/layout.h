#pragma once
// UI layout: layout elements and groups, the content size fitter and the
// layout sizes of a rect.
#include <cstdint>
#include <vector>

#include "engine/ui/graphics.h"

namespace engine {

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
  // Summed wide: two sides that each fit an int may not fit one together.
  std::int64_t horizontal() const { return std::int64_t{left} + right; }
  std::int64_t vertical() const { return std::int64_t{top} + bottom; }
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

 private:
  detail::ListSlot liveSlot_;  // its place in the layout pass's list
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

 private:
  detail::ListSlot liveSlot_;  // its place in the layout pass's list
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

}  // namespace engine
