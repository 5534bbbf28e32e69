#pragma once
// The walk that turns a text layout's glyph quads into the quads an emoji
// text draws. The layout gives four vertices per UTF-16 unit, in text
// order (upper left, upper right, lower right, lower left). Each known
// emoji name becomes one square quad on its opening bracket's height, with
// its atlas cell in uv1; the characters after it on its line close up to
// its right edge; and a name that the layout wrapped leaves the width of its
// wrapped part to the start of the next line. Every line starts with the
// carry its predecessor left (zero unless a name wrapped) and every emoji
// adds its saving to the rest of its own line.
//
// EmojiText walks its layout with it at every mesh build; it holds no more
// than the last walk's output.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/math.h"
#include "ui/richtext/emoji_config_utils.h"

namespace ui {

class EmojiLineWalker {
 public:
  // A known name of the text: its first UTF-16 unit, its atlas cell, and in
  // cell.len the units it takes (brackets included).
  struct Name {
    std::int32_t unit = 0;
    EmojiInfo cell;
  };
  // A quad to draw. Character quads keep the layout's corner order; an
  // emoji quad runs lower left, lower right, upper right, upper left, with
  // its bracket's texture corners in uv0 and its cell's in uv1.
  struct Quad {
    engine::Vector3 corners[4];
    engine::Vector2 uv0[4];
    engine::Vector2 uv1[4];
    bool emoji = false;
    std::int32_t unit = 0;  // the first unit it draws
  };

  // Walks the layout's vertices (a multiple of four) with the known names,
  // in text order and not overlapping; refills quads() and quadOfUnit().
  void Walk(std::span<const engine::Vector3> vertices, std::span<const Name> names);

  const std::vector<Quad>& quads() const { return quads_; }
  // Per unit, the index of the quad that draws it (-1: none).
  const std::vector<std::int32_t>& quadOfUnit() const { return quadOfUnit_; }

  // Whether the quad whose first vertex is `first` lies below a line whose
  // bottom is `bottom` (its middle does): the quad then belongs to a later
  // line.
  static bool Below(std::span<const engine::Vector3> vertices, std::size_t first, float bottom);

 private:
  void CharacterStep(std::span<const engine::Vector3> v, std::size_t i);
  // Returns the first vertex after the name.
  std::size_t EmojiStep(std::span<const engine::Vector3> v, std::size_t i, const EmojiInfo& cell);

  std::vector<Quad> quads_;
  std::vector<std::int32_t> quadOfUnit_;
  float lineBottom_ = 0.0f;
  float lineShift_ = 0.0f;
  float carry_ = 0.0f;
};

}  // namespace ui
