#include "engine/render/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_log.h"
#include "engine/render/text_painter.h"
#include "engine/render/texture2d.h"
#include "engine/ui/draw_order_key.h"
#include "engine/ui/ui.h"
#include "engine/ui/vertex_helper.h"

namespace engine {
namespace {

struct Item {
  Graphic* graphic;
  const Canvas* canvas;  // its nearest canvas
  const Canvas* root;
};

// What stands on the objects above the graphics of a paint: the enabled
// canvas groups and masks, gathered once per paint from their live lists.
struct Modifier {
  const GameObject* object;
  const CanvasGroup* group = nullptr;
  const Mask* mask = nullptr;
  const RectMask2D* rectMask = nullptr;
};

struct PainterState {
  std::vector<Item> items;
  std::vector<DrawOrderKey> keys;  // one per item
  std::vector<int> order;          // item indices in drawing order
  std::vector<int> columns;        // the texel column of each painted column
  std::vector<Modifier> modifiers;
};

PainterState& P() {
  static PainterState p;
  return p;
}

// Whether the paint for `camera` (null: the screen's overlay) takes the root canvas.
bool PaintedBy(const Canvas& root, const Camera* camera) {
  const Camera* own = nullptr;
  switch (root.renderMode) {
    case RenderMode::ScreenSpaceOverlay:
      return camera == nullptr;
    case RenderMode::ScreenSpaceCamera:
      own = root.worldCamera();
      if (!own) return camera == nullptr;
      break;
    case RenderMode::WorldSpace:
      own = root.worldCamera();
      if (!own) own = Camera::main();
      break;
  }
  if (!camera || own != camera) return false;
  const int layer = root.gameObject()->layer();
  return layer >= 0 && layer < 32 && (camera->cullingMask & (1 << layer)) != 0;
}

// World points to the target's pixels: through the camera's view and
// projection, or as they are under an overlay canvas.
struct Projection {
  bool camera = false;
  Matrix4x4 viewProjection{1.0f};
  Vector4 pixelRect{0.0f};

  Vector2 ToPixels(const Vector3& world) const {
    if (!camera) return Vector2(world);
    const Vector4 clip = viewProjection * Vector4(world, 1.0f);
    const float w = clip.w != 0.0f ? clip.w : 1e-20f;
    const float nx = clip.x / w, ny = clip.y / w;
    return {pixelRect.x + (nx + 1.0f) * 0.5f * pixelRect.z, pixelRect.y + (ny + 1.0f) * 0.5f * pixelRect.w};
  }

  // The rectangle, in the transform's own space, as a box of target pixels
  // (xMin, yMin, xMax, yMax).
  Vector4 Bounds(const RectTransform& rt, const Rect& local) const {
    const Matrix4x4 m = rt.localToWorldMatrix();
    Vector2 lo(0.0f), hi(0.0f);
    const Vector2 corners[4] = {local.min(), {local.xMin(), local.yMax()}, local.max(), {local.xMax(), local.yMin()}};
    for (int i = 0; i < 4; ++i) {
      const Vector2 p = ToPixels(Vector3(m * Vector4(corners[i], 0.0f, 1.0f)));
      lo = i == 0 ? p : glm::min(lo, p);
      hi = i == 0 ? p : glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x, hi.y};
  }
};

PixelBox BoxOf(const Vector4& b) { return PixelBox::Covering(b.x, b.y, b.z, b.w); }

// Texels to sample: a texture's own pixels or a render texture's surface.
struct Texels {
  const Texture2D* texture = nullptr;
  const PixelSurface* surface = nullptr;
  int width = 0, height = 0;
  bool clamp = false;  // clamped addressing; else repeated

  explicit operator bool() const { return width > 0 && height > 0; }
  Color32 At(int x, int y) const { return texture ? texture->GetPixel(x, y) : surface->GetPixel(x, y); }
  int Address(int i, int size) const {
    if (clamp) return std::clamp(i, 0, size - 1);
    const int m = i % size;
    return m < 0 ? m + size : m;
  }
};

Texels TexelsOf(const Texture* t) {
  Texels out;
  if (const auto* tex = dynamic_cast<const Texture2D*>(t)) {
    out.texture = tex;
    out.width = tex->width();
    out.height = tex->height();
  } else if (const auto* rt = dynamic_cast<const RenderTexture*>(t); rt && rt->IsCreated()) {
    const PixelSurface& s = RenderTargets::Of(*rt);
    out.surface = &s;
    out.width = s.width();
    out.height = s.height();
    out.clamp = rt->clampWrap;
  }
  return out;
}

// Paints the box from the texel window (x, y, width, height, in texels)
// stretched over `rect`, each pixel the texel under its centre, tinted.
void SampleOver(PixelSurface& surface, const PixelBox& b, const Vector4& rect, const Texels& texels,
                const Vector4& window, Color32 tint, std::vector<int>& columns) {
  const float rw = rect.z - rect.x, rh = rect.w - rect.y;
  if (!(rw > 0.0f) || !(rh > 0.0f)) return;
  columns.resize(static_cast<std::size_t>(b.x1 - b.x0));
  for (int x = b.x0; x < b.x1; ++x) {
    const float u = (static_cast<float>(x) + 0.5f - rect.x) / rw;
    const int tx = static_cast<int>(std::floor(window.x + u * window.z));
    columns[static_cast<std::size_t>(x - b.x0)] = texels.Address(tx, texels.width);
  }
  for (int y = b.y0; y < b.y1; ++y) {
    const float v = (static_cast<float>(y) + 0.5f - rect.y) / rh;
    const int ty = texels.Address(static_cast<int>(std::floor(window.y + v * window.w)), texels.height);
    Color32* row = surface.Row(y);
    const int* col = columns.data();
    for (int x = b.x0; x < b.x1; ++x, ++col) {
      const Color32 t = Tint(texels.At(*col, ty), tint);
      if (t.a != 0) row[x] = BlendOver(t, row[x]);
    }
  }
}

// Blends `c` over the pixels whose centres lie inside the triangle (inside
// `box`). A pixel centre on an edge shared by two triangles is filled by
// exactly one of them: each edge is evaluated in one order whichever
// triangle it belongs to, and ties go to the triangle on its left.
void FillTriangle(PixelSurface& surface, const PixelBox& box, Vector2 a, Vector2 b, Vector2 c, Color32 color) {
  const double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                      (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
  if (area == 0.0) return;
  if (area < 0.0) std::swap(b, c);  // counter-clockwise from here
  struct Edge {
    Vector2 p, q;  // canonical order
    double sign;   // +1 when the triangle runs p to q
    bool includeTies;
    double At(double x, double y) const {
      return sign * ((static_cast<double>(q.x) - p.x) * (y - p.y) - (static_cast<double>(q.y) - p.y) * (x - p.x));
    }
  };
  auto make = [](Vector2 from, Vector2 to) {
    const bool keep = from.x < to.x || (from.x == to.x && from.y < to.y);
    Edge e{keep ? from : to, keep ? to : from, keep ? 1.0 : -1.0, false};
    const double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
    e.includeTies = dy < 0.0 || (dy == 0.0 && dx < 0.0);
    return e;
  };
  const Edge edges[3] = {make(a, b), make(b, c), make(c, a)};
  const PixelBox tri = PixelBox::Covering(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                                          std::max({a.x, b.x, c.x}) + 1.0f, std::max({a.y, b.y, c.y}) + 1.0f);
  const PixelBox r = box.Intersect(tri);
  for (int y = r.y0; y < r.y1; ++y) {
    Color32* row = surface.Row(y);
    if (!row) continue;
    const double py = y + 0.5;
    for (int x = r.x0; x < r.x1; ++x) {
      const double px = x + 0.5;
      bool inside = true;
      for (const Edge& e : edges) {
        const double v = e.At(px, py);
        if (v < 0.0 || (v == 0.0 && !e.includeTies)) {
          inside = false;
          break;
        }
      }
      if (inside) row[x] = BlendOver(color, row[x]);
    }
  }
}

// The canvas groups' alpha over a graphic and the box its masks leave it
// (inside `view`); false when a mask that hides its graphic holds it.
bool GroupsAndMasks(const Item& it, const Projection& proj, const std::vector<Modifier>& mods, float& alpha,
                    PixelBox& box) {
  if (mods.empty()) return true;
  const GameObject* self = it.graphic->gameObject();
  const GameObject* rootObject = it.root->gameObject();
  bool groups = true, masks = true;
  for (const GameObject* go = self; go && (groups || masks);) {
    bool lastGroup = false;
    for (const Modifier& m : mods) {
      if (m.object != go) continue;
      if (m.group && groups) {
        alpha *= m.group->alpha;
        lastGroup = lastGroup || m.group->ignoreParentGroups;
      }
      const RectTransform* rt = go->rectTransform();
      if (!masks || !rt) continue;
      if (m.mask) {
        if (go == self && !m.mask->showMaskGraphic) return false;
        box = box.Intersect(BoxOf(proj.Bounds(*rt, rt->rect())));
      } else if (m.rectMask) {
        const Vector4& pad = m.rectMask->padding;
        Rect r = rt->rect();
        r.x += pad.x;
        r.y += pad.y;
        r.width -= pad.x + pad.z;
        r.height -= pad.y + pad.w;
        box = box.Intersect(BoxOf(proj.Bounds(*rt, r)));
      }
    }
    groups = groups && !lastGroup;
    masks = masks && go != rootObject;  // masks above the root canvas do not reach into it
    const Transform* p = go->transform()->parent();
    go = p ? p->gameObject() : nullptr;
  }
  return true;
}

void PaintItem(const Item& it, const Projection& proj, const std::vector<Modifier>& mods,
               const std::shared_ptr<RenderTexture>& target, PixelSurface& surface, const PixelBox& view,
               std::vector<int>& columns) {
  Graphic& g = *it.graphic;
  const RectTransform* rt = g.rectTransform();
  if (!rt) return;
  float alpha = g.color.a;
  PixelBox box = view;
  if (!GroupsAndMasks(it, proj, mods, alpha, box)) return;
  if (g.clipping())
    if (const RectTransform* canvasRt = it.root->gameObject()->rectTransform())
      box = box.Intersect(BoxOf(proj.Bounds(*canvasRt, g.clipRect())));
  const Color color(g.color.r, g.color.g, g.color.b, alpha);
  const Color32 tint = Color32::FromColor(color);
  if (tint.a == 0) return;
  const Rect local = rt->rect();
  const Vector4 bounds = proj.Bounds(*rt, local);
  box = box.Intersect(BoxOf(bounds));

  UiDraw& d = RenderLog::AddUiDraw();
  d.canvas = Ref<Canvas>(const_cast<Canvas*>(it.canvas));
  d.canvasName.assign(it.canvas->gameObject()->name());
  d.graphic = Ref<Graphic>(&g);
  d.objectName.assign(g.gameObject()->name());
  d.target = target;
  d.targetName.assign(target ? std::string_view(target->name()) : std::string_view());
  d.rect = {bounds.x, bounds.y, bounds.z - bounds.x, bounds.w - bounds.y};
  d.box = box.empty() ? PixelBox{} : box;
  d.color = color;
  d.textureName.clear();
  d.sampled = false;

  Texels texels;
  Vector4 window(0.0f);
  if (const auto* image = dynamic_cast<const Image*>(&g)) {
    d.kind = UiDrawKind::Image;
    if (const std::shared_ptr<Sprite> sprite = image->overrideSprite()) {
      d.textureName.assign(sprite->name());
      texels = TexelsOf(sprite->textureAsset.get());
      texels.clamp = true;
      window = sprite->rect.z > 0.0f && sprite->rect.w > 0.0f
                   ? Vector4(sprite->rect)
                   : Vector4(0.0f, 0.0f, static_cast<float>(texels.width), static_cast<float>(texels.height));
    }
  } else if (const auto* raw = dynamic_cast<const RawImage*>(&g)) {
    d.kind = UiDrawKind::RawImage;
    if (raw->texture) {
      d.textureName.assign(raw->texture->name());
      texels = TexelsOf(raw->texture.get());
      window = {raw->uvRect.x * static_cast<float>(texels.width), raw->uvRect.y * static_cast<float>(texels.height),
                raw->uvRect.z * static_cast<float>(texels.width), raw->uvRect.w * static_cast<float>(texels.height)};
    }
  } else if (const auto* text = dynamic_cast<const Text*>(&g)) {
    d.kind = UiDrawKind::Text;
    TextPaint where;
    where.surface = &surface;
    where.rect = d.rect;
    where.box = d.box;
    where.pixelsPerUnit = local.width > 0.0f ? d.rect.width / local.width : 1.0f;
    where.color = tint;
    TextPainter::Paint(*text, where);
    return;
  } else {
    // A graphic of its own shape paints its mesh's triangles flat in its colour.
    d.kind = UiDrawKind::Other;
    if (box.empty()) return;
    const VertexHelper& mesh = g.mesh();
    const Matrix4x4 m = rt->localToWorldMatrix();
    const VertexHelper::Vertices& v = mesh.vertices();
    const VertexHelper::Indices& idx = mesh.indices();
    auto at = [&](int i) { return proj.ToPixels(Vector3(m * Vector4(v[static_cast<std::size_t>(i)].position, 1.0f))); };
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      const int i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
      const int n = static_cast<int>(v.size());
      if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
      FillTriangle(surface, box, at(i0), at(i1), at(i2), tint);
    }
    return;
  }
  if (box.empty()) return;
  if (texels) {
    d.sampled = true;
    SampleOver(surface, box, bounds, texels, window, tint, columns);
  } else {
    surface.FillOver(box, tint);
  }
}

void Paint(const Camera* camera, const std::shared_ptr<RenderTexture>& target) {
  PainterState& p = P();
  // The roots are placed for this paint: a camera may have moved, or draw
  // into another target than at the frame's start.
  for (Canvas* c : Canvas::liveCanvases())
    if (c->isRootCanvas() && PaintedBy(*c, camera)) c->UpdateRootPlacement();

  p.modifiers.clear();
  for (const CanvasGroup* g : CanvasGroup::liveGroups()) p.modifiers.push_back({g->gameObject(), g, nullptr, nullptr});
  for (const Mask* m : Mask::liveMasks()) p.modifiers.push_back({m->gameObject(), nullptr, m, nullptr});
  for (const RectMask2D* m : RectMask2D::liveMasks()) p.modifiers.push_back({m->gameObject(), nullptr, nullptr, m});

  p.items.clear();
  p.order.clear();
  for (Graphic* g : Graphic::liveGraphics()) {
    const Canvas* canvas = g->canvas();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const Canvas* root = canvas->rootCanvas();
    if (!root->isActiveAndEnabled() || !PaintedBy(*root, camera)) continue;
    const int index = static_cast<int>(p.items.size());
    p.items.push_back({g, canvas, root});
    if (p.keys.size() <= static_cast<std::size_t>(index)) p.keys.emplace_back();
    DrawOrderKey::Make(*g, *canvas, p.keys[static_cast<std::size_t>(index)]);
    p.order.push_back(index);
  }
  if (p.order.empty()) return;
  std::sort(p.order.begin(), p.order.end(), [&p](int a, int b) {
    const DrawOrderKey& ka = p.keys[static_cast<std::size_t>(a)];
    const DrawOrderKey& kb = p.keys[static_cast<std::size_t>(b)];
    if (DrawOrderKey::Above(kb, ka)) return true;
    if (DrawOrderKey::Above(ka, kb)) return false;
    return a < b;
  });

  PixelSurface& surface = target ? RenderTargets::Of(*target) : RenderTargets::Screen();
  PixelBox view = surface.bounds();
  Projection proj;
  if (camera) {
    proj.camera = true;
    proj.viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    proj.pixelRect = camera->pixelRect();
    const Vector4& r = proj.pixelRect;
    view = view.Intersect(PixelBox::Covering(r.x, r.y, r.x + r.z, r.y + r.w));
  }
  for (int i : p.order)
    PaintItem(p.items[static_cast<std::size_t>(i)], proj, p.modifiers, target, surface, view, p.columns);
}

}  // namespace

void UiPainter::PaintCamera(const Camera& camera) { Paint(&camera, camera.targetTexture()); }

void UiPainter::PaintOverlay() { Paint(nullptr, nullptr); }

}  // namespace engine
