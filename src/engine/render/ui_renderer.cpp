#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/render_log.h"
#include "engine/render/shader.h"
#include "engine/text/font.h"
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

// What stands on the objects above the graphics of a draw: the enabled
// canvas groups and masks, gathered once per draw from their live lists.
struct Modifier {
  const GameObject* object;
  const CanvasGroup* group = nullptr;
  const Mask* mask = nullptr;
  const RectMask2D* rectMask = nullptr;
};

struct RendererState {
  std::vector<Item> items;
  std::vector<DrawOrderKey> keys;  // one per item
  std::vector<int> order;          // item indices in drawing order
  std::vector<Modifier> modifiers;
};

RendererState& R() {
  static RendererState r;
  return r;
}

struct Ids {
  int stencil = Shader::PropertyToID("_Stencil");
  int stencilComp = Shader::PropertyToID("_StencilComp");
  int stencilOp = Shader::PropertyToID("_StencilOp");
  int stencilRead = Shader::PropertyToID("_StencilReadMask");
  int stencilWrite = Shader::PropertyToID("_StencilWriteMask");
  int colorMask = Shader::PropertyToID("_ColorMask");
  int zTest = Shader::PropertyToID("_ZTest");
  int mainTex = Shader::PropertyToID("_MainTex");
  int emojiTex = Shader::PropertyToID("_EmojiTex");
  int grayAmount = Shader::PropertyToID("_GrayAmount");
  int progress = Shader::PropertyToID("_Progress");
};
const Ids& I() {
  static const Ids ids;
  return ids;
}

// Whether the draw for `camera` (null: the screen's overlay) takes the root canvas.
bool DrawnBy(const Canvas& root, const Camera* camera) {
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

  // Target pixels per unit of the graphic's own space, around a point of it
  // (0 when the point is behind the camera).
  float PixelsPerUnit(const Matrix4x4& m, const Vector2& at) const {
    const Vector3 centre(m * Vector4(at, 0.0f, 1.0f));
    if (camera && (viewProjection * Vector4(centre, 1.0f)).w <= 0.0f) return 0.0f;
    const Vector2 o = ToPixels(centre);
    const Vector2 x = ToPixels(Vector3(m * Vector4(at + Vector2(1.0f, 0.0f), 0.0f, 1.0f)));
    const Vector2 y = ToPixels(Vector3(m * Vector4(at + Vector2(0.0f, 1.0f), 0.0f, 1.0f)));
    return 0.5f * (glm::length(x - o) + glm::length(y - o));
  }
};

PixelBox BoxOf(const Vector4& b) { return PixelBox::Covering(b.x, b.y, b.z, b.w); }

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

std::uint8_t Code(const Material& m, int id, int fallback) {
  if (!m.HasProperty(id)) return static_cast<std::uint8_t>(fallback);
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(m.GetFloat(id))), 0, 255));
}

bool SameLook(const gpu::UiBatch& b, const gpu::Sampling& main, const gpu::Sampling& second,
              const gpu::DrawState& state, gpu::UiProgram program, const Vector4& params) {
  return b.main == main && b.second == second && b.state == state && b.program == program && b.params == params;
}

// Appends triangles to the pass, one batch for as long as the look stays.
struct Emitter {
  gpu::Command* pass = nullptr;
  gpu::Sampling main, second;
  gpu::DrawState state;
  gpu::UiProgram program = gpu::UiProgram::Default;
  Vector4 params{0.0f};
  Matrix4x4 toWorld{1.0f};
  float alpha = 1.0f;  // the canvas groups'

  void Vertex(const Vector3& local, Color32 c, float u0, float v0, float u1, float v1, gpu::UiShade shade) {
    const Vector4 w = toWorld * Vector4(local, 1.0f);
    const auto a = static_cast<std::uint8_t>(std::lround(static_cast<float>(c.a) * alpha));
    pass->ui.push_back({w.x, w.y, w.z, c.r, c.g, c.b, a, u0, v0, u1, v1, static_cast<float>(shade)});
  }
  void EndTriangle() {
    auto& batches = pass->batches;
    if (batches.empty() || !SameLook(batches.back(), main, second, state, program, params)) {
      gpu::UiBatch b;
      b.main = main;
      b.second = second;
      b.state = state;
      b.program = program;
      b.params = params;
      b.first = static_cast<int>(pass->ui.size()) - 3;
      b.count = 0;
      batches.push_back(std::move(b));
    }
    batches.back().count += 3;
  }
};

// The size a text is drawn at in target pixels. A screen text takes the
// size it shows at, so that one atlas pixel lands on one target pixel. A text
// on a world canvas takes a step of a ladder, each step about a quarter
// larger than the one below, the smallest at or above the size it shows at
// (shrunk as drawn, never blown up past a tenth); it keeps the step it had
// while it shows within a tenth above it or a step and a tenth below it, so
// that a text scaling with the camera or a tween does not draw its glyphs
// anew at every size it passes through, nor flickers between two steps.
constexpr int kLargestPixelSize = 256;
constexpr float kMargin = 1.1f;

int ScreenPixelSize(float wanted) {
  return std::clamp(static_cast<int>(std::lround(wanted)), 1, kLargestPixelSize);
}

int WorldPixelSize(float wanted, int kept) {
  static const std::vector<int> ladder = [] {
    std::vector<int> l;
    for (int px = 1; px < 8; ++px) l.push_back(px);
    for (int k = 0;; ++k) {
      const int px = static_cast<int>(std::lround(8.0 * std::exp2(k / 3.0)));
      l.push_back(std::min(px, kLargestPixelSize));
      if (px >= kLargestPixelSize) break;
    }
    return l;
  }();
  const float step = 1.26f;  // between two steps of the ladder from 8 up
  if (kept > 0 && wanted <= static_cast<float>(kept) * kMargin && wanted * step * kMargin >= static_cast<float>(kept))
    return kept;
  for (int px : ladder)
    if (static_cast<float>(px) >= wanted) return px;
  return kLargestPixelSize;
}

// A text's glyph triangle: the cell the text builders give a unit (uv0 x, y
// its corners 0..1, z the glyph + 1, w the size the text was laid out at)
// becomes the glyph's box in the atlas at `pixelSize`, placed on the cell's
// pen and baseline; the batch takes the glyph's page.
bool EmitGlyph(Emitter& e, Font& font, int pixelSize, const UIVertex* v[3], int& glyphs) {
  const std::uint32_t glyph = static_cast<std::uint32_t>(v[0]->uv0.z) - 1u;
  const float size = v[0]->uv0.w;
  if (!(size > 0.0f) || pixelSize <= 0) return false;
  const GlyphAtlas::Entry& g = GlyphAtlas::Get().Find(font, glyph, pixelSize);
  if (g.empty()) return false;
  const gpu::SurfaceRef& page = gpu::Queue::AtlasSurface(g.page);
  if (e.main.surface != page) e.main.surface = page;
  // The cell's frame: p = o + u x + v y over its corners (u, v).
  const Vector3 a = v[0]->position, b = v[1]->position, c = v[2]->position;
  const float ua = v[0]->uv0.x, va = v[0]->uv0.y;
  const float du1 = v[1]->uv0.x - ua, dv1 = v[1]->uv0.y - va, du2 = v[2]->uv0.x - ua, dv2 = v[2]->uv0.y - va;
  const float det = du1 * dv2 - du2 * dv1;
  if (std::abs(det) < 1e-6f) return false;
  const Vector3 ab = b - a, ac = c - a;
  const Vector3 x = (dv2 * ab - dv1 * ac) / det;
  const Vector3 y = (du1 * ac - du2 * ab) / det;
  const Vector3 o = a - ua * x - va * y;
  // Raster pixels per unit of the text's own space, and the cell in them.
  const float scale = static_cast<float>(pixelSize) / size;
  const float cellW = glm::length(x) * scale, cellH = glm::length(y) * scale;
  if (!(cellW > 0.0f) || !(cellH > 0.0f)) return false;
  const float descent = -font.descender() * static_cast<float>(pixelSize) / font.unitsPerEm();
  const float u0 = static_cast<float>(g.left) / cellW, u1 = static_cast<float>(g.left + g.width) / cellW;
  const float v1 = (descent + static_cast<float>(g.top)) / cellH;
  const float v0 = v1 - static_cast<float>(g.height) / cellH;
  for (int k = 0; k < 3; ++k) {
    const float cu = v[k]->uv0.x, cv = v[k]->uv0.y;
    const Vector3 p = o + (u0 + cu * (u1 - u0)) * x + (v0 + cv * (v1 - v0)) * y;
    e.Vertex(p, v[k]->color, static_cast<float>(g.x) + cu * static_cast<float>(g.width),
             static_cast<float>(g.y) + cv * static_cast<float>(g.height), 0.0f, 0.0f, gpu::UiShade::Coverage);
  }
  e.EndTriangle();
  ++glyphs;
  return true;
}

struct Window {
  Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in 0..1 of the texture
};

void Emit(const Item& it, const Projection& proj, const std::vector<Modifier>& mods,
          const std::shared_ptr<RenderTexture>& target, const PixelBox& view, gpu::Command* pass) {
  Graphic& g = *it.graphic;
  const RectTransform* rt = g.rectTransform();
  if (!rt) return;
  float alpha = g.color.a;
  PixelBox box = view;
  if (!GroupsAndMasks(it, proj, mods, alpha, box)) return;
  const float groups = g.color.a > 0.0f ? alpha / g.color.a : 0.0f;
  if (g.clipping())
    if (const RectTransform* canvasRt = it.root->gameObject()->rectTransform())
      box = box.Intersect(BoxOf(proj.Bounds(*canvasRt, g.clipRect())));
  const Color color(g.color.r, g.color.g, g.color.b, alpha);
  if (Color32::FromColor(color).a == 0) return;
  const Rect local = rt->rect();
  const Vector4 bounds = proj.Bounds(*rt, local);
  // The mesh may reach past the rect (a shadow, an outline): the masks and
  // the view clip it, the rect does not.
  const PixelBox clip = box;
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
  d.glyphs = 0;

  const Ids& ids = I();
  const std::shared_ptr<Material> material = g.material();
  gpu::SurfaceRef picture;
  Window window;
  bool clampUv = true;
  const Texture* texture = nullptr;
  const Text* text = nullptr;
  if (const auto* image = dynamic_cast<const Image*>(&g)) {
    d.kind = UiDrawKind::Image;
    if (const std::shared_ptr<Sprite> sprite = image->overrideSprite()) {
      d.textureName.assign(sprite->name());
      texture = sprite->textureAsset ? sprite->textureAsset.get() : FindTexture(sprite->texture);
      picture = gpu::Queue::SurfaceOf(texture);
      if (picture && sprite->rect.z > 0.0f && sprite->rect.w > 0.0f && picture->width > 0 && picture->height > 0) {
        const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
        window.rect = {sprite->rect.x / w, sprite->rect.y / h, sprite->rect.z / w, sprite->rect.w / h};
      }
    } else if (material && !material->GetTexture(ids.mainTex).empty()) {
      texture = FindTexture(material->GetTexture(ids.mainTex));
      picture = gpu::Queue::SurfaceOf(texture);
    }
  } else if (const auto* raw = dynamic_cast<const RawImage*>(&g)) {
    d.kind = UiDrawKind::RawImage;
    if (raw->texture) {
      d.textureName.assign(raw->texture->name());
      texture = raw->texture.get();
      picture = gpu::Queue::SurfaceOf(texture);
      window.rect = raw->uvRect;
      const auto* rtex = dynamic_cast<const RenderTexture*>(texture);
      clampUv = rtex && rtex->clampWrap;
    }
  } else if ((text = dynamic_cast<const Text*>(&g))) {
    d.kind = UiDrawKind::Text;
  } else {
    d.kind = UiDrawKind::Other;
  }
  d.sampled = picture != nullptr;
  if (clip.empty() || !pass) return;

  Emitter e;
  e.pass = pass;
  e.toWorld = rt->localToWorldMatrix();
  e.alpha = groups;
  e.state.scissor = true;
  e.state.scissorBox = clip;
  e.state.blend = true;
  e.state.depthTest = proj.camera;
  if (material) {
    const Material& m = *material;
    e.state.stencilComp = Code(m, ids.stencilComp, 0);
    e.state.stencilRef = Code(m, ids.stencil, 0);
    e.state.stencilOp = Code(m, ids.stencilOp, 0);
    e.state.stencilReadMask = Code(m, ids.stencilRead, 255);
    e.state.stencilWriteMask = Code(m, ids.stencilWrite, 255);
    e.state.colorMask = Code(m, ids.colorMask, 15);
    if (m.HasProperty(ids.zTest) && Code(m, ids.zTest, 4) == 8) e.state.depthTest = false;
    const std::string& shader = m.shaderName();
    if (shader == "UI/DefaultGray") {
      e.program = gpu::UiProgram::Gray;
      e.params.x = m.HasProperty(ids.grayAmount) ? m.GetFloat(ids.grayAmount) : 1.0f;
    } else if (shader == "UI/NoAlpha") {
      e.program = gpu::UiProgram::NoAlpha;
    } else if (shader == "UI/MaskScreenSwitch") {
      e.program = gpu::UiProgram::MaskSwitch;
      e.params.x = m.GetFloat(ids.progress);
      // The opening is round on the target, whatever the picture's shape.
      e.params.y = d.rect.height > 0.0f ? d.rect.width / d.rect.height : 1.0f;
    }
  }
  const bool linear = !texture || texture->filterMode != FilterMode::Point;

  const VertexHelper& mesh = g.mesh();
  const VertexHelper::Vertices& verts = mesh.vertices();
  const VertexHelper::Indices& idx = mesh.indices();
  const int n = static_cast<int>(verts.size());
  Font* font = text ? text->fontFile() : nullptr;
  float ppu = 0.0f;
  const bool world = it.root->renderMode == RenderMode::WorldSpace;
  float laidOutAt = 0.0f;  // the size of the glyphs' layout, and the pixel size drawn for it
  int pixelSize = 0;
  if (text) {
    // Screen-space texts land one atlas pixel on one target pixel; world
    // texts are filtered.
    e.main = {gpu::Queue::AtlasSurface(0), world, true};
    if (material && !material->GetTexture(ids.emojiTex).empty()) {
      const Texture* emoji = FindTexture(material->GetTexture(ids.emojiTex));
      e.second = {gpu::Queue::SurfaceOf(emoji), !emoji || emoji->filterMode != FilterMode::Point, true};
    }
    ppu = proj.PixelsPerUnit(e.toWorld, local.center());
  } else {
    e.main = {picture, linear, clampUv};
  }
  const Vector4& wr = window.rect;
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const int i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    const UIVertex* v[3] = {&verts[static_cast<std::size_t>(i0)], &verts[static_cast<std::size_t>(i1)],
                            &verts[static_cast<std::size_t>(i2)]};
    if (text) {
      if (v[0]->uv0.z > 0.0f && v[0]->uv0.z == v[1]->uv0.z && v[0]->uv0.z == v[2]->uv0.z) {
        if (!font) continue;
        if (v[0]->uv0.w != laidOutAt) {
          laidOutAt = v[0]->uv0.w;
          const float wanted = laidOutAt * ppu;
          if (!(wanted > 0.0f)) {
            pixelSize = 0;
          } else if (world) {
            auto* own = static_cast<Text*>(&g);
            pixelSize = WorldPixelSize(wanted, own->worldPixelSize());
            own->set_worldPixelSize(pixelSize);
          } else {
            pixelSize = ScreenPixelSize(wanted);
          }
        }
        EmitGlyph(e, *font, pixelSize, v, d.glyphs);
        continue;
      }
      const bool emoji = v[0]->uv1.x != 0.0f || v[0]->uv1.y != 0.0f;
      if (!emoji || !e.second.surface) continue;
      for (const UIVertex* p : v)
        e.Vertex(p->position, p->color, 0.0f, 0.0f, p->uv1.x, p->uv1.y, gpu::UiShade::Second);
      e.EndTriangle();
      continue;
    }
    for (const UIVertex* p : v)
      e.Vertex(p->position, p->color, wr.x + p->uv0.x * wr.z, wr.y + p->uv0.y * wr.w, p->uv1.x, p->uv1.y,
               gpu::UiShade::Texture);
    e.EndTriangle();
  }
  // Two triangles a glyph quad.
  d.glyphs /= 2;
}

}  // namespace

void UiRenderer::Record(const Camera* camera, const std::shared_ptr<RenderTexture>& target, gpu::Command* pass,
                        const PixelBox& view) {
  RendererState& r = R();
  // The roots are placed for this draw: a camera may have moved, or draw
  // into another target than at the frame's start.
  for (Canvas* c : Canvas::liveCanvases())
    if (c->isRootCanvas() && DrawnBy(*c, camera)) c->UpdateRootPlacement();

  r.modifiers.clear();
  for (const CanvasGroup* g : CanvasGroup::liveGroups()) r.modifiers.push_back({g->gameObject(), g, nullptr, nullptr});
  for (const Mask* m : Mask::liveMasks()) r.modifiers.push_back({m->gameObject(), nullptr, m, nullptr});
  for (const RectMask2D* m : RectMask2D::liveMasks()) r.modifiers.push_back({m->gameObject(), nullptr, nullptr, m});

  r.items.clear();
  r.order.clear();
  for (Graphic* g : Graphic::liveGraphics()) {
    const Canvas* canvas = g->canvas();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const Canvas* root = canvas->rootCanvas();
    if (!root->isActiveAndEnabled() || !DrawnBy(*root, camera)) continue;
    const int index = static_cast<int>(r.items.size());
    r.items.push_back({g, canvas, root});
    if (r.keys.size() <= static_cast<std::size_t>(index)) r.keys.emplace_back();
    DrawOrderKey::Make(*g, *canvas, r.keys[static_cast<std::size_t>(index)]);
    r.order.push_back(index);
  }
  if (r.order.empty()) return;
  std::sort(r.order.begin(), r.order.end(), [&r](int a, int b) {
    const DrawOrderKey& ka = r.keys[static_cast<std::size_t>(a)];
    const DrawOrderKey& kb = r.keys[static_cast<std::size_t>(b)];
    if (DrawOrderKey::Above(kb, ka)) return true;
    if (DrawOrderKey::Above(ka, kb)) return false;
    return a < b;
  });

  Projection proj;
  if (camera) {
    proj.camera = true;
    proj.viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    proj.pixelRect = camera->pixelRect();
  }
  if (pass) {
    if (camera) {
      pass->uiViewProjection = proj.viewProjection;
    } else {
      // World space under an overlay canvas is the screen's pixels.
      pass->uiViewProjection = glm::ortho(0.0f, static_cast<float>(std::max(view.x1, 1)), 0.0f,
                                          static_cast<float>(std::max(view.y1, 1)), -1.0e5f, 1.0e5f);
    }
  }
  for (int i : r.order) Emit(r.items[static_cast<std::size_t>(i)], proj, r.modifiers, target, view, pass);
}

void UiRenderer::RecordScreenMesh(const VertexHelper& mesh, Font* font, const PixelBox& clip, gpu::Command& pass) {
  if (clip.empty()) return;
  Emitter e;
  e.pass = &pass;
  e.state.scissor = true;
  e.state.scissorBox = clip;
  const VertexHelper::Vertices& verts = mesh.vertices();
  const VertexHelper::Indices& idx = mesh.indices();
  const int n = static_cast<int>(verts.size());
  int glyphs = 0;
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const int i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    const UIVertex* v[3] = {&verts[static_cast<std::size_t>(i0)], &verts[static_cast<std::size_t>(i1)],
                            &verts[static_cast<std::size_t>(i2)]};
    if (v[0]->uv0.z > 0.0f && v[0]->uv0.z == v[1]->uv0.z && v[0]->uv0.z == v[2]->uv0.z) {
      if (!font) continue;
      if (!e.main.surface) e.main = {gpu::Queue::AtlasSurface(0), false, true};
      EmitGlyph(e, *font, ScreenPixelSize(v[0]->uv0.w), v, glyphs);
      continue;
    }
    e.main = {};
    for (const UIVertex* p : v) e.Vertex(p->position, p->color, 0.0f, 0.0f, 0.0f, 0.0f, gpu::UiShade::Texture);
    e.EndTriangle();
  }
}

}  // namespace engine
