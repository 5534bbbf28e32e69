#include "ui/richtext/emoji_line_walker.h"

namespace ui {

namespace {

// The texture corners of a glyph quad, in the layout's corner order.
constexpr engine::Vector2 kGlyphUv[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

}  // namespace

bool EmojiLineWalker::Below(std::span<const engine::Vector3> v, std::size_t first, float bottom) {
  // The quad's middle, not its top: this engine's line boxes abut, so the
  // top of the next line's quads is this line's bottom itself, and a gap
  // between the lines is not needed to tell them apart.
  return (v[first].y + v[first + 3].y) * 0.5f < bottom;
}

void EmojiLineWalker::Walk(std::span<const engine::Vector3> v, std::span<const Name> names) {
  quads_.clear();
  quadOfUnit_.assign(v.size() / 4, -1);
  if (v.size() < 4) return;
  lineBottom_ = v[3].y;  // the bottom of the first character
  lineShift_ = 0.0f;
  carry_ = 0.0f;
  std::size_t next = 0;
  for (std::size_t i = 0; i + 3 < v.size();) {
    if (next < names.size() && static_cast<std::size_t>(names[next].unit) * 4 == i) {
      i = EmojiStep(v, i, names[next++].cell);
      continue;
    }
    CharacterStep(v, i);
    i += 4;
  }
}

void EmojiLineWalker::CharacterStep(std::span<const engine::Vector3> v, std::size_t i) {
  if (Below(v, i, lineBottom_)) {
    lineBottom_ = v[i + 3].y;
    lineShift_ = carry_;
    carry_ = 0.0f;
  }
  Quad q;
  for (int k = 0; k < 4; ++k) {
    q.corners[k] = v[i + static_cast<std::size_t>(k)] - engine::Vector3(lineShift_, 0.0f, 0.0f);
    q.uv0[k] = kGlyphUv[k];
    q.uv1[k] = engine::Vector2(0.0f);
  }
  q.unit = static_cast<std::int32_t>(i / 4);
  quadOfUnit_[i / 4] = static_cast<std::int32_t>(quads_.size());
  quads_.push_back(q);
}

std::size_t EmojiLineWalker::EmojiStep(std::span<const engine::Vector3> v, std::size_t i, const EmojiInfo& cell) {
  const auto x = [&](std::size_t j) { return v[j].x; };
  // Lower left, lower right, upper right, upper left of the bracket's quad,
  // made square on its height.
  Quad q;
  q.emoji = true;
  q.corners[0] = v[i + 3];
  q.corners[1] = v[i + 2];
  q.corners[2] = v[i + 1];
  q.corners[3] = v[i];
  const float right = q.corners[3].x + (q.corners[2].y - q.corners[1].y);
  q.corners[1].x = q.corners[2].x = right;
  for (int k = 0; k < 4; ++k) q.uv0[k] = kGlyphUv[3 - k];

  float shift = lineShift_, carryAfter = carry_;
  if (Below(v, i, lineBottom_)) {
    lineBottom_ = v[i + 3].y;
    shift = carry_;
    carryAfter = 0.0f;
  }
  // The rest of the line closes up to the emoji's right edge: the distance
  // from it to the right edge of the last name character left on its line.
  // Name characters that the layout wrapped are skipped over.
  std::size_t wrapped = 0;
  bool stopped = false;
  for (std::int32_t j = cell.len - 1; j >= 1; --j) {
    const std::size_t f = i + 4 * static_cast<std::size_t>(j);
    if (f + 3 >= v.size()) continue;
    if (Below(v, f, v[i + 3].y)) {
      wrapped = f;
      continue;
    }
    lineShift_ = shift + (x(f + 1) - right);
    stopped = true;
    break;
  }
  if (!stopped) lineShift_ = shift;
  const std::size_t after = i + 4 * static_cast<std::size_t>(cell.len);
  // The wrapped part of the name leaves its width to the next line.
  if (wrapped && after < v.size()) carryAfter = x(after) - x(wrapped);

  for (engine::Vector3& c : q.corners) c.x -= shift;
  const float inset = cell.size * 0.03125f * 0.5f;
  q.uv1[0] = {cell.x + inset, cell.y + inset};
  q.uv1[1] = {cell.x + cell.size - inset, cell.y + inset};
  q.uv1[2] = {cell.x + cell.size - inset, cell.y + cell.size - inset};
  q.uv1[3] = {cell.x + inset, cell.y + cell.size - inset};
  q.unit = static_cast<std::int32_t>(i / 4);
  const auto index = static_cast<std::int32_t>(quads_.size());
  for (std::size_t u = i / 4; u < after / 4 && u < quadOfUnit_.size(); ++u) quadOfUnit_[u] = index;
  quads_.push_back(q);
  carry_ = carryAfter;
  return after;
}

}  // namespace ui
