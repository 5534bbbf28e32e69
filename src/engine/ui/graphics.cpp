#include "engine/ui/graphics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/drawn.h"
#include "engine/core/fetch_lines.h"
#include "engine/core/kept_room.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/ui/mesh_effect.h"
#include "engine/objects/transform.h"

namespace engine {

namespace {
// The live graphics in the order they were enabled. One that leaves leaves a
// hole, removed in one pass before the list is next read: a frame that drops
// many graphics (a list cleared) pays once, not a search of the list each.
struct LiveGraphicList {
  std::vector<Graphic*> list;
  std::size_t holes = 0, firstHole = 0;
};
LiveGraphicList& LiveGraphicSlots() {
  static LiveGraphicList l;
  return l;
}
std::vector<Graphic*>& LiveGraphics() {
  LiveGraphicList& l = LiveGraphicSlots();
  if (l.holes) {
    std::size_t kept = l.firstHole;
    for (std::size_t i = l.firstHole; i < l.list.size(); ++i)
      if (Graphic* g = l.list[i]) {
        Graphic::SetLiveSlot(*g, kept);
        l.list[kept++] = g;
      }
    l.list.resize(kept);
    l.holes = 0;
  }
  return l.list;
}
detail::SlotList<Mask>& LiveMasks() {
  static detail::SlotList<Mask> l;
  return l;
}
detail::SlotList<RectMask2D>& LiveRectMasks() {
  static detail::SlotList<RectMask2D> l;
  return l;
}
}  // namespace

// ---- graphics --------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return gameObject()->rectTransform(); }

namespace {
const std::shared_ptr<Material>& DefaultMaterial() {
  static const auto kDefault = std::make_shared<Material>("Default UI Material", "UI/Default");
  return kDefault;
}
}  // namespace

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : DefaultMaterial(); }

const Material* Graphic::materialInUse() const noexcept {
  return material_ ? material_.get() : DefaultMaterial().get();
}

Canvas* Graphic::canvas() const {
  // NearestTo walks up the parents and, at each, the canvases: a parent
  // set or lost, a component added or destroyed (a canvas among them) or a
  // canvas deleted may change what it finds, and nothing else can.
  if (canvasSeen_[0] != detail::hierarchyEpoch || canvasSeen_[1] != detail::componentEpoch ||
      canvasSeen_[2] != detail::uiLiveEpoch) {
    canvas_ = Canvas::NearestTo(gameObject());
    canvasSeen_[0] = detail::hierarchyEpoch;
    canvasSeen_[1] = detail::componentEpoch;
    canvasSeen_[2] = detail::uiLiveEpoch;
  }
  return canvas_;
}

void Graphic::SetNativeSize() {
  const Vector2 n = NativeSize();
  if (n.x < 0.0f) return;
  if (RectTransform* rt = rectTransform()) {
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(n);
  }
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const Rect r = GetPixelAdjustedRect();
  const Color32 c = Color32::FromColor(color);
  vh.AddVert(Vector3(r.xMin(), r.yMin(), 0.0f), c, Vector4(0, 0, 0, 0));
  vh.AddVert(Vector3(r.xMin(), r.yMax(), 0.0f), c, Vector4(0, 1, 0, 0));
  vh.AddVert(Vector3(r.xMax(), r.yMax(), 0.0f), c, Vector4(1, 1, 0, 0));
  vh.AddVert(Vector3(r.xMax(), r.yMin(), 0.0f), c, Vector4(1, 0, 0, 0));
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

Rect Graphic::GetPixelAdjustedRect() const {
  const RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect{};
}

const Rect& Graphic::placedRect() const {
  // A rect is made from the transforms up to the root alone: it changes
  // only with a change of this one's placement or an ancestor's, and that
  // moves the transforms' count (a transform made a rect one moves the
  // components').
  if (placedSeen_[0] == detail::transformEpoch && placedSeen_[1] == detail::componentEpoch) return placedRect_;
  const RectTransform* rt = rectTransform();
  const std::uint64_t placed = rt ? rt->placementSerial() : 0;
  if (placed != placedSerial_ || placedSeen_[1] != detail::componentEpoch) {
    placedRect_ = rt ? rt->rect() : Rect{};
    placedSerial_ = placed;
  }
  placedSeen_[0] = detail::transformEpoch;
  placedSeen_[1] = detail::componentEpoch;
  return placedRect_;
}

const VertexHelper& Graphic::mesh() {
  const Rect r = placedRect();
  const void* source = MeshSource();
  if (verticesDirty_ || r != meshRect_ || color != meshColor_ || source != meshSource_ || MeshSettingsChanged()) {
    verticesDirty_ = false;
    meshRect_ = r;
    meshColor_ = color;
    meshSource_ = source;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    const GameObject* go = gameObject();
    for (std::size_t i = 0; i < go->componentCount(); ++i)
      if (Component* c = go->GetComponentAt(i); !c) continue;
      else if (auto* m = dynamic_cast<IMeshModifier*>(c))
        if (auto* b = dynamic_cast<Behaviour*>(c); !b || b->isActiveAndEnabled()) m->ModifyMesh(mesh_);
    ++meshBuilds_;
    // A build (a text's pictures, a modifier) may have changed other graphics.
    detail::BreakMeshChecks();
  }
  StampMeshCheck();
  return mesh_;
}

void Graphic::CheckPlacedMesh() {
  if (verticesDirty_ || meshBuilds_ == 0 || placedRect() != meshRect_)
    (void)mesh();
  else
    StampMeshCheck();
}

void Graphic::StampMeshCheck() noexcept {
  meshChecked_[0] = detail::uiMeshChecks;
  meshChecked_[1] = detail::transformEpoch;
  meshChecked_[2] = detail::componentEpoch;
}

namespace {
// What the check of a graphic a few places on reads, asked of memory
// before the loop gets there, in stages as the pointers come in: the
// graphic's lines, then its object's, then its transform's.
[[gnu::always_inline]] inline void FetchAhead(const std::vector<Graphic*>& graphics, std::size_t i,
                                              std::uint64_t live) {
  // A graphic dropped meanwhile is not read.
  if (live != detail::uiLiveEpoch) return;
  constexpr std::size_t kGraphic = 16, kObject = 8, kTransform = 4;
  if (i + kGraphic < graphics.size()) FetchLines(graphics[i + kGraphic], 448);
  // The object and the transform only where the rect will be read again.
  if (i + kObject < graphics.size() && graphics[i + kObject]->placedStale())
    FetchLines(graphics[i + kObject]->gameObject(), 128);
  if (i + kTransform < graphics.size() && graphics[i + kTransform]->placedStale())
    FetchLines(graphics[i + kTransform]->gameObject()->transform(), 192);
}
}  // namespace

namespace {
// The counts of everything a graphic's mesh is made from: what graphics
// are drawn from (detail::drawnWrites: their fields, sprites, fonts), the
// marks of meshes dirty (detail::meshMarks), the transforms, the
// components, the live UI and the hierarchy. A pass over every graphic
// during which none of them moved left every mesh as its graphic is: while
// they stay so, another pass would build nothing.
struct MeshPassMarks {
  std::uint64_t drawn = 0, marks = 0, transforms = 0, components = 0, live = 0, hierarchy = 0;
  friend bool operator==(const MeshPassMarks&, const MeshPassMarks&) = default;
  // The same but for the transforms and the meshes' marks: nothing but the
  // placements and what graphics were told of changed.
  bool SameFields(const MeshPassMarks& o) const noexcept {
    return drawn == o.drawn && components == o.components && live == o.live && hierarchy == o.hierarchy;
  }
};
MeshPassMarks CurrentMeshPassMarks() noexcept {
  return {detail::drawnWrites, detail::meshMarks,       detail::transformEpoch,
          detail::componentEpoch, detail::uiLiveEpoch, detail::hierarchyEpoch};
}
// The marks of the last pass, whether it changed nothing of them (held),
// and whether it changed nothing but transforms and meshes' marks (fields).
struct QuietMeshPass {
  bool held = false, fields = false;
  MeshPassMarks marks;
};
QuietMeshPass& Quiet() {
  static QuietMeshPass q;
  return q;
}
[[maybe_unused]] const ResetRegistration kQuietReset{"engine::Canvas quiet mesh pass", reset_rank::kEngine,
                                                     [] { Quiet() = {}; }};
}  // namespace

void Canvas::RebuildMeshes() {
  QuietMeshPass& quiet = Quiet();
  const MeshPassMarks before = CurrentMeshPassMarks();
  if (quiet.held && quiet.marks == before) return;
  // Only placements and marked graphics changed since every graphic was
  // last checked: the others' fields need no comparing.
  const bool fieldsHeld = quiet.fields && quiet.marks.SameFields(before);
  quiet.held = quiet.fields = false;
  // Copied out: a build may make or drop graphics (a text's pictures). A
  // graphic dropped leaves the live list (and the live count moves): once
  // the count has moved, a graphic is built only while it is still listed.
  // The list is looked in sorted, sorted again only when the count moves
  // again: a frame whose builds drop graphics costs a sort a drop, not a
  // walk of the list a graphic.
  static std::vector<Graphic*> graphics, listed;
  graphics.assign(LiveGraphics().begin(), LiveGraphics().end());
  const std::uint64_t live = detail::uiLiveEpoch;
  std::uint64_t listedAt = live;
  for (std::size_t i = 0; i < graphics.size(); ++i) {
    Graphic* g = graphics[i];
    FetchAhead(graphics, i, live);
    if (live != detail::uiLiveEpoch) {
      if (listedAt != detail::uiLiveEpoch) {
        listed.assign(LiveGraphics().begin(), LiveGraphics().end());
        std::sort(listed.begin(), listed.end());
        listedAt = detail::uiLiveEpoch;
      }
      if (!std::binary_search(listed.begin(), listed.end(), g)) continue;
    }
    if (!g->isActiveAndEnabled()) continue;
    const Canvas* c = g->canvas();
    if (c && c->isActiveAndEnabled() && c->rootCanvas()->isActiveAndEnabled()) {
      if (fieldsHeld)
        g->CheckPlacedMesh();
      else
        (void)g->mesh();
    }
  }
  // A build that changed anything (a text's pictures, a modifier) may have
  // left a graphic checked before it out of date: the next pass checks all.
  const MeshPassMarks after = CurrentMeshPassMarks();
  quiet.held = after == before;
  quiet.fields = after.SameFields(before);
  quiet.marks = before;
}

void Graphic::RunCallbacks(Dirty kind) { callbacks_.Invoke(kind); }

void Graphic::SetVerticesDirty() {
  verticesDirty_ = true;
  ++detail::meshMarks;
  RunCallbacks(Dirty::Vertices);
}
void Graphic::SetMaterialDirty() {
  ++detail::drawnWrites;
  RunCallbacks(Dirty::Material);
}
void Graphic::SetLayoutDirty() {
  ++detail::meshMarks;
  RunCallbacks(Dirty::Layout);
}
void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

ListenerId Graphic::RegisterDirtyCallback(Dirty kind, std::function<void()> callback) {
  if (!callback) return callbacks_.AddListener(nullptr);  // an id, and nothing to call
  return callbacks_.AddListener([kind, fn = std::move(callback)](Dirty marked) {
    if (marked == kind) fn();
  });
}

void Graphic::UnregisterDirtyCallback(ListenerId id) { callbacks_.RemoveListener(id); }

void Graphic::OnEnable() {
  if (!listed_) {
    LiveGraphicList& l = LiveGraphicSlots();
    liveSlot_ = l.list.size();
    l.list.push_back(this);
    listed_ = true;
  }
  ++detail::uiLiveEpoch;
}
void Graphic::Unlist() noexcept {
  if (!listed_) return;
  listed_ = false;
  LiveGraphicList& l = LiveGraphicSlots();
  if (liveSlot_ >= l.list.size() || l.list[liveSlot_] != this) return;
  l.list[liveSlot_] = nullptr;
  if (!l.holes || liveSlot_ < l.firstHole) l.firstHole = liveSlot_;
  ++l.holes;
}
void Graphic::OnDisable() {
  Unlist();
  ++detail::uiLiveEpoch;
}
Graphic::~Graphic() {
  Unlist();
  ++detail::uiLiveEpoch;
}
const std::vector<Graphic*>& Graphic::liveGraphics() { return LiveGraphics(); }

void Graphic::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  material_ = static_cast<const Graphic&>(other).material_;
  ++detail::drawnWrites;
  if (auto* img = dynamic_cast<Image*>(this)) {
    const auto& o = static_cast<const Image&>(other);
    img->set_sprite(o.sprite());
    img->set_spriteName(o.spriteName());
    img->set_overrideSprite(o.overrideSprite() == o.sprite() ? nullptr : o.overrideSprite());
  } else if (auto* raw = dynamic_cast<RawImage*>(this)) {
    raw->texture = static_cast<const RawImage&>(other).texture;
  }
}

namespace {
Image::SpriteLookup& TemplateSpriteLookup() {
  static Image::SpriteLookup lookup;
  return lookup;
}
[[maybe_unused]] const ResetRegistration kSpriteLookupReset{"engine::Image sprite lookup", reset_rank::kEngine,
                                                             [] { TemplateSpriteLookup() = nullptr; }};
}  // namespace

void Image::SetTemplateSpriteLookup(SpriteLookup lookup) { TemplateSpriteLookup() = std::move(lookup); }

std::shared_ptr<Sprite> Image::TemplateSprite(const std::string& name) {
  const SpriteLookup& lookup = TemplateSpriteLookup();
  return lookup && !name.empty() ? lookup(name) : nullptr;
}

void Image::set_spriteName(std::string n) {
  if (sprite_ && sprite_->name() != n) sprite_.reset();
  spriteName_ = std::move(n);
  ++detail::drawnWrites;
}
void Image::set_sprite(std::shared_ptr<Sprite> s) {
  const bool changed = s != sprite_;
  sprite_ = std::move(s);
  ++detail::drawnWrites;
  spriteName_ = sprite_ ? sprite_->name() : std::string();
  if (changed) SetVerticesDirty();
}
void Image::set_overrideSprite(std::shared_ptr<Sprite> s) {
  if (s == override_) return;
  override_ = std::move(s);
  ++detail::drawnWrites;
  SetVerticesDirty();
}
void Image::set_fillAmount(float f) {
  const float v = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
  if (v == fill_) return;
  fill_ = v;
  SetVerticesDirty();
}
Vector2 Image::NativeSize() const {
  auto s = overrideSprite();
  if (!s) return Vector2(-1.0f);
  return {s->rect.value().z, s->rect.value().w};
}

Vector2 RawImage::NativeSize() const {
  if (!texture) return Vector2(-1.0f);
  const Texture& t = *texture.value();
  return {static_cast<float>(t.width()) * uvRect.value().z, static_cast<float>(t.height()) * uvRect.value().w};
}

// ---- masks -----------------------------------------------------------------

void Mask::OnEnable() {
  LiveMasks().Add(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
void Mask::OnDisable() {
  LiveMasks().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
// The engine's reset deletes objects without OnDisable.
Mask::~Mask() {
  LiveMasks().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
const std::vector<Mask*>& Mask::liveMasks() { return LiveMasks().items(); }
void RectMask2D::OnEnable() {
  LiveRectMasks().Add(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
void RectMask2D::OnDisable() {
  LiveRectMasks().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
RectMask2D::~RectMask2D() {
  LiveRectMasks().Remove(this, liveSlot_);
  ++detail::uiLiveEpoch;
}
const std::vector<RectMask2D*>& RectMask2D::liveMasks() { return LiveRectMasks().items(); }

// ---- texts -------------------------------------------------------------------

std::string Text::visibleText() const { return supportRichText ? TextLayout::StripRichText(text_) : text_; }

Font* Text::fontFile() const {
  // Asked for at every check of the layout: the name's font is kept while
  // the name and the library's fonts stay.
  if (!fontKept_ || fontAt_ != FontLibrary::generation() || fontName_ != font) {
    fontFile_ = FontLibrary::Get(font);
    fontName_.assign(font);
    fontAt_ = FontLibrary::generation();
    fontKept_ = true;
  }
  return fontFile_;
}

bool Text::HasGlyph(char32_t cp) const {
  const Font* f = fontFile();
  return f && f->HasGlyph(cp);
}

const TextLayout& Text::Cached(CachedLayout& c, const TextGeneration& g) const {
  if (!c.layout || c.settings != g || c.text != text_) {
    c.layout = TextLayout::Get(text_, g);
    c.text.assign(text_);
    c.settings = g;
  }
  return *c.layout;
}

Text::~Text() {
  KeptRoom<std::string>::Keep(text_);
  KeptRoom<std::string>::Keep(drawn_.text);
  KeptRoom<std::string>::Keep(measured_.text);
}

void Text::ReserveText(std::size_t bytes) {
  // The mesh too: a quad for each glyph, and no more glyphs than bytes.
  const int glyphs = static_cast<int>(std::min<std::size_t>(bytes, 1 << 16));
  ReserveMesh(4 * glyphs, 6 * glyphs);
  KeptRoom<std::string>::Reserve(text_, bytes);
  KeptRoom<std::string>::Reserve(drawn_.text, bytes);
  if (measured_.layout) KeptRoom<std::string>::Reserve(measured_.text, bytes);
}

const TextLayout& Text::layout() const { return Cached(drawn_, generationSettings()); }

const TextLayout& Text::layoutForMeasures() const {
  TextGeneration g = generationSettings();
  g.bestFit = false;
  g.truncate = false;
  return Cached(measured_, g);
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const TextLayout& l = layout();
  const Color32 c = Color32::FromColor(color);
  const std::vector<Vector3>& v = l.vertices();
  UIVertex quad[4];
  for (int u = 0; u < l.visibleCharacterCount(); ++u) {
    for (int k = 0; k < 4; ++k) {
      quad[k] = UIVertex::simpleVert;
      quad[k].position = v[static_cast<std::size_t>(u * 4 + k)];
    }
    GlyphQuad(l, u, c, quad);
    vh.AddUIVertexQuad(quad);
  }
}

void Text::GlyphQuad(const TextLayout& layout, int unit, Color32 color, UIVertex* quad) {
  static const Vector4 kUv[4] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
  const TextLayout::Glyph* g = layout.GlyphOfUnit(unit);
  Color32 c = color;
  if (g && g->color.a > 0.0f) {
    c = Color32::FromColor(g->color);
    c.a = MulChannel(c.a, color.a);
  }
  for (int k = 0; k < 4; ++k) {
    quad[k].uv0 = kUv[k];
    quad[k].color = c;
    if (!g) continue;
    quad[k].uv0.z = static_cast<float>(g->glyph) + 1.0f;
    quad[k].uv0.w = layout.fontSize();
  }
}

float Text::preferredWidth() const { return layoutForMeasures().preferredWidth(); }

float Text::preferredHeight() const { return layoutForMeasures().preferredHeight(); }

TextGeneration Text::generationSettings() const {
  TextGeneration g;
  g.font = fontFile();
  g.fontSize = static_cast<float>(fontSize);
  g.lineSpacing = lineSpacing;
  g.richText = supportRichText;
  g.rect = placedRect();
  if (horizontalOverflow == HorizontalWrapMode::Wrap) g.wrapWidth = g.rect.width;
  const int a = static_cast<int>(alignment);
  g.horizontal = a % 3;
  g.vertical = a / 3;
  g.truncate = verticalOverflow == VerticalWrapMode::Truncate;
  g.bestFit = resizeTextForBestFit;
  g.minSize = resizeTextMinSize;
  g.maxSize = resizeTextMaxSize;
  return g;
}

}  // namespace engine
