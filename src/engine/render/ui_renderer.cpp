#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/drawn.h"
#include "engine/core/fetch_lines.h"
#include "engine/core/resets.h"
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

// The stencil codes a mask draws with (engine/render/gpu_device.h).
constexpr std::uint8_t kEqual = 3, kIncrement = 3, kDecrement = 4;
// A mask's shape: the fragments of its graphic whose picture is at least this opaque.
constexpr float kShapeBelow = 0.001f;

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
  PixelBox view;
  friend bool operator==(const Projection&, const Projection&) = default;

  Vector2 ToPixels(const Vector3& world) const {
    if (!camera) return Vector2(world);
    const Vector4 clip = viewProjection * Vector4(world, 1.0f);
    const float w = clip.w != 0.0f ? clip.w : 1e-20f;
    const float nx = clip.x / w, ny = clip.y / w;
    return {pixelRect.x + (nx + 1.0f) * 0.5f * pixelRect.z, pixelRect.y + (ny + 1.0f) * 0.5f * pixelRect.w};
  }

  // The rectangle, in the space of the matrix, as a box of target pixels
  // (xMin, yMin, xMax, yMax).
  Vector4 Bounds(const Matrix4x4& m, const Rect& local) const {
    Vector2 lo(0.0f), hi(0.0f);
    const Vector2 corners[4] = {local.min(), {local.xMin(), local.yMax()}, local.max(), {local.xMax(), local.yMin()}};
    for (int i = 0; i < 4; ++i) {
      const Vector2 p = ToPixels(Vector3(m * Vector4(corners[i], 0.0f, 1.0f)));
      lo = i == 0 ? p : glm::min(lo, p);
      hi = i == 0 ? p : glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x, hi.y};
  }
  Vector4 Bounds(const RectTransform& rt, const Rect& local) const { return Bounds(rt.localToWorldMatrix(), local); }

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

std::uint8_t Code(const Material& m, int id, int fallback) {
  if (!m.HasProperty(id)) return static_cast<std::uint8_t>(fallback);
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(m.GetFloat(id))), 0, 255));
}

// A canvas group or a mask on an object above (or on) the graphics, with the
// values that decide what it does to them, and the box of target pixels a
// mask's rect covers.
struct Modifier {
  const GameObject* object = nullptr;
  const CanvasGroup* group = nullptr;
  const Mask* mask = nullptr;
  const RectMask2D* rectMask = nullptr;
  float alpha = 1.0f;
  bool ignoreParentGroups = false;
  bool showMaskGraphic = true;
  Vector4 padding{0.0f};
  PixelBox box;
  friend bool operator==(const Modifier&, const Modifier&) = default;
};

// A live canvas as a draw sorts and takes it.
struct CanvasState {
  const Canvas* canvas = nullptr;
  bool root = false;
  bool drawn = false;  // a root this draw takes
  RenderMode mode = RenderMode::ScreenSpaceOverlay;
  int layer = 0, order = 0;
  bool overrideSorting = false;
  friend bool operator==(const CanvasState&, const CanvasState&) = default;
};

// What a graphic's look is made of besides its mesh: its material and the
// picture it samples, each as it is now.
struct Source {
  const Material* material = nullptr;
  std::uint64_t materialChanges = 0;
  const void* sprite = nullptr;
  Vector4 window{0.0f};  // the sprite's rect, a raw image's uvRect
  std::int64_t texture = 0;  // instance id, 0 for none
  std::uint64_t version = 0;
  const gpu::Surface* target = nullptr;  // a render texture's surface
  FilterMode filter = FilterMode::Bilinear;
  bool clamp = true;
  std::int64_t emoji = 0;
  std::uint64_t emojiVersion = 0;
  bool clipping = false;
  Rect clipRect;
  Color color{0.0f};
};

bool operator==(const Source& a, const Source& b) {
  return a.material == b.material && a.materialChanges == b.materialChanges && a.sprite == b.sprite &&
         a.window == b.window && a.texture == b.texture && a.version == b.version && a.target == b.target &&
         a.filter == b.filter && a.clamp == b.clamp && a.emoji == b.emoji && a.emojiVersion == b.emojiVersion &&
         a.clipping == b.clipping && a.clipRect == b.clipRect && a.color == b.color;
}

// What kind of texture it is: known from `known` (what it was when last
// seen) when it is the same one, found out otherwise.
enum class TextureKind : std::uint8_t { None, Pixels, Target, Other };

void Identify(const Texture* t, TextureKind& kind, const Texture* knownTexture, std::int64_t knownId, TextureKind known,
              Source& s) {
  s.texture = t ? t->GetInstanceID() : 0;
  if (!t) {
    kind = TextureKind::None;
  } else if (t == knownTexture && s.texture == knownId && known != TextureKind::None) {
    kind = known;
  } else {
    kind = dynamic_cast<const Texture2D*>(t) ? TextureKind::Pixels
           : dynamic_cast<const RenderTexture*>(t) ? TextureKind::Target
                                                   : TextureKind::Other;
  }
  s.version = kind == TextureKind::Pixels ? static_cast<const Texture2D*>(t)->version() : 0;
  s.filter = t ? t->filterMode.value() : FilterMode::Bilinear;
}

// The graphic's kind, for the log and for what it samples.
UiDrawKind KindOf(const Graphic& g) {
  if (dynamic_cast<const Image*>(&g)) return UiDrawKind::Image;
  if (dynamic_cast<const RawImage*>(&g)) return UiDrawKind::RawImage;
  if (dynamic_cast<const Text*>(&g)) return UiDrawKind::Text;
  return UiDrawKind::Other;
}

// The pictures a graphic samples, as they are now: an image's sprite's
// texture (else its material's "_MainTex"), a raw image's texture (and,
// for a render texture, its surface), a text's emoji texture.
struct Pictures {
  const Texture* main = nullptr;
  std::int64_t mainId = 0;
  TextureKind mainKind = TextureKind::None;
  const Texture* emoji = nullptr;
  std::int64_t emojiId = 0;
  TextureKind emojiKind = TextureKind::None;
  // The material and its count of changes when it was looked at, and
  // whether it named a main and an emoji texture then.
  const Material* material = nullptr;
  std::uint64_t materialChanges = 0;
  bool mainNamed = false, emojiNamed = false;
};

Source SourceOf(const Graphic& g, UiDrawKind kind, const Material* material, const Pictures& known, Pictures& now) {
  const Ids& ids = I();
  Source s;
  s.material = material;
  if (material) s.materialChanges = material->changeCount();
  // What textures the material names changes only with a write to it.
  now.material = material;
  now.materialChanges = s.materialChanges;
  if (material && (known.material != material || known.materialChanges != s.materialChanges)) {
    now.mainNamed = !material->GetTexture(ids.mainTex).empty();
    now.emojiNamed = !material->GetTexture(ids.emojiTex).empty();
  } else {
    now.mainNamed = material && known.mainNamed;
    now.emojiNamed = material && known.emojiNamed;
  }
  const Texture* texture = nullptr;
  if (kind == UiDrawKind::Image) {
    const Sprite* sprite = static_cast<const Image&>(g).activeSprite();
    s.sprite = sprite;
    if (sprite) {
      s.window = sprite->rect;
      texture = sprite->textureAsset ? sprite->textureAsset.value().get() : FindTexture(sprite->texture);
    } else if (now.mainNamed) {
      texture = FindTexture(material->GetTexture(ids.mainTex));
    }
  } else if (kind == UiDrawKind::RawImage) {
    const auto& raw = static_cast<const RawImage&>(g);
    texture = raw.texture.value().get();
    s.window = raw.uvRect;
  }
  now.main = texture;
  Identify(texture, now.mainKind, known.main, known.mainId, known.mainKind, s);
  now.mainId = s.texture;
  if (now.mainKind == TextureKind::Target) {
    const auto* rt = static_cast<const RenderTexture*>(texture);
    s.target = gpu::Queue::TargetSurface(*rt).get();
    s.clamp = rt->clampWrap;
  } else if (kind == UiDrawKind::RawImage) {
    s.clamp = false;
  }
  now.emoji = nullptr;
  now.emojiId = 0;
  now.emojiKind = TextureKind::None;
  if (kind == UiDrawKind::Text && now.emojiNamed) {
    Source e;
    now.emoji = FindTexture(material->GetTexture(ids.emojiTex));
    Identify(now.emoji, now.emojiKind, known.emoji, known.emojiId, known.emojiKind, e);
    now.emojiId = e.texture;
    s.emoji = e.texture;
    s.emojiVersion = e.version;
  }
  s.clipping = g.clipping();
  s.clipRect = g.clipRect();
  s.color = g.color;
  return s;
}

// The canvas groups' alpha over a graphic and the box its masks leave it.
struct Placement {
  float alpha = 1.0f;
  PixelBox box;
  bool shown = true;  // false: its own mask does not show it
  friend bool operator==(const Placement&, const Placement&) = default;
};

// One modifier on the way from a graphic up to its root canvas: its index
// among the draw's modifiers and how far up it stands (0: on the graphic's
// own object).
struct Link {
  int modifier = 0;
  int up = 0;
};

// The queue of the UI's default material, and of a material that names none.
constexpr int kUiQueue = 3000;

// A graphic's part of its canvas's drawing: what it was built from, the
// vertices and batches it makes (kept while nothing they come from changes),
// and its entry in the render log.
struct Slice {
  Ref<Graphic> ref;
  Graphic* graphic = nullptr;
  const Canvas* canvas = nullptr;  // its nearest canvas
  const Canvas* root = nullptr;
  UiDrawKind kind = UiDrawKind::Other;
  // The canvas groups and masks over it (Group::links), the stencil level
  // its masks leave it at, and the mask whose shape it writes (its own
  // object's, when that mask clips through the stencil).
  int linkFirst = 0, linkCount = 0;
  int level = 0;
  int writes = -1;  // a modifier index, or -1
  // What it was built from.
  bool built = false;
  int meshBuilds = -1;
  std::uint64_t placedAt = 0;
  Matrix4x4 toWorld{1.0f};
  Placement placement;
  Source source;
  Pictures pictures;
  // What it draws: vertices in world space, and batches over them (`first`
  // within `vertices`); `first` below places them in the canvas's geometry.
  std::vector<gpu::UiVertex> vertices;
  std::vector<gpu::UiBatch> runs;
  std::vector<Vector4> boxes;  // each run's box of target pixels (xMin, yMin, xMax, yMax)
  std::uint32_t pages = 0;     // the glyph atlas's pages its glyphs are on, a bit each
  int first = 0;
  // The render log's entry (none when `logged` is false), and the mark of
  // what it holds (new at each build and each gathering).
  bool logged = false;
  std::uint64_t logMark = 0;
  Rect rect;
  PixelBox box;
  Color color{0.0f};
  std::string textureName;
  bool sampled = false;
  int glyphs = 0;
  int queue = kUiQueue;  // its material's render queue
};

// A kept geometry of a group and what it lacks of the group's drawing: the
// vertices edited since it was last brought up to date, and whether its
// batches are out of date.
struct Member {
  gpu::UiGeometryRef geometry;
  int staleFirst = 0, staleEnd = 0;
  bool batchesStale = true;
};

// A run of the drawing order that one canvas's batches cover: the graphics
// of a canvas that sorts on its own (a root canvas, or a nested one that
// overrides the sorting), with those of the canvases under it that do not.
struct Group {
  Ref<Canvas> sorting;
  const Canvas* key = nullptr;
  std::vector<Slice> slices;
  std::vector<Link> links;
  bool relayout = true;  // the slices' set or order changed: every batch anew
  bool allDirty = true;  // every slice anew
  std::vector<Member> members;
  int current = -1;
  std::uint32_t pages = 0;  // the glyph atlas's pages its texts draw from
  int vertexCount = 0;      // its slices' vertices, all told
  // The marks its render log entries were last given, in order, and the
  // count of renames they were named at.
  std::vector<std::uint64_t> logMarks;
  std::uint64_t logNamed = ~std::uint64_t{0};
};

// Groups may hold this many geometries waiting to be drawn; past it a
// frame's geometry is made for that frame alone.
constexpr std::size_t kMostMembers = 8;

// What one recorder (a camera, or the screen's overlay) drew last: the set
// and order it took the graphics in and what decided them, and its groups.
struct Site {
  const void* key = nullptr;
  Ref<Camera> camera;
  bool gathered = false;
  std::uint64_t liveEpoch = 0, hierarchyEpoch = 0, transformEpoch = 0;
  // The count of components destroyed at which every slice's graphic was
  // last seen alive (0: to be seen again): a graphic dies only with that
  // count moving.
  std::uint64_t aliveAt = 0;
  std::vector<CanvasState> canvases;
  std::vector<Canvas*> roots;  // the root canvases it draws
  std::weak_ptr<RenderTexture> target;  // what it drew into last (none: the screen)
  bool drew = false;
  std::vector<Modifier> modifiers;
  bool projected = false;
  Projection projection;
  int atlasEvictions = 0;  // the glyph atlas's count of glyphs let go, as last seen
  // Whether its last draw left every slice as its graphic is, and the
  // counts of writes to what graphics are drawn from and of marks of
  // their meshes it was so at: while the first stays, the slices' sources
  // hold; while both do and nothing else the draw compares changed, the
  // slices need no look.
  bool settled = false;
  std::uint64_t settledAt = 0, settledMarks = 0;
  std::vector<std::unique_ptr<Group>> groups;  // in drawing order
};

struct Item {
  Graphic* graphic;
  const Canvas* canvas;
  const Canvas* root;
};

// A piece of a group's drawing for the batch builder: a run of a slice, or
// a mask's shape taken out of the stencil again (`look` with its vertices
// in the geometry), the box of target pixels it covers, and whether nothing
// may be drawn across it (a mask's shape going in or out).
struct Piece {
  const gpu::UiBatch* look = nullptr;
  int first = 0, count = 0;  // its vertices in the geometry
  Vector4 box{0.0f};
  bool barrier = false;
  int depth = 0, lookId = 0;
};

// Pieces by the cells of target pixels their boxes reach, for finding the
// pieces a piece overlaps. A cell lists its pieces up to kMostListed; the
// pieces it takes past that (a pile of graphics on one spot) are kept as a
// summary alone, which every piece that reaches the box they cover takes
// as overlapping: the summary raises a level as high as any of them could,
// never lower, and a cell costs a bounded walk however many pieces it holds.
struct Grid {
  static constexpr int kCell = 64;
  static constexpr std::size_t kMostListed = 128;
  // The pieces a cell took past its list: the box they cover, the highest
  // level among them and that piece's look (-1: a look not told apart), and
  // the highest level among the pieces of other looks (-1: none).
  struct Summary {
    bool used = false;  // the cell holds pieces (it is in `touched`)
    bool any = false;   // the summary holds pieces
    Vector4 box{0.0f};
    int top = -1, topLook = -1, other = -1;

    void Take(const Vector4& b, int depth, int look) {
      box = any ? Vector4(std::min(box.x, b.x), std::min(box.y, b.y), std::max(box.z, b.z), std::max(box.w, b.w)) : b;
      any = true;
      if (look >= 0 && look == topLook) {
        top = std::max(top, depth);
      } else if (depth > top) {
        other = top;
        top = depth;
        topLook = look;
      } else {
        other = std::max(other, depth);
      }
    }
    // The level a piece of `look` (-1: not told apart) standing over all of
    // them must reach.
    int Under(int look) const { return look >= 0 && look == topLook ? std::max(top, other + 1) : top + 1; }
  };
  // A listed piece, with what the walk reads of it: its box, its level and
  // its look's number in Order.
  struct Entry {
    Vector4 box;
    int depth = 0, lookId = 0, piece = 0;
  };
  PixelBox view;
  int columns = 0, rows = 0;
  std::vector<std::vector<Entry>> cells;
  std::vector<Summary> summaries;
  std::vector<int> touched;

  void Cover(const PixelBox& v) {
    view = v;
    columns = std::max(1, (v.x1 - v.x0 + kCell - 1) / kCell);
    rows = std::max(1, (v.y1 - v.y0 + kCell - 1) / kCell);
    if (cells.size() < static_cast<std::size_t>(columns * rows)) {
      cells.resize(static_cast<std::size_t>(columns * rows));
      summaries.resize(cells.size());
    }
  }
  // The cells the box reaches: x0..x1, y0..y1 inclusive.
  void Span(const Vector4& b, int& x0, int& y0, int& x1, int& y1) const {
    // Held to the grid before it becomes a whole number: a box far past the
    // view (a graphic made wider than any screen) has a cell no int holds.
    auto cell = [](float v, int origin, int n) {
      const float c = std::floor((v - static_cast<float>(origin)) / kCell);
      return !(c > 0.0f) ? 0 : c >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(c);
    };
    x0 = cell(b.x, view.x0, columns);
    x1 = cell(b.z, view.x0, columns);
    y0 = cell(b.y, view.y0, rows);
    y1 = cell(b.w, view.y0, rows);
  }
  int Index(int x, int y) const { return y * columns + x; }
  void Clear() {
    for (int c : touched) {
      cells[static_cast<std::size_t>(c)].clear();
      summaries[static_cast<std::size_t>(c)] = Summary{};
    }
    touched.clear();
  }
};

struct RendererState {
  std::vector<std::unique_ptr<Site>> sites;
  // Scratch of the gathering and of a frame's checks (their room kept).
  std::vector<Item> items;
  std::vector<DrawOrderKey> keys;
  std::vector<int> itemOrder;
  std::vector<CanvasState> canvases;
  std::vector<Modifier> modifiers;
  std::vector<std::pair<const GameObject*, int>> modifiersByObject;
  std::vector<std::pair<const GameObject*, int>> slicesByObject;
  std::vector<std::pair<const Graphic*, int>> oldSlices;
  std::vector<std::unique_ptr<Group>> oldGroups;
  std::vector<Slice> slices;
  std::vector<gpu::UiBatch> runs;
  std::vector<Vector4> boxes;
  std::vector<int> open;  // masks open in a batch list, innermost last
  std::vector<Piece> pieces;
  std::vector<gpu::UiBatch> closings;  // the looks of masks' shapes taken out again
  std::vector<int> order;  // pieces in the order they are drawn
  std::vector<int> looks;  // the first piece of each look seen
  Grid grid;
  // The count of renames each entry of the render log's UI draws was named at.
  std::vector<std::uint64_t> logNames;
  // The slices of a group rebuilt this frame whose runs alone cover other
  // pixels than before: each slice's index and where its runs' boxes as
  // they were begin in `movedBoxes`.
  std::vector<std::pair<int, int>> moved;
  std::vector<Vector4> movedBoxes;
  std::uint64_t logMarks = 0;  // the last mark a slice's log entry was given
};

RendererState& R() {
  static RendererState r;
  return r;
}

[[maybe_unused]] const ResetRegistration kReset{"engine::UiRenderer", reset_rank::kEngine,
                                                [] { R().sites.clear(); }};

// ---- the draw's canvases and modifiers ---------------------------------------

void CanvasStates(const Camera* camera, std::vector<CanvasState>& out, const std::vector<CanvasState>* known) {
  out.clear();
  for (const Canvas* c : Canvas::liveCanvases()) {
    CanvasState s;
    s.canvas = c;
    s.mode = c->renderMode;
    s.layer = SortingLayer::GetLayerValueFromName(c->sortingLayerName);
    s.order = c->sortingOrder;
    s.overrideSorting = c->overrideSorting;
    // Whether a canvas is a root changes with the hierarchy only: a known
    // list (gathered since the last change) says it without a walk.
    if (known && out.size() < known->size() && (*known)[out.size()].canvas == c)
      s.root = (*known)[out.size()].root;
    else
      s.root = c->isRootCanvas();
    s.drawn = s.root && DrawnBy(*c, camera);
    out.push_back(s);
  }
}

void Modifiers(const Projection& proj, std::vector<Modifier>& out) {
  out.clear();
  for (const CanvasGroup* g : CanvasGroup::liveGroups()) {
    Modifier m;
    m.object = g->gameObject();
    m.group = g;
    m.alpha = g->alpha;
    m.ignoreParentGroups = g->ignoreParentGroups;
    out.push_back(m);
  }
  for (const Mask* k : Mask::liveMasks()) {
    Modifier m;
    m.object = k->gameObject();
    m.mask = k;
    m.showMaskGraphic = k->showMaskGraphic;
    if (const RectTransform* rt = m.object->rectTransform()) m.box = BoxOf(proj.Bounds(*rt, rt->rect()));
    out.push_back(m);
  }
  for (const RectMask2D* k : RectMask2D::liveMasks()) {
    Modifier m;
    m.object = k->gameObject();
    m.rectMask = k;
    m.padding = k->padding;
    if (const RectTransform* rt = m.object->rectTransform()) {
      Rect r = rt->rect();
      r.x += m.padding.x;
      r.y += m.padding.y;
      r.width -= m.padding.x + m.padding.z;
      r.height -= m.padding.y + m.padding.w;
      m.box = BoxOf(proj.Bounds(*rt, r));
    }
    out.push_back(m);
  }
}

// The alpha and box the links leave the slice's graphic (inside the view).
Placement Place(const Slice& s, const Group& group, const std::vector<Modifier>& mods, const Projection& proj) {
  Placement p;
  p.alpha = s.graphic->color.value().a;
  p.box = proj.view;
  bool groups = true, lastGroup = false;
  int up = 0;
  for (int i = 0; i < s.linkCount; ++i) {
    const Link& l = group.links[static_cast<std::size_t>(s.linkFirst + i)];
    if (l.up != up) {
      groups = groups && !lastGroup;
      lastGroup = false;
      up = l.up;
    }
    const Modifier& m = mods[static_cast<std::size_t>(l.modifier)];
    if (m.group) {
      if (groups) {
        p.alpha *= m.alpha;
        lastGroup = lastGroup || m.ignoreParentGroups;
      }
    } else {
      if (m.mask && l.up == 0 && !m.showMaskGraphic) p.shown = false;
      p.box = p.box.Intersect(m.box);
    }
  }
  return p;
}

// ---- building a slice ----------------------------------------------------------

// Appends triangles (to a slice, or to a pass's own), one run for as long
// as the look stays; a glyph's page goes into `pages`.
struct Emitter {
  std::vector<gpu::UiVertex>* vertices = nullptr;
  std::vector<gpu::UiBatch>* runs = nullptr;
  gpu::UiBatch look;
  Matrix4x4 toWorld{1.0f};
  float alpha = 1.0f;  // the canvas groups'
  std::uint32_t pages = 0;

  void Vertex(const Vector3& local, Color32 c, float u0, float v0, float u1, float v1, gpu::UiShade shade) {
    const Vector4 w = toWorld * Vector4(local, 1.0f);
    const auto a = static_cast<std::uint8_t>(std::lround(static_cast<float>(c.a) * alpha));
    vertices->push_back({w.x, w.y, w.z, c.r, c.g, c.b, a, u0, v0, u1, v1, static_cast<float>(shade)});
  }
  void EndTriangle() {
    if (runs->empty() || !runs->back().SameLook(look)) {
      gpu::UiBatch b = look;
      b.first = static_cast<int>(vertices->size()) - 3;
      b.count = 0;
      runs->push_back(std::move(b));
    }
    runs->back().count += 3;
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
  if (e.look.main.surface != page) e.look.main.surface = page;
  if (g.page >= 0 && g.page < 32) e.pages |= 1u << g.page;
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

// The state a material asks for, on the draw's defaults, for a graphic
// `aspect` times as wide as high on the target.
void MaterialState(const Material& m, float aspect, gpu::UiBatch& look) {
  const Ids& ids = I();
  look.state.stencilComp = Code(m, ids.stencilComp, 0);
  look.state.stencilRef = Code(m, ids.stencil, 0);
  look.state.stencilOp = Code(m, ids.stencilOp, 0);
  look.state.stencilReadMask = Code(m, ids.stencilRead, 255);
  look.state.stencilWriteMask = Code(m, ids.stencilWrite, 255);
  look.state.colorMask = Code(m, ids.colorMask, 15);
  if (m.HasProperty(ids.zTest) && Code(m, ids.zTest, 4) == 8) look.state.depthTest = false;
  const std::string& shader = m.shaderName();
  if (shader == "UI/DefaultGray") {
    look.program = gpu::UiProgram::Gray;
    look.params.x = m.HasProperty(ids.grayAmount) ? m.GetFloat(ids.grayAmount) : 1.0f;
  } else if (shader == "UI/NoAlpha") {
    look.program = gpu::UiProgram::NoAlpha;
  } else if (shader == "UI/MaskScreenSwitch") {
    look.program = gpu::UiProgram::MaskSwitch;
    look.params.x = m.GetFloat(ids.progress);
    // The opening is round on the target, whatever the picture's shape.
    look.params.y = aspect;
  }
}

// Builds the slice's vertices, batches and log entry from its graphic as it
// is now.
void Build(Slice& s, const Group& group, const std::vector<Modifier>& mods, const Projection& proj) {
  Graphic& g = *s.graphic;
  s.built = true;
  s.logMark = ++R().logMarks;
  s.vertices.clear();
  s.runs.clear();
  s.boxes.clear();
  s.pages = 0;
  s.logged = false;
  s.glyphs = 0;
  s.textureName.clear();
  s.sampled = false;
  s.meshBuilds = g.meshBuilds();
  const RectTransform* rt = g.rectTransform();
  s.placedAt = rt ? rt->placementSerial() : 0;
  s.toWorld = rt ? rt->localToWorldMatrix() : Matrix4x4(1.0f);
  s.placement = Place(s, group, mods, proj);
  // Held: the mesh's modifiers run below may set another.
  const std::shared_ptr<Material> material = g.material();
  s.queue = material && material->renderQueue() >= 0 ? material->renderQueue() : kUiQueue;
  const Pictures known = s.pictures;
  s.source = SourceOf(g, s.kind, material.get(), known, s.pictures);
  if (!rt) return;

  const bool writer = s.writes >= 0;
  float alpha = s.placement.alpha;
  PixelBox box = s.placement.box;
  const float groups = g.color.value().a > 0.0f ? alpha / g.color.value().a : 0.0f;
  if (g.clipping())
    if (const RectTransform* canvasRt = s.root->gameObject()->rectTransform())
      box = box.Intersect(BoxOf(proj.Bounds(*canvasRt, g.clipRect())));
  const Color color(g.color.value().r, g.color.value().g, g.color.value().b, alpha);
  // Drawn in colour when it shows; a mask's graphic draws its shape all the same.
  const bool shows = s.placement.shown && Color32::FromColor(color).a != 0;
  if (!shows && !writer) return;
  const Rect local = rt->rect();
  const Vector4 bounds = proj.Bounds(s.toWorld, local);
  // The mesh may reach past the rect (a shadow, an outline): the masks and
  // the view clip it, the rect does not.
  const PixelBox clip = box;
  box = box.Intersect(BoxOf(bounds));

  const Ids& ids = I();
  gpu::SurfaceRef picture;
  Vector4 window{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in 0..1 of the texture
  bool clampUv = true;
  const Texture* texture = s.pictures.main;
  const Text* text = nullptr;
  if (s.kind == UiDrawKind::Image) {
    if (const Sprite* sprite = static_cast<const Image&>(g).activeSprite()) {
      s.textureName.assign(sprite->name());
      picture = gpu::Queue::SurfaceOf(texture);
      const Vector4& sr = sprite->rect;
      if (picture && sr.z > 0.0f && sr.w > 0.0f && picture->width > 0 && picture->height > 0) {
        const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
        window = {sr.x / w, sr.y / h, sr.z / w, sr.w / h};
      }
    } else if (texture) {
      picture = gpu::Queue::SurfaceOf(texture);
    }
  } else if (s.kind == UiDrawKind::RawImage) {
    if (texture) {
      s.textureName.assign(texture->name());
      picture = gpu::Queue::SurfaceOf(texture);
      window = s.source.window;
      clampUv = s.pictures.mainKind == TextureKind::Target && s.source.clamp;
    }
  } else if (s.kind == UiDrawKind::Text) {
    text = static_cast<const Text*>(&g);
  }
  if (shows) {
    s.logged = true;
    s.rect = {bounds.x, bounds.y, bounds.z - bounds.x, bounds.w - bounds.y};
    s.box = box.empty() ? PixelBox{} : box;
    s.color = color;
    s.sampled = picture != nullptr;
  }
  if (clip.empty() || !gpu::Queue::Recording()) return;

  Emitter e;
  e.vertices = &s.vertices;
  e.runs = &s.runs;
  e.toWorld = s.toWorld;
  e.alpha = groups;
  gpu::UiBatch& look = e.look;
  look.state.scissor = true;
  look.state.scissorBox = clip;
  look.state.blend = true;
  look.state.depthTest = proj.camera;
  if (material) MaterialState(*material, bounds.w > bounds.y ? (bounds.z - bounds.x) / (bounds.w - bounds.y) : 1.0f, look);
  // Under masks that clip through the stencil, their level decides where it
  // draws; a mask's own graphic raises the level inside its shape.
  if (s.level > 0 || writer) {
    look.state.stencilComp = kEqual;
    look.state.stencilRef = static_cast<std::uint8_t>(s.level);
    look.state.stencilReadMask = 255;
    look.state.stencilWriteMask = 255;
    look.state.stencilOp = writer ? kIncrement : 0;
    if (writer) {
      look.shapeBelow = kShapeBelow;
      if (!shows) look.state.colorMask = 0;
    }
  }
  const bool linear = !texture || texture->filterMode != FilterMode::Point;

  const VertexHelper& mesh = g.mesh();
  const VertexHelper::Vertices& verts = mesh.vertices();
  const VertexHelper::Indices& idx = mesh.indices();
  const int n = static_cast<int>(verts.size());
  Font* font = text ? text->fontFile() : nullptr;
  float ppu = 0.0f;
  const bool world = s.root->renderMode == RenderMode::WorldSpace;
  float laidOutAt = 0.0f;  // the size of the glyphs' layout, and the pixel size drawn for it
  int pixelSize = 0;
  if (text) {
    // Screen-space texts land one atlas pixel on one target pixel; world
    // texts are filtered.
    look.main = {gpu::Queue::AtlasSurface(0), world, true};
    if (material && !material->GetTexture(ids.emojiTex).empty()) {
      const Texture* emoji = s.pictures.emoji;
      look.second = {gpu::Queue::SurfaceOf(emoji), !emoji || emoji->filterMode != FilterMode::Point, true};
    }
    ppu = proj.PixelsPerUnit(e.toWorld, local.center());
  } else {
    look.main = {picture, linear, clampUv};
  }
  const Vector4& wr = window;
  int glyphs = 0;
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
        EmitGlyph(e, *font, pixelSize, v, glyphs);
        continue;
      }
      const bool emoji = v[0]->uv1.x != 0.0f || v[0]->uv1.y != 0.0f;
      if (!emoji || !look.second.surface) continue;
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
  s.glyphs = glyphs / 2;
  s.pages = e.pages;
  // Each run's box on the target, a little wide: the batches may draw
  // what does not overlap in any order.
  for (const gpu::UiBatch& run : s.runs) {
    Vector2 lo(0.0f), hi(0.0f);
    for (int k = run.first; k < run.first + run.count; ++k) {
      const gpu::UiVertex& v = s.vertices[static_cast<std::size_t>(k)];
      const Vector2 p = proj.ToPixels({v.x, v.y, v.z});
      lo = k == run.first ? p : glm::min(lo, p);
      hi = k == run.first ? p : glm::max(hi, p);
    }
    s.boxes.push_back({lo.x - 0.5f, lo.y - 0.5f, hi.x + 0.5f, hi.y + 0.5f});
  }
}

// Whether anything the slice was built from has changed since. With
// `sourcesHeld`, nothing its source is taken from was written since it
// was last compared.
bool Changed(Slice& s, const Group& group, const std::vector<Modifier>& mods, const Projection& proj,
             bool moved, bool replaced, bool sourcesHeld) {
  Graphic& g = *s.graphic;
  if (!g.meshHolds()) (void)g.mesh();
  if (g.meshBuilds() != s.meshBuilds) return true;
  if (!sourcesHeld) {
    Pictures now;
    if (!(SourceOf(g, s.kind, g.materialInUse(), s.pictures, now) == s.source)) return true;
  }
  if (moved) {
    // The serial the mesh's check took, unless a transform moved since.
    const std::uint64_t placed = g.placedSerial();
    if (placed != s.placedAt) {
      s.placedAt = placed;
      const RectTransform* rt = g.rectTransform();
      if (rt && rt->localToWorldMatrix() != s.toWorld) return true;
    }
  }
  // The canvas groups and masks over it, or their values, changed.
  if (replaced && !(Place(s, group, mods, proj) == s.placement)) return true;
  return false;
}

// ---- a group's geometry -----------------------------------------------------------

bool Overlap(const Vector4& a, const Vector4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }

// Orders the pieces [from, to), none a barrier, as toolkits batch: a piece
// stands one level above every earlier piece it overlaps that looks
// otherwise (at the level of one that looks the same), and the pieces go
// level by level, those of one look together, each look's in drawing
// order. What overlaps is drawn in the order it was; what does not may be
// drawn in any, so that pieces of one look far apart become one batch.
// Where more pieces reach a cell than its list holds (Grid), a piece may
// stand higher than that (fewer merges, never out of order), so that the
// cost grows with the pieces, not with their pairs.
void Order(std::vector<Piece>& pieces, int from, int to, std::vector<int>& order) {
  RendererState& r = R();
  Grid& grid = r.grid;
  std::vector<int>& looks = r.looks;
  looks.clear();
  // Looks beyond this many are not told apart from the rest: each takes a
  // level of its own.
  constexpr std::size_t kMostLooks = 64;
  for (int i = from; i < to; ++i) {
    Piece& p = pieces[static_cast<std::size_t>(i)];
    p.lookId = -1;
    for (std::size_t k = 0; k < looks.size(); ++k)
      if (const gpu::UiBatch* l = pieces[static_cast<std::size_t>(looks[k])].look; l == p.look || l->SameLook(*p.look)) {
        p.lookId = static_cast<int>(k);
        break;
      }
    if (p.lookId < 0) {
      p.lookId = static_cast<int>(looks.size());
      if (looks.size() < kMostLooks) looks.push_back(i);
    }
    // The look as the cells' summaries tell it: one past the looks told
    // apart matches none.
    const int told = p.lookId < static_cast<int>(kMostLooks) ? p.lookId : -1;
    int x0, y0, x1, y1;
    grid.Span(p.box, x0, y0, x1, y1);
    int depth = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int c = grid.Index(x, y);
        std::vector<Grid::Entry>& cell = grid.cells[static_cast<std::size_t>(c)];
        std::size_t kept = 0;
        for (std::size_t e = 0; e < cell.size(); ++e) {
          const Grid::Entry& q = cell[e];
          if (Overlap(p.box, q.box)) {
            // Looks told apart are the same when their numbers are; two
            // past them are compared.
            const bool same = q.lookId == p.lookId &&
                              (told >= 0 || pieces[static_cast<std::size_t>(q.piece)].look->SameLook(*p.look));
            depth = std::max(depth, q.depth + (same ? 0 : 1));
            // An earlier piece it overlaps and covers: whatever overlaps
            // that one overlaps this one, which stands at least as high
            // for every look, and this one is listed in every cell that one
            // reaches. This one stands for it from now on.
            if (p.box.x <= q.box.x && p.box.y <= q.box.y && p.box.z >= q.box.z && p.box.w >= q.box.w) continue;
          }
          if (kept != e) cell[kept] = q;
          ++kept;
        }
        cell.resize(kept);
        const Grid::Summary& sum = grid.summaries[static_cast<std::size_t>(c)];
        if (sum.any && Overlap(p.box, sum.box)) depth = std::max(depth, sum.Under(told));
      }
    p.depth = depth;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int c = grid.Index(x, y);
        std::vector<Grid::Entry>& cell = grid.cells[static_cast<std::size_t>(c)];
        Grid::Summary& sum = grid.summaries[static_cast<std::size_t>(c)];
        if (!sum.used) {
          sum.used = true;
          grid.touched.push_back(c);
        }
        if (cell.size() < Grid::kMostListed)
          cell.push_back({p.box, depth, p.lookId, i});
        else
          sum.Take(p.box, depth, told);
      }
  }
  grid.Clear();
  const std::size_t at = order.size();
  for (int i = from; i < to; ++i) order.push_back(i);
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), [&pieces](int a, int b) {
    const Piece& pa = pieces[static_cast<std::size_t>(a)];
    const Piece& pb = pieces[static_cast<std::size_t>(b)];
    if (pa.depth != pb.depth) return pa.depth < pb.depth;
    if (pa.lookId != pb.lookId) return pa.lookId < pb.lookId;
    return a < b;
  });
}

// Whether the slices that moved (R().moved) overlap other pieces than they
// did: the batches' order comes from which pieces overlap which and their
// looks alone, so while every overlap stays the batches stand. Past a few
// moved slices the batches are made anew rather than compared.
bool OverlapsChanged(const Group& group) {
  const RendererState& r = R();
  constexpr std::size_t kMostMoved = 8;
  if (r.moved.size() > kMostMoved) return true;
  // A box as it was: a moved slice's old one, else the same as now.
  auto before = [&r, &group](int slice, std::size_t run) -> const Vector4& {
    for (const auto& [index, at] : r.moved)
      if (index == slice) return r.movedBoxes[static_cast<std::size_t>(at) + run];
    return group.slices[static_cast<std::size_t>(slice)].boxes[run];
  };
  for (const auto& [index, at] : r.moved) {
    const Slice& m = group.slices[static_cast<std::size_t>(index)];
    for (std::size_t k = 0; k < m.boxes.size(); ++k) {
      const Vector4& now = m.boxes[k];
      const Vector4& was = r.movedBoxes[static_cast<std::size_t>(at) + k];
      for (std::size_t j = 0; j < group.slices.size(); ++j) {
        const Slice& o = group.slices[j];
        for (std::size_t l = 0; l < o.boxes.size(); ++l) {
          if (static_cast<int>(j) == index && l == k) continue;
          if (Overlap(now, o.boxes[l]) != Overlap(was, before(static_cast<int>(j), l))) return true;
        }
      }
    }
  }
  return false;
}

// The batches of the group's drawing and the indices they draw: each
// slice's runs, a mask's shape taken out of the stencil again after the
// last graphic inside it, ordered as Order says between the masks' shapes,
// and merged where the look stays.
void BuildBatches(Group& group, const PixelBox& view, gpu::UiGeometry& out) {
  RendererState& r = R();
  std::vector<Piece>& pieces = r.pieces;
  std::size_t count = 0;
  auto piece = [&pieces, &count]() -> Piece& {
    if (count == pieces.size()) pieces.emplace_back();
    return pieces[count++];
  };
  std::vector<int>& open = r.open;
  open.clear();
  // Room for every closing look first: the pieces point at them.
  std::vector<gpu::UiBatch>& closings = r.closings;
  closings.clear();
  std::size_t closing = 0;
  for (const Slice& s : group.slices)
    if (s.writes >= 0) closing += s.runs.size();
  closings.reserve(closing);
  auto close = [&](int writer) {
    const Slice& w = group.slices[static_cast<std::size_t>(writer)];
    for (std::size_t k = 0; k < w.runs.size(); ++k) {
      closings.push_back(w.runs[k]);
      gpu::UiBatch& look = closings.back();
      look.state.stencilRef = static_cast<std::uint8_t>(w.level + 1);
      look.state.stencilOp = kDecrement;
      look.state.colorMask = 0;
      Piece& p = piece();
      p.look = &look;
      p.first = w.first + w.runs[k].first;
      p.count = w.runs[k].count;
      p.box = w.boxes[k];
      p.barrier = true;
    }
  };
  auto inside = [&group](const Slice& s, int mask) {
    for (int i = 0; i < s.linkCount; ++i)
      if (group.links[static_cast<std::size_t>(s.linkFirst + i)].modifier == mask) return true;
    return false;
  };
  for (std::size_t i = 0; i < group.slices.size(); ++i) {
    const Slice& s = group.slices[i];
    while (!open.empty()) {
      const Slice& w = group.slices[static_cast<std::size_t>(open.back())];
      if (inside(s, w.writes)) break;
      close(open.back());
      open.pop_back();
    }
    for (std::size_t k = 0; k < s.runs.size(); ++k) {
      Piece& p = piece();
      p.look = &s.runs[k];
      p.first = s.first + s.runs[k].first;
      p.count = s.runs[k].count;
      p.box = s.boxes[k];
      p.barrier = s.writes >= 0;
    }
    if (s.writes >= 0) open.push_back(static_cast<int>(i));
  }
  while (!open.empty()) {
    close(open.back());
    open.pop_back();
  }

  std::vector<int>& order = r.order;
  order.clear();
  r.grid.Cover(view);
  for (int i = 0; i < static_cast<int>(count);) {
    if (pieces[static_cast<std::size_t>(i)].barrier) {
      order.push_back(i++);
      continue;
    }
    int to = i + 1;
    while (to < static_cast<int>(count) && !pieces[static_cast<std::size_t>(to)].barrier) ++to;
    Order(pieces, i, to, order);
    i = to;
  }

  out.batches.clear();
  out.indices.clear();
  const gpu::UiBatch* last = nullptr;
  for (int i : order) {
    const Piece& p = pieces[static_cast<std::size_t>(i)];
    if (p.count <= 0) continue;
    if (!last || (last != p.look && !last->SameLook(*p.look))) {
      out.batches.push_back(*p.look);
      out.batches.back().first = static_cast<int>(out.indices.size());
      out.batches.back().count = 0;
      last = p.look;
    }
    for (int v = p.first; v < p.first + p.count; ++v) out.indices.push_back(static_cast<std::uint32_t>(v));
    out.batches.back().count += p.count;
  }
  out.indicesEdited = true;
  // The closing looks' pictures are let go: the geometry holds them through its batches.
  closings.clear();
}

// The group's geometry into the pass, with the sorting its canvas draws at
// among the pass's transparent renderers: at its layer and order, after
// those of lower queues than all its graphics' (an overlay material's 4000
// draws its graphics over the scene's effects).
void Hand(gpu::Command& pass, const Group& group, const gpu::UiGeometryRef& geometry) {
  gpu::Command::Sorting sorting;
  if (const Canvas* c = group.sorting.get()) {
    sorting.layer = SortingLayer::GetLayerValueFromName(c->sortingLayerName);
    sorting.order = c->sortingOrder;
  }
  if (!group.slices.empty()) {
    sorting.queue = group.slices.front().queue;
    for (const Slice& s : group.slices) sorting.queue = std::min(sorting.queue, s.queue);
  }
  pass.canvases.push_back(geometry);
  pass.canvasSorting.push_back(sorting);
}

void CopyVertices(const Group& group, gpu::UiGeometry& g, int first, int end) {
  end = std::min(end, static_cast<int>(g.vertices.size()));
  if (first >= end) return;
  for (const Slice& s : group.slices) {
    const int n = static_cast<int>(s.vertices.size());
    const int lo = std::max(first, s.first), hi = std::min(end, s.first + n);
    if (lo < hi)
      std::copy(s.vertices.begin() + (lo - s.first), s.vertices.begin() + (hi - s.first),
                g.vertices.begin() + lo);
  }
  g.Edited(first, end);
}

void Widen(int& first, int& end, int lo, int hi) {
  if (lo >= hi) return;
  if (first >= end) {
    first = lo;
    end = hi;
    return;
  }
  first = std::min(first, lo);
  end = std::max(end, hi);
}

// A kept geometry whose batches are out of date is drawn by no command
// once none holds it, and its batches are made anew when it is picked
// again: the pictures they sample (a frozen screen's, 8 MiB on the device)
// go meanwhile rather than wait for that.
void LetStaleBatchesGo(Group& group) {
  for (std::size_t i = 0; i < group.members.size(); ++i) {
    Member& m = group.members[i];
    if (static_cast<int>(i) != group.current && m.batchesStale && m.geometry.use_count() == 1)
      m.geometry->batches.clear();
  }
}

// The group's geometry as its slices are now (Group::vertexCount
// vertices): the edits of this frame (vertices [first, end), and whether
// the batches changed) go into a kept geometry no waiting command holds,
// with what that one missed before.
const gpu::UiGeometryRef& Geometry(Group& group, const PixelBox& view, int first, int end, bool relayout) {
  const int total = group.vertexCount;
  const bool edited = first < end || relayout;
  if (!edited && group.current >= 0) {
    LetStaleBatchesGo(group);
    return group.members[static_cast<std::size_t>(group.current)].geometry;
  }
  for (Member& m : group.members) {
    Widen(m.staleFirst, m.staleEnd, first, end);
    m.batchesStale = m.batchesStale || relayout;
  }
  Member* pick = nullptr;
  if (group.current >= 0 && group.members[static_cast<std::size_t>(group.current)].geometry.use_count() == 1)
    pick = &group.members[static_cast<std::size_t>(group.current)];
  for (std::size_t i = 0; !pick && i < group.members.size(); ++i)
    if (group.members[i].geometry.use_count() == 1) pick = &group.members[i];
  if (!pick) {
    if (group.members.size() >= kMostMembers) {
      // Every kept one waits to be drawn: this frame's is its own.
      group.members.erase(group.members.begin());
      if (group.current >= 0) --group.current;
    }
    group.members.push_back({std::make_shared<gpu::UiGeometry>(), 0, 0, true});
    pick = &group.members.back();
  }
  // What it lacks: what was edited since it was last brought up to date,
  // and everything when its size changed.
  gpu::UiGeometry& g = *pick->geometry;
  if (static_cast<int>(g.vertices.size()) != total) {
    g.vertices.resize(static_cast<std::size_t>(total));
    pick->staleFirst = 0;
    pick->staleEnd = total;
  }
  CopyVertices(group, g, pick->staleFirst, pick->staleEnd);
  pick->staleFirst = pick->staleEnd = 0;
  if (pick->batchesStale) {
    BuildBatches(group, view, g);
    pick->batchesStale = false;
  }
  group.current = static_cast<int>(pick - group.members.data());
  LetStaleBatchesGo(group);
  return pick->geometry;
}

// ---- gathering -------------------------------------------------------------------

Site& SiteFor(const Camera* camera) {
  RendererState& r = R();
  std::erase_if(r.sites, [](const std::unique_ptr<Site>& s) { return s->key && !s->camera; });
  for (auto& s : r.sites)
    if (s->key == camera) return *s;
  r.sites.push_back(std::make_unique<Site>());
  Site& s = *r.sites.back();
  s.key = camera;
  s.camera = Ref<Camera>(const_cast<Camera*>(camera));
  return s;
}

// The slices of a group's graphics in drawing order; a graphic it held
// before keeps its slice (and what it built), and the rest are new.
void Fill(Group& group, const std::vector<Item>& items, const std::vector<int>& order, std::size_t from,
          std::size_t to) {
  RendererState& r = R();
  r.oldSlices.clear();
  for (std::size_t i = 0; i < group.slices.size(); ++i)
    if (group.slices[i].ref) r.oldSlices.emplace_back(group.slices[i].graphic, static_cast<int>(i));
  std::sort(r.oldSlices.begin(), r.oldSlices.end());
  r.slices.clear();
  for (std::size_t k = from; k < to; ++k) {
    const Item& it = items[static_cast<std::size_t>(order[k])];
    auto found = std::lower_bound(r.oldSlices.begin(), r.oldSlices.end(), it.graphic,
                                  [](const std::pair<const Graphic*, int>& e, const Graphic* g) { return e.first < g; });
    if (found != r.oldSlices.end() && found->first == it.graphic && found->second >= 0) {
      r.slices.push_back(std::move(group.slices[static_cast<std::size_t>(found->second)]));
      found->second = -1;
    } else {
      r.slices.emplace_back();
      r.slices.back().ref = Ref<Graphic>(it.graphic);
      r.slices.back().graphic = it.graphic;
      r.slices.back().kind = KindOf(*it.graphic);
    }
    Slice& s = r.slices.back();
    s.canvas = it.canvas;
    s.root = it.root;
    s.logMark = ++r.logMarks;
  }
  group.slices.swap(r.slices);
  r.slices.clear();
}

// The modifiers over each slice, its stencil level, and the masks whose
// shape a slice writes: a mask clips through the stencil when its own
// object's graphic is drawn in the same group (before what it holds); a
// mask without one there clips by its rect alone.
void Link(Group& group, const std::vector<Modifier>& mods) {
  RendererState& r = R();
  r.slicesByObject.clear();
  for (std::size_t i = 0; i < group.slices.size(); ++i)
    r.slicesByObject.emplace_back(group.slices[i].graphic->gameObject(), static_cast<int>(i));
  std::sort(r.slicesByObject.begin(), r.slicesByObject.end());
  auto sliceOf = [&r](const GameObject* go) {
    auto it = std::lower_bound(r.slicesByObject.begin(), r.slicesByObject.end(), std::make_pair(go, INT_MIN));
    return it != r.slicesByObject.end() && it->first == go ? it->second : -1;
  };
  group.links.clear();
  for (std::size_t i = 0; i < group.slices.size(); ++i) {
    Slice& s = group.slices[i];
    s.linkFirst = static_cast<int>(group.links.size());
    const int level = s.level;
    s.level = 0;
    int writes = -1;
    const GameObject* self = s.graphic->gameObject();
    const GameObject* rootObject = s.root->gameObject();
    bool masks = true;
    int up = 0;
    for (const GameObject* go = self; go; ++up) {
      auto it = std::lower_bound(r.modifiersByObject.begin(), r.modifiersByObject.end(), std::make_pair(go, INT_MIN));
      for (; it != r.modifiersByObject.end() && it->first == go; ++it) {
        const Modifier& m = mods[static_cast<std::size_t>(it->second)];
        if (!m.group && (!masks || !go->rectTransform())) continue;
        group.links.push_back({it->second, up});
        if (!m.mask) continue;
        const int owner = sliceOf(go);
        if (owner < 0 || owner > static_cast<int>(i)) continue;
        if (go == self) {
          if (writes < 0) writes = it->second;
        } else {
          ++s.level;
        }
      }
      masks = masks && go != rootObject;  // masks above the root canvas do not reach into it
      const Transform* p = go->transform()->parent();
      go = p ? p->gameObject() : nullptr;
    }
    s.linkCount = static_cast<int>(group.links.size()) - s.linkFirst;
    // Drawn at another stencil level, or writing another mask, it is built
    // anew; so is one whose modifiers changed (its placement may have).
    if (writes != s.writes || level != s.level) s.built = false;
    s.writes = writes;
  }
}

void Gather(Site& site, const Camera* camera, const std::vector<Modifier>& mods) {
  RendererState& r = R();
  r.items.clear();
  r.itemOrder.clear();
  for (Graphic* g : Graphic::liveGraphics()) {
    const Canvas* canvas = g->canvas();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const Canvas* root = canvas->rootCanvas();
    if (!root->isActiveAndEnabled() || !DrawnBy(*root, camera)) continue;
    const int index = static_cast<int>(r.items.size());
    r.items.push_back({g, canvas, root});
    if (r.keys.size() <= static_cast<std::size_t>(index)) r.keys.emplace_back();
    DrawOrderKey::Make(*g, *canvas, r.keys[static_cast<std::size_t>(index)]);
    r.itemOrder.push_back(index);
  }
  std::sort(r.itemOrder.begin(), r.itemOrder.end(), [&r](int a, int b) {
    const DrawOrderKey& ka = r.keys[static_cast<std::size_t>(a)];
    const DrawOrderKey& kb = r.keys[static_cast<std::size_t>(b)];
    if (DrawOrderKey::Above(kb, ka)) return true;
    if (DrawOrderKey::Above(ka, kb)) return false;
    return a < b;
  });
  r.modifiersByObject.clear();
  for (std::size_t i = 0; i < mods.size(); ++i) r.modifiersByObject.emplace_back(mods[i].object, static_cast<int>(i));
  std::sort(r.modifiersByObject.begin(), r.modifiersByObject.end());

  // Runs of one sorting position under one top object and one canvas that
  // sorts them are the groups: the drawing order never puts another graphic
  // between them, and each canvas takes its place among the transparent
  // renderers by its own graphics' queues.
  r.oldGroups.clear();
  for (auto& g : site.groups) r.oldGroups.push_back(std::move(g));
  site.groups.clear();
  auto same = [&r](int a, int b) {
    const DrawOrderKey& ka = r.keys[static_cast<std::size_t>(a)];
    const DrawOrderKey& kb = r.keys[static_cast<std::size_t>(b)];
    return ka.mode == kb.mode && ka.layer == kb.layer && ka.order == kb.order && ka.path[1] == kb.path[1] &&
           r.items[static_cast<std::size_t>(a)].canvas->sortingCanvas() ==
               r.items[static_cast<std::size_t>(b)].canvas->sortingCanvas();
  };
  for (std::size_t from = 0; from < r.itemOrder.size();) {
    std::size_t to = from + 1;
    while (to < r.itemOrder.size() && same(r.itemOrder[from], r.itemOrder[to])) ++to;
    const Canvas* key = r.items[static_cast<std::size_t>(r.itemOrder[from])].canvas->sortingCanvas();
    std::unique_ptr<Group> group;
    for (auto& old : r.oldGroups)
      if (old && old->key == key && old->sorting) {
        group = std::move(old);
        break;
      }
    if (!group) {
      group = std::make_unique<Group>();
      group->key = key;
      group->sorting = Ref<Canvas>(const_cast<Canvas*>(key));
    }
    Fill(*group, r.items, r.itemOrder, from, to);
    Link(*group, mods);
    group->relayout = true;
    site.groups.push_back(std::move(group));
    from = to;
  }
  r.oldGroups.clear();
  site.gathered = true;
  site.liveEpoch = detail::uiLiveEpoch;
  site.hierarchyEpoch = detail::hierarchyEpoch;
}

// The log's entries are mostly the last frame's again: an entry that holds
// the same graphic on the same canvas and target as the frame before holds
// their names too, unless something was renamed since.
void Keep(std::string& to, std::string_view from) {
  if (to != from) to.assign(from);
}

// Fills `d`, the log's entry `slot` of this frame. An entry the slice filled
// the frame before holds what it would write, unless the draw's target
// changed (`sameTarget` false) or something was renamed: it is left so.
void Log(const Slice& s, const std::shared_ptr<RenderTexture>& target, bool sameTarget, UiDraw& d,
         std::size_t slot) {
  std::vector<std::uint64_t>& named = R().logNames;
  if (named.size() <= slot) named.resize(slot + 1, ~std::uint64_t{0});
  if (sameTarget && d.writer == s.logMark && named[slot] == detail::nameEpoch) return;
  const Canvas* canvas = s.canvas;
  const bool same = d.graphic.raw() == s.graphic && d.graphic.life() == s.ref.life() && d.canvas.raw() == canvas &&
                    d.canvas.life() == canvas->lifetime() && !d.target.owner_before(target) &&
                    !target.owner_before(d.target) && named[slot] == detail::nameEpoch;
  if (!same) {
    d.canvas = Ref<Canvas>(const_cast<Canvas*>(canvas));
    d.canvasName.assign(canvas->gameObject()->name());
    d.graphic = s.ref;
    d.objectName.assign(s.graphic->gameObject()->name());
    d.target = target;
    d.targetName.assign(target ? std::string_view(target->name()) : std::string_view());
    named[slot] = detail::nameEpoch;
  }
  d.kind = s.kind;
  d.rect = s.rect;
  d.box = s.box;
  d.color = s.color;
  Keep(d.textureName, s.textureName);
  d.sampled = s.sampled;
  d.glyphs = s.glyphs;
  d.writer = s.logMark;
}

// The render log's entries of the group's drawn graphics, and the marks
// they were given.
template <class Alive>
void LogGroup(Group& group, const std::shared_ptr<RenderTexture>& target, bool sameTarget, Alive& alive) {
  const std::size_t at = RenderLog::uiDraws().size();
  const std::span<UiDraw> entries = RenderLog::AddUiDraws(group.slices.size());
  group.logMarks.clear();
  for (const Slice& s : group.slices)
    if (s.logged && alive(s)) {
      Log(s, target, sameTarget, entries[group.logMarks.size()], at + group.logMarks.size());
      group.logMarks.push_back(s.logMark);
    }
  RenderLog::DropUiDraws(entries.size() - group.logMarks.size());
  group.logNamed = detail::nameEpoch;
}

}  // namespace

void UiRenderer::Record(const Camera* camera, const std::shared_ptr<RenderTexture>& target, gpu::Command* pass,
                        const PixelBox& view) {
  RendererState& r = R();
  Site& site = SiteFor(camera);

  // What decides the set and the order of the graphics: the live lists, the
  // hierarchy, and each canvas's sorting and whether this draw takes it.
  CanvasStates(camera, r.canvases, site.gathered ? &site.canvases : nullptr);
  const bool regather = !site.gathered || site.liveEpoch != detail::uiLiveEpoch ||
                        site.hierarchyEpoch != detail::hierarchyEpoch || r.canvases != site.canvases;
  if (regather) site.canvases.swap(r.canvases);
  if (regather) {
    site.roots.clear();
    for (const CanvasState& c : site.canvases)
      if (c.drawn) site.roots.push_back(const_cast<Canvas*>(c.canvas));
  }
  // The roots are placed for this draw: a camera may have moved, or draw
  // into another target than at the frame's start.
  for (Canvas* c : site.roots) c->UpdateRootPlacement();

  Projection proj;
  proj.view = view;
  if (camera) {
    proj.camera = true;
    proj.viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    proj.pixelRect = camera->pixelRect();
    // Into the buffer of its image effects the camera's picture fills the
    // buffer from its corner, wherever its viewport stands on its target.
    if (target && target != camera->targetTexture()) proj.pixelRect.x = proj.pixelRect.y = 0.0f;
  }
  const bool reprojected = !site.projected || !(site.projection == proj);
  site.projected = true;
  site.projection = proj;
  Modifiers(proj, r.modifiers);
  const bool modifiersChanged = r.modifiers != site.modifiers;
  if (modifiersChanged) site.modifiers.swap(r.modifiers);
  const std::vector<Modifier>& mods = site.modifiers;
  if (regather) {
    Gather(site, camera, mods);
    site.aliveAt = 0;
  }
  const bool moved = site.transformEpoch != detail::transformEpoch;
  site.transformEpoch = detail::transformEpoch;
  const bool sameTarget = site.drew && !site.target.owner_before(target) && !target.owner_before(site.target);
  site.target = target;
  site.drew = true;

  if (pass) {
    if (camera) {
      pass->uiViewProjection = proj.viewProjection;
    } else {
      // World space under an overlay canvas is the screen's pixels.
      pass->uiViewProjection = glm::ortho(0.0f, static_cast<float>(std::max(view.x1, 1)), 0.0f,
                                          static_cast<float>(std::max(view.y1, 1)), -1.0e5f, 1.0e5f);
    }
  }
  // The kept texts' pages are drawn from in this frame, as if their glyphs
  // were asked for again: the atlas never lets them go while they show. A
  // glyph it let go since the texts were built (their page went while no
  // draw showed them) is asked for again: the texts are built anew.
  GlyphAtlas& atlas = GlyphAtlas::Get();
  for (const auto& gp : site.groups) atlas.MarkDrawn(gp->pages);
  const bool glyphsLost = site.atlasEvictions != atlas.evictions();
  const std::uint64_t aliveAt = detail::componentEpoch;
  const bool seen = site.aliveAt != 0 && site.aliveAt == aliveAt;
  bool allAlive = true;
  // Whether the slice's graphic lives: asked of its life only once a
  // component may have died (a build may drop graphics).
  auto alive = [&](const Slice& s) {
    if (seen && detail::componentEpoch == aliveAt) return true;
    const bool lives = static_cast<bool>(s.ref);
    allAlive = allAlive && lives;
    return lives;
  };
  // Nothing the slices were built from changed since the last draw left
  // them all as their graphics are: the same graphics in the same order,
  // under the same view, canvas groups and masks, with no transform moved,
  // no glyph let go and no write to what any graphic is drawn from (its
  // fields, mesh, material, pictures and their pixels).
  const std::uint64_t drawnAt = detail::drawnWrites, marksAt = detail::meshMarks;
  const bool sourcesHeld = site.settled && site.settledAt == drawnAt;
  const bool settled = sourcesHeld && site.settledMarks == marksAt && !regather && !reprojected &&
                       !modifiersChanged && !moved && seen && !glyphsLost;
  for (auto& gp : site.groups) {
    Group& group = *gp;
    if (settled && !group.relayout && !group.allDirty) {
      if (pass) {
        const gpu::UiGeometryRef& geometry = Geometry(group, view, 0, 0, false);
        if (group.vertexCount > 0) Hand(*pass, group, geometry);
      }
      // Its log entries as they were, unless another draw wrote over one.
      const std::span<UiDraw> entries = RenderLog::AddUiDraws(group.logMarks.size());
      bool held = sameTarget && group.logNamed == detail::nameEpoch;
      for (std::size_t i = 0; held && i < entries.size(); ++i) held = entries[i].writer == group.logMarks[i];
      if (held) continue;
      RenderLog::DropUiDraws(entries.size());
      LogGroup(group, target, sameTarget, alive);
      continue;
    }
    bool relayout = group.relayout || group.allDirty || reprojected;
    r.moved.clear();
    r.movedBoxes.clear();
    int first = 0, end = 0;
    int offset = 0;
    std::uint32_t pages = 0;
    for (std::size_t si = 0; si < group.slices.size(); ++si) {
      Slice& s = group.slices[si];
      // What the checks of slices a few places on read: the slice, then
      // its graphic (through the slice's pointer, once it has come in).
      if (si + 8 < group.slices.size()) FetchLines(&group.slices[si + 8], sizeof(Slice));
      if (si + 6 < group.slices.size() && seen) FetchLines(group.slices[si + 6].graphic, 448);
      const int before = static_cast<int>(s.vertices.size());
      const int at = s.first;
      if (!alive(s)) {
        // Gone in the middle of a frame (a mesh build dropped it): nothing to draw.
        if (before > 0 || !s.runs.empty()) relayout = true;
        s.vertices.clear();
        s.runs.clear();
        s.logged = false;
      } else if (!s.built || group.allDirty || reprojected || (glyphsLost && s.pages != 0) ||
                 Changed(s, group, mods, proj, moved, modifiersChanged || regather, sourcesHeld)) {
        r.runs.assign(s.runs.begin(), s.runs.end());
        r.boxes.assign(s.boxes.begin(), s.boxes.end());
        Build(s, group, mods, proj);
        if (static_cast<int>(s.vertices.size()) != before || r.runs.size() != s.runs.size()) {
          relayout = true;
        } else {
          for (std::size_t k = 0; k < r.runs.size() && !relayout; ++k)
            relayout = r.runs[k].first != s.runs[k].first || r.runs[k].count != s.runs[k].count ||
                       !r.runs[k].SameLook(s.runs[k]);
          if (!relayout && r.boxes.size() != s.boxes.size()) relayout = true;
          if (!relayout && r.boxes != s.boxes) {
            // Its runs cover other pixels: the batches stand while that
            // leaves every overlap as it was (checked below).
            r.moved.push_back({static_cast<int>(si), static_cast<int>(r.movedBoxes.size())});
            r.movedBoxes.insert(r.movedBoxes.end(), r.boxes.begin(), r.boxes.end());
          }
        }
        Widen(first, end, offset, offset + static_cast<int>(s.vertices.size()));
      }
      s.first = offset;
      if (at != offset) Widen(first, end, offset, offset + static_cast<int>(s.vertices.size()));
      offset += static_cast<int>(s.vertices.size());
      pages |= s.pages;
    }
    if (!relayout && !r.moved.empty()) relayout = OverlapsChanged(group);
    group.pages = pages;
    group.vertexCount = offset;
    group.relayout = false;
    group.allDirty = false;
    if (pass) {
      const gpu::UiGeometryRef& geometry = Geometry(group, view, first, end, relayout);
      if (offset > 0) Hand(*pass, group, geometry);
    }
    LogGroup(group, target, sameTarget, alive);
  }
  site.aliveAt = allAlive && detail::componentEpoch == aliveAt ? aliveAt : 0;
  // A build that wrote to what graphics are drawn from, or a graphic found
  // dead, leaves the next draw to look at every slice again.
  site.settled = site.aliveAt != 0 && detail::drawnWrites == drawnAt && detail::meshMarks == marksAt &&
                 detail::transformEpoch == site.transformEpoch;
  site.settledAt = drawnAt;
  site.settledMarks = marksAt;
  // What this draw's builds let go is never on a page it draws from.
  site.atlasEvictions = atlas.evictions();
}

void UiRenderer::RecordScreenMesh(const VertexHelper& mesh, Font* font, const PixelBox& clip, gpu::Command& pass) {
  if (clip.empty()) return;
  Emitter e;
  e.vertices = &pass.ui;
  e.runs = &pass.batches;
  e.look.state.scissor = true;
  e.look.state.scissorBox = clip;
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
      if (!e.look.main.surface) e.look.main = {gpu::Queue::AtlasSurface(0), false, true};
      EmitGlyph(e, *font, ScreenPixelSize(v[0]->uv0.w), v, glyphs);
      continue;
    }
    e.look.main = {};
    for (const UIVertex* p : v) e.Vertex(p->position, p->color, 0.0f, 0.0f, 0.0f, 0.0f, gpu::UiShade::Texture);
    e.EndTriangle();
  }
}

}  // namespace engine
