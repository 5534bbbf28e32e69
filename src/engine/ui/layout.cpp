// The layout pass: content size fitters (deepest first, so that a container
// sees its children's fitted sizes) and then layout groups (outermost
// first, so that a group placed by its parent arranges within its new size).
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/live_list.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

// A function-local static is built at first use, so a group enabled during static initialisation
// of another file still finds the list ready.
detail::LiveList<LayoutGroup>& Groups() {
  static detail::LiveList<LayoutGroup> l;
  return l;
}
detail::LiveList<ContentSizeFitter>& Fitters() {
  static detail::LiveList<ContentSizeFitter> l;
  return l;
}

int Depth(const Component& c) {
  // Counts the component's own transform too, so a root has depth 1.
  int d = 0;
  for (const Transform* t = c.transform(); t; t = t->parent()) ++d;
  return d;
}

// Reused between frames so that the pass allocates nothing once warm.
struct Item {
  int depth;
  int index;  // keeps the order of equal depths fixed
  // Holds a fitter in the first half of a pass and a group in the second; RunPass casts it back,
  // so the two kinds must never be in the list together.
  Behaviour* b;
};
std::vector<Item>& Scratch() {
  static std::vector<Item> v;
  return v;
}
void SortItems(std::vector<Item>& v) {
  // std::sort, not stable_sort: the latter may allocate a buffer.
  std::sort(v.begin(), v.end(), [](const Item& a, const Item& b) {
    // The index makes every key unique, which gives std::sort one possible result and the same
    // order each frame for an unchanged list.
    return a.depth != b.depth ? a.depth < b.depth : a.index < b.index;
  });
}

// A null `under` takes in every enabled fitter and group. The list is shared, so nothing called
// from Fit or Arrange may start another pass: it would clear the vector being walked.
void RunPass(const RectTransform* under) {
  auto& order = Scratch();
  order.clear();
  auto inScope = [under](const Component& c) { return !under || c.transform()->IsChildOf(under); };
  int index = 0;
  Fitters().ForEach([&](ContentSizeFitter& f) {
    // The negated depth turns the ascending sort into deepest first: fitters at depths 2 and 4 get
    // the keys -2 and -4, and -4 is run first.
    if (inScope(f)) order.push_back({-Depth(f), index++, &f});
  });
  SortItems(order);
  for (const Item& it : order) static_cast<ContentSizeFitter*>(it.b)->Fit();
  order.clear();
  Groups().ForEach([&](LayoutGroup& g) {
    if (inScope(g)) order.push_back({Depth(g), index++, &g});
  });
  SortItems(order);
  for (const Item& it : order) static_cast<LayoutGroup*>(it.b)->Arrange();
  // Empties the list but keeps its capacity, and leaves no component pointers behind between
  // passes.
  order.clear();
}

void EnsureHook() {
  // The first group or fitter to be enabled installs the hook, and the flag keeps later ones from
  // adding a second pass per frame.
  static bool installed = false;
  if (installed) return;
  installed = true;
  Scratch().reserve(64);
  Engine::Get().AddFrameHook(FramePhase::AfterLateUpdate, [] { RunPass(nullptr); });
}

const LayoutElement* ElementOf(const RectTransform* rt) {
  // A disabled element counts as none, so its sizes have no effect.
  const auto* e = rt->gameObject()->GetComponent<LayoutElement>();
  return e && e->isActiveAndEnabled() ? e : nullptr;
}

// Where along the free space an alignment puts the content (0 start, 1 end).
float AlignFraction(TextAnchor a, int axis) {
  // Relies on the enumerators running row by row, three to a row, from the upper left. The value 5
  // gives 5 % 3 = 2, so 1.0 across, and 5 / 3 = 1, so 0.5 down.
  const int i = static_cast<int>(a);
  if (axis == 0) return static_cast<float>(i % 3) * 0.5f;
  return static_cast<float>(i / 3) * 0.5f;  // from the top
}

// The size a group gives a child along an axis.
float ChildSize(const RectTransform* c, int axis, bool control) {
  // A controlled child is measured by its content; any other keeps the size its rect has now.
  return control ? LayoutUtility::GetPreferredSize(c, axis) : c->rect().size()[axis];
}

}  // namespace

// ---- sizes -------------------------------------------------------------------

float LayoutUtility::GetPreferredSize(const RectTransform* rt, int axis) {
  if (!rt) return 0.0f;
  if (const LayoutElement* e = ElementOf(rt)) {
    const float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
    // A preferred size of zero or more decides alone, before any content is measured; a negative
    // one means that none is set.
    if (v >= 0.0f) return v;
  }
  float best = 0.0f;
  const GameObject* go = rt->gameObject();
  // This recurses through nested groups: PreferredSize asks ChildSize, which comes back here for
  // controlled children.
  if (const auto* g = go->GetComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) best = std::max(best, g->PreferredSize(axis));
  if (const auto* t = go->GetComponent<Text>(); t && t->isActiveAndEnabled())
    best = std::max(best, axis == 0 ? t->preferredWidth() : t->preferredHeight());
  if (const auto* img = go->GetComponent<Image>(); img && img->isActiveAndEnabled() && img->overrideSprite()) {
    // The sprite's rect holds its width in z and its height in w.
    const auto s = img->overrideSprite();
    best = std::max(best, axis == 0 ? s->rect.value().z : s->rect.value().w);
  }
  // Reached only with no preferred size set; the minimum is then a floor under the measured
  // content.
  if (const LayoutElement* e = ElementOf(rt)) best = std::max(best, axis == 0 ? e->minWidth : e->minHeight);
  return best;
}

float LayoutUtility::GetMinSize(const RectTransform* rt, int axis) {
  if (!rt) return 0.0f;
  // Only a LayoutElement gives a minimum; texts, images and nested groups add nothing, so without
  // an element the result is 0.
  if (const LayoutElement* e = ElementOf(rt)) return std::max(0.0f, axis == 0 ? e->minWidth : e->minHeight);
  return 0.0f;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  // Runs at once instead of waiting for the end of LateUpdate, and takes only fitters and groups
  // that IsChildOf places under rect.
  if (rect) RunPass(rect);
}

// ---- groups ------------------------------------------------------------------

void LayoutGroup::OnEnable() {
  Groups().Add(this, liveSlot_);
  EnsureHook();
}
void LayoutGroup::OnDisable() { Groups().Remove(this, liveSlot_); }
// The list holds bare pointers, so the destructor takes the group out as well, in case it goes
// without a call to OnDisable.
LayoutGroup::~LayoutGroup() { Groups().Remove(this, liveSlot_); }

namespace {
// Calls fn for each child that a group places, in sibling order.
template <class Fn>
void ForEachChild(const Transform* t, Fn&& fn) {
  // Measuring and placing both come through here, so they agree on which children count: active
  // ones with a RectTransform and no enabled element that says ignoreLayout.
  for (int i = 0; i < t->childCount(); ++i) {
    GameObject* c = t->GetChild(i)->gameObject();
    if (!c->activeSelf() || !c->rectTransform()) continue;
    if (const auto* e = c->GetComponent<LayoutElement>(); e && e->isActiveAndEnabled() && e->ignoreLayout) continue;
    fn(c->rectTransform());
  }
}
}  // namespace

void LayoutGroup::Children(std::vector<RectTransform*>& out) const {
  out.clear();
  ForEachChild(transform(), [&](RectTransform* c) { out.push_back(c); });
}

namespace {
// One buffer serves the Arrange of every group. That works because measuring a nested group walks
// its children by ForEachChild and never fills this list, which the outer Arrange is still
// reading.
std::vector<RectTransform*>& Kids() {
  static std::vector<RectTransform*> v;
  return v;
}
}  // namespace

float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const {
  // The axis the children are lined up on: 1 (down) for a vertical group, 0 (across) for any
  // other.
  const int along = dynamic_cast<const VerticalLayoutGroup*>(this) ? 1 : 0;
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  float total = 0.0f;
  int n = 0;
  ForEachChild(transform(), [&](const RectTransform* c) {
    const float s = ChildSize(c, axis, control);
    // Sizes add up along the group's axis, and across it the largest child counts. Children of 40,
    // 60 and 50 with spacing 10 and 5 of padding on both sides need 150 + 20 + 10 = 180 along.
    total = axis == along ? total + s : std::max(total, s);
    ++n;
  });
  if (axis == along && n > 1) total += spacing * static_cast<float>(n - 1);
  return total + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
}

void HorizontalOrVerticalLayoutGroup::Arrange() {
  RectTransform* self = gameObject()->rectTransform();
  if (!self) return;
  auto& kids = Kids();
  Children(kids);
  // Also guards the arithmetic below, where size() - 1 would wrap around for an empty list and the
  // free room would be divided by zero.
  if (kids.empty()) return;
  // Reverses the placing only; PreferredSize needs no such step, since a sum and a maximum don't
  // depend on order.
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  const int along = dynamic_cast<const VerticalLayoutGroup*>(this) ? 1 : 0;
  const int across = 1 - along;
  const Rect r = self->rect();
  const float space[2] = {r.width - static_cast<float>(padding.horizontal()),
                          r.height - static_cast<float>(padding.vertical())};
  const bool control[2] = {childControlWidth, childControlHeight};
  const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
  // Sizes along the axis; extra room goes to the children when they are
  // controlled and expanded, else the block moves by the alignment.
  float total = spacing * static_cast<float>(kids.size() - 1);
  for (const RectTransform* c : kids) total += ChildSize(c, along, control[along]);
  // Negative when the children need more than there is. Then neither grow nor gap applies and the
  // row starts at the padding, running over the far edge with no child shrunk.
  const float free = space[along] - total;
  // With 320 of room, three children of 50 and spacing 10, total is 170 and free is 150.
  // Controlled and expanded children each grow by 50; uncontrolled ones keep their size and stand
  // 75 further apart.
  const float grow = control[along] && expand[along] && free > 0.0f ? free / static_cast<float>(kids.size()) : 0.0f;
  const float gap = !control[along] && expand[along] && free > 0.0f && kids.size() > 1
                        ? free / static_cast<float>(kids.size() - 1)
                        : 0.0f;
  // Growth or gaps use up the free room, so alignment matters only without them. A single
  // uncontrolled child has no gap to widen and is therefore moved by the alignment even when
  // expand is on.
  float pos = (grow > 0.0f || gap > 0.0f) ? 0.0f : std::max(0.0f, free) * AlignFraction(childAlignment, along);
  pos += static_cast<float>(along == 0 ? padding.left : padding.top);
  for (RectTransform* c : kids) {
    const float s = ChildSize(c, along, control[along]) + grow;
    c->SetInsetAndSizeFromParentEdge(along == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, s);
    pos += s + spacing + gap;
    // Across the axis each child is sized by itself: expand fills the whole room, but only for a
    // controlled child. One larger than the room gets offset 0 and starts at the padding.
    float cs = control[across] && expand[across] ? space[across] : ChildSize(c, across, control[across]);
    const float off = std::max(0.0f, space[across] - cs) * AlignFraction(childAlignment, across);
    const float inset = off + static_cast<float>(across == 0 ? padding.left : padding.top);
    c->SetInsetAndSizeFromParentEdge(across == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, inset, cs);
  }
}

namespace {

// How many cells of `cell` plus `spacing` fit along `room`: at least 1 (also
// for no number), and as many as an int holds when a cell takes no room.
int CellsAlong(float room, float cell, float spacing) {
  // n cells take n * cell + (n - 1) * spacing, so one more spacing in the room makes the division
  // come out even: room 320 with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps
  // a rounding error from losing the last cell.
  const float fit = std::floor((room + spacing + 0.001f) / (cell + spacing));
  // Written as a negation so that NaN, for which every comparison is false, also ends up as 1.
  if (!(fit >= 1.0f)) return 1;
  return SaturatedInt(fit);
}

}  // namespace

void GridLayoutGroup::Grid(int n, int& cols, int& rows) const {
  const RectTransform* self = gameObject()->rectTransform();
  const float width = self ? self->rect().width - static_cast<float>(padding.horizontal()) : 0.0f;
  const float height = self ? self->rect().height - static_cast<float>(padding.vertical()) : 0.0f;
  // Grid divides by this, so a constraint of zero or less counts as 1.
  const int count = std::max(1, constraintCount);
  // Lines of `per` cells for n children, n at least 1 (no sum past an int).
  auto lines = [n](int per) { return n > 0 ? (n - 1) / per + 1 : 0; };
  if (constraint == Constraint::FixedColumnCount) {
    cols = count;
    rows = lines(cols);
  } else if (constraint == Constraint::FixedRowCount) {
    rows = count;
    cols = lines(rows);
  } else if (startAxis == Axis::Horizontal) {
    cols = CellsAlong(width, cellSize.x, spacing.x);
    rows = lines(cols);
  } else {
    rows = CellsAlong(height, cellSize.y, spacing.y);
    cols = lines(rows);
  }
  // With no children lines() gives 0; both counts stay at least 1 for callers that divide by them.
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
}

float GridLayoutGroup::PreferredSize(int axis) const {
  int n = 0;
  ForEachChild(transform(), [&](const RectTransform*) { ++n; });
  if (n == 0) return static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  int cols = 1, rows = 1;
  // Without a fixed count the cells are counted from the rect's present size, so the preferred
  // size follows the current width or height.
  Grid(n, cols, rows);
  // Whole lines count even when not filled: a fixed count of 5 columns asks for 5 cells of width
  // for 2 children.
  const int cells = axis == 0 ? cols : rows;
  return static_cast<float>(cells) * cellSize[axis] + static_cast<float>(cells - 1) * spacing[axis] +
         static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
}

void GridLayoutGroup::Arrange() {
  RectTransform* self = gameObject()->rectTransform();
  if (!self) return;
  auto& kids = Kids();
  Children(kids);
  const int n = static_cast<int>(kids.size());
  if (n == 0) return;
  int cols = 1, rows = 1;
  Grid(n, cols, rows);
  const Rect r = self->rect();
  const float blockW = static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x;
  const float blockH = static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
  // The full block of cols by rows is aligned, not just the cells in use. A block larger than the
  // room starts at the padding.
  const float offX = std::max(0.0f, r.width - static_cast<float>(padding.horizontal()) - blockW) * AlignFraction(childAlignment, 0);
  const float offY = std::max(0.0f, r.height - static_cast<float>(padding.vertical()) - blockH) * AlignFraction(childAlignment, 1);
  const bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  const bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
  for (int i = 0; i < n; ++i) {
    // Filling by rows with 3 columns, child 4 gets column 1 and row 1; filling by columns with 2
    // rows, it gets column 2 and row 0.
    int col = startAxis == Axis::Horizontal ? i % cols : i / rows;
    int row = startAxis == Axis::Horizontal ? i / cols : i % rows;
    // A start corner on the right or at the bottom mirrors the cell index only, so positions are
    // still measured from the left and top edges: column 0 of 3 becomes column 2.
    if (fromRight) col = cols - 1 - col;
    if (fromBottom) row = rows - 1 - row;
    const float x = static_cast<float>(padding.left) + offX + static_cast<float>(col) * (cellSize.x + spacing.x);
    const float y = static_cast<float>(padding.top) + offY + static_cast<float>(row) * (cellSize.y + spacing.y);
    // Each child gets exactly the cell size on both axes; its own preferred or minimum size plays
    // no part.
    kids[static_cast<std::size_t>(i)]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, cellSize.x);
    kids[static_cast<std::size_t>(i)]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, y, cellSize.y);
  }
}

// ---- fitter ------------------------------------------------------------------

void ContentSizeFitter::Fit() {
  RectTransform* rt = gameObject()->rectTransform();
  if (!rt) return;
  const FitMode modes[2] = {horizontalFit, verticalFit};
  // Width comes first, so a height that depends on the width is measured with the new one.
  for (int axis = 0; axis < 2; ++axis) {
    // An unconstrained axis keeps the size it has.
    if (modes[axis] == FitMode::Unconstrained) continue;
    const float size = modes[axis] == FitMode::PreferredSize ? LayoutUtility::GetPreferredSize(rt, axis)
                                                             : LayoutUtility::GetMinSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
  }
}

void ContentSizeFitter::OnEnable() {
  Fitters().Add(this, liveSlot_);
  // Fitters share the one hook with the groups, so either kind alone is enough to get the pass
  // running.
  EnsureHook();
}
void ContentSizeFitter::OnDisable() { Fitters().Remove(this, liveSlot_); }
ContentSizeFitter::~ContentSizeFitter() { Fitters().Remove(this, liveSlot_); }

}  // namespace engine
