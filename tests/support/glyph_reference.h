#pragma once
// Texts' pictures as FreeType alone draws them, for pixel tests of the text
// path: FT_Load_Char/FT_Render_Glyph bitmaps of a font file on a face of
// the test's own, placed at given pens and composed white over black as a
// texture sampled at the nearest texel places them (the client's screen
// texts are drawn so), compared pixel by pixel with what was read back.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "engine/text/text_layout.h"
#include "engine/text/utf16.h"
#include "engine/ui/ui.h"

namespace test_support {

// FreeType on the text's font file, as the test's own reference: each
// character's bitmap at a pixel size, unhinted (the client lays glyphs out
// by their linear advances), rows top-down.
class RawGlyphs {
 public:
  struct Bitmap {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<std::uint8_t> rows;
  };
  explicit RawGlyphs(const std::string& path) {
    ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path.c_str(), 0, &face_) == 0;
  }
  ~RawGlyphs() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  bool ok() const { return ok_; }
  const Bitmap& Of(char32_t cp, int px) {
    auto [it, fresh] = cache_.try_emplace({cp, px});
    if (!fresh) return it->second;
    Bitmap& b = it->second;
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px)) != 0) return b;
    if (FT_Load_Char(face_, cp, FT_LOAD_NO_HINTING) != 0) return b;
    if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) return b;
    const FT_Bitmap& bm = face_->glyph->bitmap;
    b.width = static_cast<int>(bm.width);
    b.height = static_cast<int>(bm.rows);
    b.left = face_->glyph->bitmap_left;
    b.top = face_->glyph->bitmap_top;
    for (int y = 0; y < b.height; ++y)
      b.rows.insert(b.rows.end(), bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                    bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch + b.width);
    return b;
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
  std::map<std::pair<char32_t, int>, Bitmap> cache_;
};

// A character's bitmap to be drawn with its pen at `pen` (target pixels, y up).
struct Placed {
  char32_t cp = 0;
  int px = 0;
  engine::Vector2 pen{0.0f};
};

// The picture the placed glyphs make, white over black, as a texture of
// their bitmaps sampled at the nearest texel makes it: pixel (x, y) takes
// the texel under its centre. A pen a hair from a texel's edge may land
// either side on the device, so the picture is made four times, the pens
// moved a hundredth of a pixel each way, and a pixel may lie between the
// lowest and the highest it took.
class Reference {
 public:
  Reference(int width, int height) : w_(width), h_(height), lo_(Size(), 1.0f), hi_(Size(), 0.0f) {}

  void Compose(RawGlyphs& raw, const std::vector<Placed>& glyphs) {
    constexpr float kHair = 0.01f;
    for (const engine::Vector2 jitter : {engine::Vector2(-kHair, -kHair), engine::Vector2(-kHair, kHair),
                                         engine::Vector2(kHair, -kHair), engine::Vector2(kHair, kHair)}) {
      std::vector<float> value(Size(), 0.0f);
      for (const Placed& p : glyphs) {
        const RawGlyphs::Bitmap& b = raw.Of(p.cp, p.px);
        const float left = p.pen.x + jitter.x + static_cast<float>(b.left);
        const float top = p.pen.y + jitter.y + static_cast<float>(b.top);
        const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
        const int x1 = std::min(w_, static_cast<int>(std::ceil(left)) + b.width + 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(top)) - b.height - 1);
        const int y1 = std::min(h_, static_cast<int>(std::ceil(top)) + 1);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            const int col = static_cast<int>(std::floor(static_cast<float>(x) + 0.5f - left));
            const int row = static_cast<int>(std::floor(top - (static_cast<float>(y) + 0.5f)));
            if (col < 0 || col >= b.width || row < 0 || row >= b.height) continue;
            const float a = b.rows[static_cast<std::size_t>(row * b.width + col)] / 255.0f;
            float& d = value[At(x, y)];
            d = a + d * (1.0f - a);
          }
      }
      for (std::size_t i = 0; i < value.size(); ++i) {
        lo_[i] = std::min(lo_[i], value[i]);
        hi_[i] = std::max(hi_[i], value[i]);
      }
    }
    for (std::size_t i = 0; i < lo_.size(); ++i) ink_ += hi_[i];
  }
  // The summed coverage of the picture, in pixels fully covered.
  double ink() const { return ink_; }

  // Pixels of the box whose red lies outside the picture's range by more
  // than `tolerance` steps; the first few are reported.
  int Wrong(const engine::PixelSurface& got, const engine::PixelBox& box, int tolerance = 3) const {
    int wrong = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, h_); ++y)
      for (int x = std::max(box.x0, 0); x < std::min(box.x1, w_); ++x) {
        const int r = got.GetPixel(x, y).r;
        const double lo = lo_[At(x, y)] * 255.0 - tolerance, hi = hi_[At(x, y)] * 255.0 + tolerance;
        if (r >= lo && r <= hi) continue;
        if (++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << r << ", FreeType's " << std::lround(lo + tolerance)
                        << ".." << std::lround(hi - tolerance);
      }
    return wrong;
  }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_); }
  std::size_t At(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x);
  }
  int w_, h_;
  std::vector<float> lo_, hi_;
  double ink_ = 0.0;
};

// The code point that starts at UTF-16 unit `unit` of the text.
inline char32_t CodePointAt(const std::u16string& s, int unit) {
  const char16_t c = s[static_cast<std::size_t>(unit)];
  if (engine::IsLeadSurrogate(c) && static_cast<std::size_t>(unit) + 1 < s.size())
    return 0x10000 + ((static_cast<char32_t>(c) - 0xd800) << 10) + (s[static_cast<std::size_t>(unit) + 1] - 0xdc00);
  return c;
}

// A point of the object's own space in the pixels of `cam`'s target.
inline engine::Vector2 PixelOf(const engine::Camera* cam, const engine::GameObject* go, engine::Vector2 local) {
  return engine::RectTransformUtility::WorldToScreenPoint(
      cam, go->transform()->TransformPoint(engine::Vector3(local, 0.0f)));
}

// The text's glyphs at the layout's pens, in `cam`'s target, drawn at `px`
// pixels an em (0: the font size, one canvas unit a pixel).
inline std::vector<Placed> AtLayoutPens(const engine::Text& t, const engine::Camera* cam, int px = 0) {
  const std::u16string units = engine::ToUtf16(t.text());
  std::vector<Placed> out;
  const int size = px > 0 ? px : t.fontSize.value();
  for (const engine::TextLayout::Glyph& g : t.layout().glyphs())
    out.push_back({CodePointAt(units, g.unit), size, PixelOf(cam, t.gameObject(), {g.x, g.y})});
  return out;
}

}  // namespace test_support
