// The meshes of the image types (engine/ui/graphics.h, Image): quads and fans
// in the image's own space whose uv0 runs 0..1 over the sprite's rect (the
// UI renderer maps it onto the sprite's texture).
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"

namespace engine {

namespace {

// A tiled image makes at most this many tiles over its inside: past it the
// tiles grow (the sprite is drawn larger) rather than the mesh.
constexpr int kMaxTiles = 16384;

// A quad from (x0, y0) to (x1, y1) showing the sprite from (u0, v0) to (u1,
// v1), its vertices lower left, upper left, upper right, lower right.
void Quad(VertexHelper& vh, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          Color32 c) {
  if (!(x1 > x0) || !(y1 > y0)) return;
  const int s = vh.currentVertCount();
  vh.AddVert(Vector3(x0, y0, 0.0f), c, Vector4(u0, v0, 0.0f, 0.0f));
  vh.AddVert(Vector3(x0, y1, 0.0f), c, Vector4(u0, v1, 0.0f, 0.0f));
  vh.AddVert(Vector3(x1, y1, 0.0f), c, Vector4(u1, v1, 0.0f, 0.0f));
  vh.AddVert(Vector3(x1, y0, 0.0f), c, Vector4(u1, v0, 0.0f, 0.0f));
  vh.AddTriangle(s, s + 1, s + 2);
  vh.AddTriangle(s + 2, s + 3, s);
}

// The sprite's border in the canvas's units, shrunk (each axis's two sides
// alike) where the two together are wider than the rect.
Vector4 FittedBorder(const Sprite& s, float ppu, const Rect& r) {
  Vector4 b = s.border.value() / ppu;
  const float w = b.x + b.z, h = b.y + b.w;
  if (w > r.width && w > 0.0f) {
    const float k = std::max(r.width, 0.0f) / w;
    b.x *= k;
    b.z *= k;
  }
  if (h > r.height && h > 0.0f) {
    const float k = std::max(r.height, 0.0f) / h;
    b.y *= k;
    b.w *= k;
  }
  return b;
}

// The border as fractions of the sprite's rect: left, bottom, right, top.
Vector4 BorderUv(const Sprite& s) {
  const Vector4& sr = s.rect;
  const Vector4& b = s.border;
  const float w = sr.z > 0.0f ? sr.z : 1.0f, h = sr.w > 0.0f ? sr.w : 1.0f;
  return {b.x / w, b.y / h, b.z / w, b.w / h};
}

// Spans of `length` cut into steps of `step` from `from`; the last cut
// where the length ends. f(start, end, fraction of a step it covers).
template <class F>
void Steps(float from, float length, float step, F&& f) {
  if (!(length > 0.0f) || !(step > 0.0f)) return;
  // A length of no end (or one the tiles were not grown for) cuts nothing.
  const double steps = std::ceil(static_cast<double>(length) / step - 1e-4);
  if (!(steps <= 4.0 * kMaxTiles)) return;
  const int n = static_cast<int>(steps);
  for (int i = 0; i < n; ++i) {
    const float a = from + static_cast<float>(i) * step;
    const float b = std::min(a + step, from + length);
    f(a, b, (b - a) / step);
  }
}

// ---- radial fills --------------------------------------------------------------

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// The point where the ray from `c` at `angle` leaves the unit square.
Vector2 Exit(const Vector2& c, float angle) {
  float dx = std::cos(angle), dy = std::sin(angle);
  if (std::abs(dx) < 1e-6f) dx = 0.0f;
  if (std::abs(dy) < 1e-6f) dy = 0.0f;
  float t = 1e9f;
  if (dx > 0.0f) t = std::min(t, (1.0f - c.x) / dx);
  if (dx < 0.0f) t = std::min(t, -c.x / dx);
  if (dy > 0.0f) t = std::min(t, (1.0f - c.y) / dy);
  if (dy < 0.0f) t = std::min(t, -c.y / dy);
  if (t > 1e8f) t = 0.0f;
  return {std::clamp(c.x + t * dx, 0.0f, 1.0f), std::clamp(c.y + t * dy, 0.0f, 1.0f)};
}

// The sector of the unit square swept from `start` by `sweep` (radians, in
// the direction `dir`: +1 counter-clockwise) around `c`, as a fan from c.
void RadialFan(VertexHelper& vh, const Rect& r, const Vector2& c, float start, float sweep, float dir, Color32 col) {
  std::array<Vector2, 7> p;
  int n = 0;
  p[static_cast<std::size_t>(n++)] = Exit(c, start);
  // The square's corners the sweep passes, in its order.
  std::array<std::pair<float, Vector2>, 4> corners;
  int k = 0;
  for (const Vector2 q : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}) {
    const Vector2 d = q - c;
    if (glm::length(d) < 1e-6f) continue;
    float rel = dir * (std::atan2(d.y, d.x) - start);
    rel = std::fmod(rel, 2.0f * 3.14159265358979323846f);
    if (rel < 0.0f) rel += 2.0f * 3.14159265358979323846f;
    if (!(rel > 1e-5f && rel < sweep - 1e-5f)) continue;
    // Kept in the sweep's order as they come (four at most).
    int at = k++;
    for (; at > 0 && corners[static_cast<std::size_t>(at - 1)].first > rel; --at)
      corners[static_cast<std::size_t>(at)] = corners[static_cast<std::size_t>(at - 1)];
    corners[static_cast<std::size_t>(at)] = {rel, q};
  }
  for (int i = 0; i < k; ++i) p[static_cast<std::size_t>(n++)] = corners[static_cast<std::size_t>(i)].second;
  p[static_cast<std::size_t>(n++)] = Exit(c, start + dir * sweep);

  auto vert = [&](const Vector2& q) {
    vh.AddVert(Vector3(r.x + q.x * r.width, r.y + q.y * r.height, 0.0f), col, Vector4(q.x, q.y, 0.0f, 0.0f));
  };
  const int s = vh.currentVertCount();
  vert(c);
  for (int i = 0; i < n; ++i) vert(p[static_cast<std::size_t>(i)]);
  for (int i = 1; i < n; ++i) {
    // Counter-clockwise as seen, whichever way the sweep turns.
    if (dir > 0.0f) vh.AddTriangle(s, s + i, s + i + 1);
    else vh.AddTriangle(s, s + i + 1, s + i);
  }
}

}  // namespace

float Image::pixelsPerUnit() const {
  const Sprite* s = activeSprite();
  const float own = s && s->pixelsPerUnit > 0.0f ? s->pixelsPerUnit.value() : 100.0f;
  float reference = 100.0f;
  if (const Canvas* c = canvas())
    if (const CanvasScaler* scaler = c->rootCanvas()->gameObject()->GetComponent<CanvasScaler>();
        scaler && scaler->referencePixelsPerUnit > 0.0f)
      reference = scaler->referencePixelsPerUnit;
  return own / reference;
}

bool Image::hasBorder() const {
  const Sprite* s = activeSprite();
  if (!s) return false;
  const Vector4& b = s->border;
  return b.x > 0.0f || b.y > 0.0f || b.z > 0.0f || b.w > 0.0f;
}

Image::MeshSettings Image::CurrentSettings() const {
  MeshSettings m;
  m.type = type;
  m.method = fillMethod;
  m.origin = fillOrigin;
  m.clockwise = fillClockwise;
  m.center = fillCenter;
  m.aspect = preserveAspect;
  m.fill = fill_;
  if (const Sprite* s = activeSprite()) {
    m.sprite = s;
    m.spriteRect = s->rect;
    m.border = s->border;
    m.spritePixelsPerUnit = s->pixelsPerUnit;
  }
  return m;
}

bool Image::MeshSettingsChanged() const { return CurrentSettings() != built_; }

Rect Image::AspectRect(const Rect& r) const {
  const Sprite* s = activeSprite();
  if (!s) return r;
  const Vector4& sr = s->rect;
  if (!(sr.z > 0.0f) || !(sr.w > 0.0f) || !(r.width > 0.0f) || !(r.height > 0.0f)) return r;
  const RectTransform* rt = rectTransform();
  const Vector2 pivot = rt ? rt->pivot() : Vector2(0.5f);
  const float sprite = sr.z / sr.w, rect = r.width / r.height;
  Rect out = r;
  if (sprite > rect) {
    out.height = r.width / sprite;
    out.y += (r.height - out.height) * pivot.y;
  } else {
    out.width = r.height * sprite;
    out.x += (r.width - out.width) * pivot.x;
  }
  return out;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  built_ = CurrentSettings();
  vh.Clear();
  const Rect r = GetPixelAdjustedRect();
  const Color32 c = Color32::FromColor(color);
  switch (type.value()) {
    case Type::Sliced:
      if (hasBorder()) return PopulateSliced(vh, r, c);
      break;
    case Type::Tiled:
      if (activeSprite()) return PopulateTiled(vh, r, c);
      break;
    case Type::Filled:
      return PopulateFilled(vh, preserveAspect ? AspectRect(r) : r, c);
    case Type::Simple:
      break;
  }
  if (preserveAspect && activeSprite()) {
    const Rect a = AspectRect(r);
    return Quad(vh, a.xMin(), a.yMin(), a.xMax(), a.yMax(), 0.0f, 0.0f, 1.0f, 1.0f, c);
  }
  Graphic::OnPopulateMesh(vh);
}

void Image::PopulateSliced(VertexHelper& vh, const Rect& r, Color32 c) const {
  const Sprite& s = *activeSprite();
  const Vector4 b = FittedBorder(s, pixelsPerUnit(), r);
  const Vector4 uv = BorderUv(s);
  const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
  const float us[4] = {0.0f, uv.x, 1.0f - uv.z, 1.0f};
  const float vs[4] = {0.0f, uv.y, 1.0f - uv.w, 1.0f};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !fillCenter) continue;
      Quad(vh, xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], vs[y], us[x + 1], vs[y + 1], c);
    }
}

void Image::PopulateTiled(VertexHelper& vh, const Rect& r, Color32 c) const {
  const Sprite& s = *activeSprite();
  const float ppu = pixelsPerUnit();
  const Vector4 b = FittedBorder(s, ppu, r);
  const Vector4 uv = BorderUv(s);
  const float u0 = uv.x, u1 = 1.0f - uv.z, v0 = uv.y, v1 = 1.0f - uv.w;
  const Rect in{r.xMin() + b.x, r.yMin() + b.y, r.width - b.x - b.z, r.height - b.y - b.w};
  // One tile: the sprite's inner part at its size in the canvas's units; an
  // inner part of no size stretches over the inside.
  const Vector4& sr = s.rect;
  const Vector4& sb = s.border;
  float tw = (sr.z - sb.x - sb.z) / ppu, th = (sr.w - sb.y - sb.w) / ppu;
  if (!(tw > 0.0f)) tw = in.width;
  if (!(th > 0.0f)) th = in.height;
  if (!(tw > 0.0f) || !(th > 0.0f)) tw = th = 0.0f;
  if (tw > 0.0f) {
    auto tiles = [&](double grow) {
      return std::max(1.0, std::ceil(static_cast<double>(in.width) / (tw * grow))) *
             std::max(1.0, std::ceil(static_cast<double>(in.height) / (th * grow)));
    };
    const double n = tiles(1.0);
    if (n > kMaxTiles) {
      // The tiles grow alike on both axes. Along a strip whose other axis
      // holds less than one grown tile, the whole limit lies along it.
      const double nx = std::max(1.0, std::ceil(static_cast<double>(in.width) / tw));
      const double ny = std::max(1.0, std::ceil(static_cast<double>(in.height) / th));
      double grow = std::max({std::sqrt(n / kMaxTiles), nx / kMaxTiles, ny / kMaxTiles}) * 1.01;
      for (int i = 0; i < 64 && tiles(grow) > kMaxTiles; ++i) grow *= 1.05;
      tw = static_cast<float>(tw * grow);
      th = static_cast<float>(th * grow);
    }
  }
  if (fillCenter)
    Steps(in.yMin(), in.height, th, [&](float y0, float y1, float fy) {
      Steps(in.xMin(), in.width, tw, [&](float x0, float x1, float fx) {
        Quad(vh, x0, y0, x1, y1, u0, v0, u0 + (u1 - u0) * fx, v0 + (v1 - v0) * fy, c);
      });
    });
  // The border's edges, repeated along them, and its corners.
  Steps(in.yMin(), in.height, th, [&](float y0, float y1, float fy) {
    const float vt = v0 + (v1 - v0) * fy;
    Quad(vh, r.xMin(), y0, in.xMin(), y1, 0.0f, v0, u0, vt, c);
    Quad(vh, in.xMax(), y0, r.xMax(), y1, u1, v0, 1.0f, vt, c);
  });
  Steps(in.xMin(), in.width, tw, [&](float x0, float x1, float fx) {
    const float ut = u0 + (u1 - u0) * fx;
    Quad(vh, x0, r.yMin(), x1, in.yMin(), u0, 0.0f, ut, v0, c);
    Quad(vh, x0, in.yMax(), x1, r.yMax(), u0, v1, ut, 1.0f, c);
  });
  Quad(vh, r.xMin(), r.yMin(), in.xMin(), in.yMin(), 0.0f, 0.0f, u0, v0, c);
  Quad(vh, in.xMax(), r.yMin(), r.xMax(), in.yMin(), u1, 0.0f, 1.0f, v0, c);
  Quad(vh, r.xMin(), in.yMax(), in.xMin(), r.yMax(), 0.0f, v1, u0, 1.0f, c);
  Quad(vh, in.xMax(), in.yMax(), r.xMax(), r.yMax(), u1, v1, 1.0f, 1.0f, c);
}

void Image::PopulateFilled(VertexHelper& vh, const Rect& r, Color32 c) const {
  const float f = fill_;
  if (!(f > 0.0f)) return;
  const int origin = ((fillOrigin % 4) + 4) % 4;
  switch (fillMethod.value()) {
    case FillMethod::Horizontal: {
      const float a = (origin & 1) ? 1.0f - f : 0.0f, b = (origin & 1) ? 1.0f : f;
      return Quad(vh, r.x + a * r.width, r.yMin(), r.x + b * r.width, r.yMax(), a, 0.0f, b, 1.0f, c);
    }
    case FillMethod::Vertical: {
      const float a = (origin & 1) ? 1.0f - f : 0.0f, b = (origin & 1) ? 1.0f : f;
      return Quad(vh, r.xMin(), r.y + a * r.height, r.xMax(), r.y + b * r.height, 0.0f, a, 1.0f, b, c);
    }
    default:
      break;
  }
  const float dir = fillClockwise ? -1.0f : 1.0f;
  Vector2 centre;
  float start = 0.0f, sweep = 0.0f;  // degrees
  if (fillMethod == FillMethod::Radial90) {
    static const Vector2 kCorner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    centre = kCorner[origin];
    const float middle = 45.0f - 90.0f * static_cast<float>(origin);  // into the square
    start = middle - dir * 45.0f;
    sweep = 90.0f;
  } else if (fillMethod == FillMethod::Radial180) {
    static const Vector2 kEdge[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    centre = kEdge[origin];
    const float normal = 90.0f - 90.0f * static_cast<float>(origin);
    start = normal - dir * 90.0f;
    sweep = 180.0f;
  } else {
    centre = {0.5f, 0.5f};
    start = 270.0f + 90.0f * static_cast<float>(origin);
    sweep = 360.0f;
  }
  RadialFan(vh, r, centre, start * kDegrees, sweep * f * kDegrees, dir, c);
}

}  // namespace engine
