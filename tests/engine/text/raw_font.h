#pragma once
// The default font file as HarfBuzz alone reads it, for text tests whose
// expected numbers must come from the font and not from the layout under
// test: shaped advances and the line pitch of the font's own extents.
#include <hb.h>

#include <string>
#include <vector>

#include "engine/text/font_library.h"

namespace enginetest {

// The default font file as HarfBuzz alone reads it.
class RawFont {
 public:
  RawFont() {
    hb_blob_t* blob = hb_blob_create_from_file(engine::FontLibrary::DefaultFontPath().c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    upem_ = static_cast<float>(hb_face_get_upem(face));
    font_ = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    buffer_ = hb_buffer_create();
  }
  ~RawFont() {
    hb_buffer_destroy(buffer_);
    hb_font_destroy(font_);
  }
  // Baseline to baseline of single-spaced lines at `size`.
  float Pitch(float size) const {
    hb_font_extents_t e{};
    hb_font_get_h_extents(font_, &e);
    return static_cast<float>(e.ascender - e.descender + e.line_gap) * size / upem_;
  }
  float Ascent(float size) const {
    hb_font_extents_t e{};
    hb_font_get_h_extents(font_, &e);
    return static_cast<float>(e.ascender) * size / upem_;
  }
  // The pen's x before the character at byte `at` of the shaped string
  // (the advances of the glyphs before it, in the whole string's shaping).
  float PenAt(const std::string& utf8, std::size_t at, float size) {
    Shape(utf8);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
    float sum = 0.0f;
    for (unsigned int i = 0; i < n; ++i)
      if (info[i].cluster < at) sum += static_cast<float>(pos[i].x_advance);
    return sum * size / upem_;
  }
  // The summed advances of the shaped string at `size`.
  float Advance(const std::string& utf8, float size) {
    Shape(utf8);
    unsigned int n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
    float sum = 0.0f;
    for (unsigned int i = 0; i < n; ++i) sum += static_cast<float>(pos[i].x_advance);
    return sum * size / upem_;
  }

  // One glyph of a shaping: its cluster is the byte offset in the string.
  struct Glyph {
    unsigned int glyph, cluster;
    float advance, xOffset, yOffset;  // font units
  };
  std::vector<Glyph> Glyphs(const std::string& utf8) {
    Shape(utf8);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
    std::vector<Glyph> out;
    for (unsigned int i = 0; i < n; ++i)
      out.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance),
                     static_cast<float>(pos[i].x_offset), static_cast<float>(pos[i].y_offset)});
    return out;
  }
  float UnitsPerEm() const { return upem_; }

 private:
  void Shape(const std::string& utf8) {
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(font_, buffer_, nullptr, 0);
  }
  hb_font_t* font_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
  float upem_ = 1.0f;
};

}  // namespace enginetest
