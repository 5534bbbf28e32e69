#pragma once
// UI graphics: the drawn parts of the UI model (images, raw images, texts)
// and the masks that clip them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/drawn.h"
#include "engine/resources/asset.h"
#include "engine/render/material.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Graphic : public Behaviour {
 public:
  Drawn<Color> color{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  // The nearest canvas at or above the graphic (Canvas::NearestTo), kept
  // while no parent, component or canvas anywhere has changed since.
  Canvas* canvas() const;
  // The material set on this graphic, or the default UI material.
  std::shared_ptr<Material> material() const;
  // The same without taking a share of it: for the frame's checks.
  const Material* materialInUse() const noexcept;
  void set_material(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ++detail::drawnWrites;
  }
  std::shared_ptr<Material> materialForRendering() const { return material(); }
  void CrossFadeAlpha(float alpha, float /*duration*/, bool /*ignoreTimeScale*/) { color.edit().a = alpha; }
  void SetNativeSize();
  // Rectangle clipping: while on, the graphic is drawn only inside
  // `rect`, given in the root canvas's space (as particle masks hand it).
  void SetClipRect(const Rect& rect, bool on) {
    clipRect_ = rect;
    clipping_ = on;
    ++detail::drawnWrites;
  }
  bool clipping() const { return clipping_; }
  const Rect& clipRect() const { return clipRect_; }

  // ---- the UI mesh path ----
  // Fills `vh` with the graphic's shape in its own space: by default one
  // quad over its rect in its colour (uv0 0..1 across it).
  virtual void OnPopulateMesh(VertexHelper& vh);
  // The mesh as populated and then rewritten by the enabled mesh modifiers
  // on the object (engine/ui/mesh_effect.h). It is rebuilt when it was
  // marked dirty or its rect, colour or source (a text's layout) changed.
  const VertexHelper& mesh();
  // mesh() where nothing the mesh is made from but the placement can have
  // changed since its last check unless the graphic was marked dirty (no
  // field, sprite, font or component written since): the rect alone is
  // compared. The canvas's mesh pass checks so after such frames.
  void CheckPlacedMesh();
  // How many times the mesh has been built.
  int meshBuilds() const { return meshBuilds_; }
  // Whether mesh() ran in this frame's drawing since the last point after
  // which its result may no longer hold (detail::uiMeshChecks), with no
  // transform or component changed and nothing marked dirty since: mesh()
  // would then build nothing.
  bool meshHolds() const noexcept {
    return !verticesDirty_ && (detail::uiMeshChecks & 1) != 0 && meshChecked_[0] == detail::uiMeshChecks &&
           meshChecked_[1] == detail::transformEpoch && meshChecked_[2] == detail::componentEpoch;
  }
  // Mark the mesh (vertices), the material or the layout for a rebuild, and
  // run the callbacks registered for that kind; SetAllDirty marks all three.
  // Graphics that make something of their own from what they show (a rich
  // text's display text) add to the vertices' marking.
  virtual void SetVerticesDirty();
  void SetMaterialDirty();
  void SetLayoutDirty();
  void SetAllDirty();
  bool verticesDirty() const { return verticesDirty_; }
  // Callbacks run when the vertices, the layout or the material are marked
  // dirty; each returns an id for Unregister. A callback may register or
  // unregister callbacks while they run: one unregistered is not called
  // again, one registered is first called at the next marking.
  enum class Dirty { Vertices, Layout, Material };
  ListenerId RegisterDirtyCallback(Dirty kind, std::function<void()> callback);
  void UnregisterDirtyCallback(ListenerId id);
  // The rect the mesh covers (no pixel-perfect canvases here: the rect itself).
  Rect GetPixelAdjustedRect() const;
  // The rect transform's rect as it is now (an empty one without a rect
  // transform): kept while no transform or component anywhere changed, and
  // then while this one's placement (its own and its ancestors') stays.
  const Rect& placedRect() const;
  // Whether placedRect will read the transforms again (one moved, or a
  // component came or went, since it last did).
  bool placedStale() const noexcept {
    return placedSeen_[0] != detail::transformEpoch || placedSeen_[1] != detail::componentEpoch;
  }
  // Its rect transform's placement serial (Transform::placementSerial; 0
  // without one), kept as placedRect keeps the rect.
  std::uint64_t placedSerial() const {
    (void)placedRect();
    return placedSerial_;
  }

  void OnEnable() override;
  void OnDisable() override;
  ~Graphic() override;
  void CopyFrom(const Component& other) override;
  // Live graphics (active and enabled), in the order they were enabled.
  static const std::vector<Graphic*>& liveGraphics();
  // The graphic's place in that list, kept by the list as it closes up.
  static void SetLiveSlot(Graphic& g, std::size_t slot) noexcept { g.liveSlot_ = slot; }
  // Whether a pointer at the screen point (inside the rect) may hit this
  // graphic; a graphic with a hole that lets touches through says no there.
  virtual bool IsRaycastLocationValid(const Vector2& /*screen*/, const Camera* /*eventCamera*/) const {
    return true;
  }

 protected:
  virtual Vector2 NativeSize() const { return Vector2(-1.0f); }
  // What else the mesh is made from: a change of it rebuilds the mesh.
  virtual const void* MeshSource() const { return nullptr; }
  // Whether settings the mesh was built from have changed since
  // OnPopulateMesh last ran (fields set directly, without marking).
  virtual bool MeshSettingsChanged() const { return false; }
  // Room in the kept mesh for a mesh of this size.
  void ReserveMesh(int verts, int indices) { mesh_.Reserve(verts, indices); }
  std::shared_ptr<Material> material_;
  Rect clipRect_;
  bool clipping_ = false;

 private:
  void RunCallbacks(Dirty kind);
  // The counts mesh() checked at (meshChecked_), taken now.
  void StampMeshCheck() noexcept;
  VertexHelper mesh_;
  bool verticesDirty_ = true;
  Rect meshRect_;
  mutable Rect placedRect_;
  // The placement serial placedRect_ was taken at, and the transforms' and
  // components' counts it was last known to hold at.
  mutable std::uint64_t placedSerial_ = ~std::uint64_t{0};
  mutable std::uint64_t placedSeen_[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};
  Color meshColor_{-1.0f};
  const void* meshSource_ = nullptr;
  int meshBuilds_ = 0;
  // The mesh checks', transforms' and components' counts at the last mesh().
  std::uint64_t meshChecked_[3] = {~std::uint64_t{0}, 0, 0};
  Event<Dirty> callbacks_;  // each registered callback hears the kind it asked for
  // The nearest canvas as last found, and the hierarchy's, the components'
  // and the live UI's counts it was found at.
  mutable Canvas* canvas_ = nullptr;
  mutable std::uint64_t canvasSeen_[3] = {~std::uint64_t{0}, 0, 0};
  // Where the graphic stands in the live list, while it is listed.
  void Unlist() noexcept;
  std::size_t liveSlot_ = 0;
  bool listed_ = false;
};

// An image draws its sprite (or, without one, its material's "_MainTex" or
// its colour) by its type:
// - Simple: one quad over its rect (with preserveAspect, the largest of the
//   sprite's shape inside it, placed by the rect's pivot);
// - Sliced: nine quads from the sprite's border (left, bottom, right, top in
//   sprite pixels): the corners at their size in the canvas's units (sprite
//   pixels over pixelsPerUnit()), the edges stretched along them, the centre
//   (when fillCenter) over the rest; borders wider than the rect shrink
//   together to fit it; a sprite without a border draws as Simple;
// - Tiled: the sprite's inner part (inside its border) repeated at that size
//   from the lower left corner of the rect's inside, cut where the rect
//   ends, with the border's edges repeated along them and its corners as in
//   Sliced (fillCenter leaves the inside out);
// - Filled: the part fillAmount says of the sprite over the rect (or the
//   sprite's shape in it with preserveAspect): Horizontal from the left
//   (origin 0) or right (1), Vertical from the bottom (0) or top (1), and
//   the radial fills swept from a start ray around a centre, clockwise or
//   not: Radial90 around the corner fillOrigin names (0 lower left, 1 upper
//   left, 2 upper right, 3 lower right), Radial180 around the middle of an
//   edge (0 bottom, 1 left, 2 top, 3 right), Radial360 around the middle,
//   from the ray to an edge (0 bottom, 1 right, 2 top, 3 left). The sweep's
//   angles are taken on the rect as a unit square.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  Drawn<Type> type = Type::Simple;
  Drawn<FillMethod> fillMethod = FillMethod::Radial360;
  Drawn<int> fillOrigin = 0;
  Drawn<bool> fillClockwise = true;
  Drawn<bool> fillCenter = true;
  Drawn<bool> preserveAspect = false;

  // The sprite by name; setting a name looks nothing up (bundles give the sprite).
  const std::string& spriteName() const { return spriteName_; }
  // Where the sprite that a template names is found, once the layers that
  // hold sprites (the loaded bundles, the built-in resources) have said so;
  // without one, or when it finds nothing, the image keeps the name alone.
  using SpriteLookup = std::function<std::shared_ptr<Sprite>(const std::string& name)>;
  static void SetTemplateSpriteLookup(SpriteLookup lookup);
  // The name's sprite by the lookup (null without one).
  static std::shared_ptr<Sprite> TemplateSprite(const std::string& name);
  void set_spriteName(std::string n);
  std::shared_ptr<Sprite> sprite() const { return sprite_; }
  // A new sprite marks the vertices dirty.
  void set_sprite(std::shared_ptr<Sprite> s);
  std::shared_ptr<Sprite> overrideSprite() const { return override_ ? override_ : sprite_; }
  // The same without taking a share of it: for the frame's checks.
  const Sprite* activeSprite() const noexcept { return override_ ? override_.get() : sprite_.get(); }
  void set_overrideSprite(std::shared_ptr<Sprite> s);
  float fillAmount() const { return fill_; }
  // Clamped to 0..1; a change marks the vertices dirty.
  void set_fillAmount(float f);
  // Sprite pixels per unit of the canvas: the sprite's pixelsPerUnit over
  // the referencePixelsPerUnit of the root canvas's scaler (100 without one).
  float pixelsPerUnit() const;
  bool hasBorder() const;

  void OnPopulateMesh(VertexHelper& vh) override;

 protected:
  Vector2 NativeSize() const override;
  bool MeshSettingsChanged() const override;

 private:
  // What the mesh was last built from, besides the rect and the colour.
  struct MeshSettings {
    Type type = Type::Simple;
    FillMethod method = FillMethod::Radial360;
    int origin = 0;
    bool clockwise = true, center = true, aspect = false;
    float fill = 1.0f;
    const Sprite* sprite = nullptr;
    glm::vec4 spriteRect{0.0f}, border{0.0f};
    float spritePixelsPerUnit = 0.0f;
    friend bool operator==(const MeshSettings&, const MeshSettings&) = default;
  };
  MeshSettings CurrentSettings() const;
  void PopulateSliced(VertexHelper& vh, const Rect& r, Color32 c) const;
  void PopulateTiled(VertexHelper& vh, const Rect& r, Color32 c) const;
  void PopulateFilled(VertexHelper& vh, const Rect& r, Color32 c) const;
  // The rect cut to the sprite's shape (preserveAspect), placed by the pivot.
  Rect AspectRect(const Rect& r) const;

  std::string spriteName_;
  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> override_;
  float fill_ = 1.0f;
  MeshSettings built_;
};

class RawImage : public Graphic {
 public:
  Drawn<std::shared_ptr<Texture>> texture;
  Drawn<Vector4> uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height

 protected:
  Vector2 NativeSize() const override;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
 public:
  Drawn<std::string> font = "Arial";
  Drawn<int> fontSize = 14;
  Drawn<FontStyle> fontStyle = FontStyle::Normal;
  Drawn<TextAnchor> alignment = TextAnchor::UpperLeft;
  Drawn<float> lineSpacing = 1.0f;
  Drawn<bool> supportRichText = true;
  Drawn<HorizontalWrapMode> horizontalOverflow = HorizontalWrapMode::Wrap;
  Drawn<VerticalWrapMode> verticalOverflow = VerticalWrapMode::Truncate;
  Drawn<bool> resizeTextForBestFit = false;
  Drawn<int> resizeTextMinSize = 10;
  Drawn<int> resizeTextMaxSize = 40;

  // Gives the room of its strings to the next texts that reserve theirs.
  ~Text() override;

  const std::string& text() const { return text_; }
  // A new text marks the vertices dirty (an equal one changes nothing).
  void set_text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    SetVerticesDirty();
  }
  // The same, copied into the text's own storage, reusing its room (no
  // allocation when the text fits): for texts refilled every frame or page.
  void AssignText(std::string_view t) {
    if (t == text_) return;
    text_.assign(t);
    SetVerticesDirty();
  }
  // Makes room for texts up to `bytes` long in the text's storage, in its
  // drawn layout's kept copy (and the measures', once they are used) and in
  // its mesh:
  // a text that grows to a length known beforehand (a typewriter's line)
  // then costs no allocation as it grows. The room comes from dropped
  // texts' strings when one fits (engine/core/kept_room.h).
  virtual void ReserveText(std::size_t bytes);

  // Measures of the text at its font size (best fit left out), from its
  // layout (engine/text/text_layout.h): the widest line unwrapped, and the
  // height of its lines wrapped at the rect's width when horizontalOverflow
  // is Wrap.
  virtual float preferredWidth() const;
  virtual float preferredHeight() const;
  // The text without rich-text tags (when supportRichText).
  std::string visibleText() const;
  // How this text lays a string out in its rect (font, spacing, wrap at the
  // rect's width when horizontalOverflow is Wrap, alignment, truncation when
  // verticalOverflow is Truncate, best fit).
  TextGeneration generationSettings() const;
  // The text as drawn in its rect (best fit's size when it is on). Cached:
  // an unchanged text and rect cost a comparison.
  const TextLayout& layout() const;
  // The text laid out at its font size without best fit (the measures').
  const TextLayout& layoutForMeasures() const;
  // The font the font name maps to (engine/text/font_library.h).
  Font* fontFile() const;
  // Whether the font has a glyph for the code point.
  bool HasGlyph(char32_t cp) const;
  // One quad per shown unit of the layout (its cell: the advance across the
  // line's ascent and descent), in the text's colour or its <color> tag's.
  void OnPopulateMesh(VertexHelper& vh) override;
  // Makes the four vertices (upper left, upper right, lower right, lower
  // left) of the layout's cell for `unit` a glyph quad: uv0 x, y the cell's
  // corners 0..1, and, when the unit draws a glyph, z the glyph + 1 and w the
  // size it was laid out at, by which the renderer draws the glyph's bitmap
  // where the cell stands; the colour is `color`, or the unit's <color> tag's
  // at its alpha. Text builders of their own (shrinking, emoji) use it too.
  static void GlyphQuad(const TextLayout& layout, int unit, Color32 color, UIVertex* quad);
  // The pixel size the renderer last drew the text's glyphs at on a world
  // canvas (0: none yet): kept while the text's scale stays near it, so that
  // a text scaling slowly does not draw its glyphs anew at every size.
  int worldPixelSize() const { return worldPixelSize_; }
  void set_worldPixelSize(int px) { worldPixelSize_ = px; }

 protected:
  const void* MeshSource() const override { return &layout(); }
  // Exchanges the stored text with `other` without marking anything dirty
  // (a rich text fills its mesh from the text it lays out).
  void SwapStoredText(std::string& other) noexcept { text_.swap(other); }

 private:
  struct CachedLayout {
    std::string text;
    TextGeneration settings;
    std::shared_ptr<const TextLayout> layout;
  };
  const TextLayout& Cached(CachedLayout& c, const TextGeneration& g) const;
  mutable CachedLayout drawn_, measured_;
  int worldPixelSize_ = 0;
  // The font as last found for `fontName_` at the library's generation `fontAt_`.
  mutable Font* fontFile_ = nullptr;
  mutable std::string fontName_;
  mutable std::uint64_t fontAt_ = 0;
  mutable bool fontKept_ = false;

 public:
 private:
  std::string text_;
};

// Clips hit tests to its rect, and painting to its graphic's shape (through
// the stencil; engine/render/ui_renderer.h).
class Mask : public Behaviour {
 public:
  bool showMaskGraphic = true;

  void OnEnable() override;
  void OnDisable() override;
  ~Mask() override;
  // Enabled masks on active objects, in the order they were enabled.
  static const std::vector<Mask*>& liveMasks();

 private:
  detail::ListSlot liveSlot_;
};
class RectMask2D : public Behaviour {
 public:
  Vector4 padding{0.0f};  // left, bottom, right, top
  Vector2 softness{0.0f};

  void OnEnable() override;
  void OnDisable() override;
  ~RectMask2D() override;
  static const std::vector<RectMask2D*>& liveMasks();

 private:
  detail::ListSlot liveSlot_;
};

}  // namespace engine
