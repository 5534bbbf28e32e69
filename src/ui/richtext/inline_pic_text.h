#pragma once
// A UI text whose text may hold links, written as
//   <a href=TARGET>link text</a>
// (TARGET: one or more characters that are neither ">" nor white space; no
// quotes are recognised, a quote is part of the target). The markup is not
// shown: the display text keeps only the link text, and the sizes measure
// the display text. A press that lands on a link's text raises onHrefClick
// with the link's target, then calls luaFunction with the target, the
// centre of the link rectangle hit, the press's world point on the text's
// plane and the centre of the text's own rectangle.
//
// Pictures are written
//   <quad name=NAME size=SIZE width=WIDTH />
// (exactly that spacing; SIZE and WIDTH digits with an optional point and
// "%"). The tag stays in the laid-out text, which leaves an empty quad for
// it; the k-th tag is shown by the k-th image child of the text, SIZE by
// SIZE (the font size when SIZE does not read as a number), placed at that
// quad at every mesh build, its picture the UI table row named NAME.
// Image children are reused in order, disabled when not needed and never
// destroyed. An image with no picture for its tag (a name no table has, on
// an image that shows none yet, or a picture that did not load) is disabled
// too: an image without a picture would draw a plain square. So is the
// image of a tag that the mesh does not draw (on a line the rect cuts off),
// until a build draws it again.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/event.h"
#include "engine/math/math.h"
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"
#include "engine/ui/vertex_helper.h"
#include "engine/objects/object.h"
#include "engine/core/pool_allocator.h"
#include "assets/ui_ab_config.h"
#include "ui/richtext/href_info.h"

namespace ui {

class InlinePicText : public engine::Text, public engine::IPointerClickHandler {
 public:
  // Raised with a pressed link's target.
  using HrefClickEvent = engine::Event<const std::string&>;
  // (target, hit rectangle's centre, world point of the press, own rectangle's centre).
  using HrefScriptCall = std::function<void(const std::string&, const engine::Vector2&, const engine::Vector3&,
                                            const engine::Vector2&)>;

  // The link event (null: none, so a press raises no event) and the
  // script's call after it; scripts read and replace both.
  std::shared_ptr<HrefClickEvent> m_OnHrefClick = NewHrefClickEvent();
  // A new link event (a copy of `from`'s listeners when given), in the
  // objects' pool: a copied text copies its event.
  static std::shared_ptr<HrefClickEvent> NewHrefClickEvent(const HrefClickEvent* from = nullptr);
  HrefScriptCall m_luaFunction;

  // The most pictures one text shows: each stands as an image object of its
  // own, and a notice's text comes from the server. Tags past it keep their
  // room in the text and show no picture, with an error line.
  static constexpr std::size_t kMaxPictures = 256;

  // The base's marking, then the display text, the link records and the
  // picture children anew from the text now.
  void SetVerticesDirty() override;
  // Prepares what a build left for it (see SetVerticesDirty).
  void OnEnable() override;
  // Gives the room of the strings built from the text to the next texts.
  ~InlinePicText() override;
  // Makes room for texts up to `bytes` long in the text's own storage and
  // the strings built from it (a typewriter knows its whole line before it
  // starts), from dropped texts' strings when one fits.
  void ReserveText(std::size_t bytes) override;
  // Measures of the display text.
  float preferredWidth() const override;
  float preferredHeight() const override;
  // A click opens the link under it, unless the text (or an object above
  // it) goes at the frame's end, as for an emoji text.
  void OnPointerClick(engine::PointerEventData& e) override;
  // The first link rectangle under the press raises onHrefClick, then
  // luaFunction (a script's own OnPointerClick).
  void OpenLinkAt(engine::PointerEventData& e);

  HrefClickEvent* onHrefClick() const { return m_OnHrefClick.get(); }

  // The mesh of the display text, pictures' quads collapsed to a point and
  // link rectangles refilled (the images are moved here too).
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  // The mesh (and so the pictures' places) is brought up to date in the late
  // update too, so that the frame's scripts see the pictures placed; it
  // costs a comparison when nothing changed.
  void LateUpdate() override { mesh(); }

  // The UI table row of a picture name (null: none). Unset, the UI root's
  // tables answer; tests set their own.
  using PictureRowLookup = std::function<std::shared_ptr<const assets::UIABConfigClass>(const std::string&)>;
  static void SetPictureRowLookup(PictureRowLookup lookup);

  // Whether a link opens at `at`: then `end` is the position of its opening
  // tag's ">" and `close` that of its "</a>".
  static bool FindLink(std::string_view text, std::size_t at, std::size_t& end, std::size_t& close) {
    return links::FindLink(text, at, end, close);
  }
  static constexpr std::string_view kLinkCloseTag = links::kCloseTag;

  // ---- what is shown (tests, diagnostics) ----
  const std::string& displayText() const;
  // The link records with their rectangles as the text is laid out now.
  const std::vector<HrefInfo>& hrefs() const;
  // The image children in use order (destroyed ones dropped at the next
  // dirty marking), and the picture tags' vertex indices.
  std::vector<engine::Image*> quadImages() const;
  const std::vector<std::int32_t>& quadVertexIndices() const { return m_QuadVertexIndices; }

  void CopyFrom(const engine::Component& other) override;

 private:
  // Rebuilds the display text when the text has changed since.
  void Refresh() const;
  engine::TextGeneration MeasureSettings() const;
  // Prepares one image per picture tag of the display text.
  void UpdateQuadImages() const;
  // Asks for the picture of that name for the slot's image; false when the
  // picture tables have no row of that name and the slot had not met it
  // (it is to be reported).
  bool RequestPicture(std::size_t slot, const std::string& name) const;
  // Moves the picture so that its rect's centre stands on the gap's centre
  // (in the text's own space).
  void CentreOn(engine::RectTransform& picture, const engine::Vector3& gapCentre) const;
  // The display text's layout: the mesh is rebuilt when it changes.
  const void* MeshSource() const override;

  // What a load result needs to know of its image: it counts only while its
  // ticket is the image's latest, and the image is shown only while a tag
  // uses it and it has a picture for that tag.
  struct PictureState {
    std::uint64_t ticket = 0;
    bool inUse = false;
    bool none = false;  // no picture for the tag's name: nothing is drawn
    bool cut = false;   // the tag stands on a line the rect cuts off, as last built
    bool shown() const { return inUse && !none && !cut; }
  };
  // One image child and the picture it was last asked to show.
  struct QuadImage {
    engine::Ref<engine::Image> image;
    std::string requested;
    std::string unknown;  // the name no table had at its last look-up, reported then
    std::shared_ptr<PictureState> state = std::make_shared<PictureState>();
  };

  mutable std::string m_DisplayText;
  mutable std::vector<HrefInfo> m_Hrefs;
  mutable std::vector<QuadImage> m_QuadImages;
  mutable std::vector<std::int32_t> m_QuadVertexIndices;
  mutable std::string processedText_;
  // The stored text while OnPopulateMesh fills from the display text.
  std::string populateStash_;
  mutable bool processed_ = false;
  // The mesh's positions for the links' boxes, in the meshes' pool.
  mutable std::vector<engine::Vector3, engine::PoolAllocator<engine::Vector3, engine::detail::MeshBlocks>> vertices_;
  // The layout's line of each quad of the mesh, for the links' boxes.
  std::vector<std::int32_t, engine::PoolAllocator<std::int32_t, engine::detail::MeshBlocks>> quadLines_;
  mutable std::shared_ptr<const engine::TextLayout> displayLayout_;
};

// Makes the rich text kinds known to templates (idempotent; registers the
// engine's UI kinds first, since a rich text carries the text's properties).
void RegisterRichTextComponents();

}  // namespace ui
