#pragma once
// A UI text that draws bracketed emoji names ("[smile]") that the emoji
// atlas index knows as one square picture cut from the atlas, and reports
// presses on its links (<a href=TARGET>text</a>, see href_info.h) to a
// script function. The text is laid out as written, names included; the
// mesh then draws one quad per character, except that the characters of a
// known name become one square quad on the height of its opening bracket
// (its atlas cell in uv1, inset by a sixty-fourth of the cell) and the rest
// of the line closes up. Link rectangles are measured on the quads that the
// mesh actually draws, so a link after an emoji covers its own characters.
// The preferred sizes measure the display text. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/pointer.h"
#include "engine/math/math.h"
#include "engine/ui/graphics.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/href_info.h"

namespace ui {

class EmojiText : public engine::Text, public engine::IPointerClickHandler {
 public:
  // One vertex of the built mesh: position in the text's own space, the
  // glyph's texture coordinate and the emoji atlas coordinate (zero on
  // character quads).
  struct Vertex {
    engine::Vector3 position{0.0f};
    engine::Vector2 uv0{0.0f};
    engine::Vector2 uv1{0.0f};
  };

  bool IsHandleHref = false;
  // Called with a pressed link's target.
  std::function<void(const std::string&)> HrefClickAction;

  // The text laid out: links replaced by their text when IsHandleHref.
  const std::string& displayText() const;
  const std::vector<HrefInfo>& hrefs() const;
  // The mesh as it is drawn now (the graphic's mesh, built on the UI mesh
  // path, read back): four vertices per quad; character quads in the
  // layout's order (upper left, upper right, lower right, lower left), emoji
  // quads lower left, lower right, upper right, upper left.
  const std::vector<Vertex>& mesh() const;
  // Builds the quads into the graphic's mesh (rebuilt when the text, the
  // link switch, the layout settings or the emoji index changed).
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  int quadCount() const { return static_cast<int>(mesh().size() / 4); }
  // Whether the quad draws an emoji.
  bool IsEmojiQuad(int quad) const;

  float preferredWidth() const override;
  float preferredHeight() const override;
  bool IsRaycastLocationValid(const engine::Vector2&, const engine::Camera*) const override { return IsHandleHref; }
  void OnPointerClick(engine::PointerEventData& e) override;
  // The link whose rectangle holds a point of the text's own space, or null.
  const HrefInfo* LinkAt(const engine::Vector2& local) const;

  // Marks the text for a new display text and mesh (done by itself when the
  // text, the link switch or the layout settings change).
  void SetVerticesDirty() {
    built_ = false;
    engine::Graphic::SetVerticesDirty();
  }

 private:
  // Remakes the display text and links when their sources changed, and
  // marks the mesh dirty then.
  void Refresh() const;
  // Refresh, then the graphic's mesh brought up to date.
  const engine::VertexHelper& Built() const;
  void BuildMesh(engine::VertexHelper& vh) const;
  // Refresh marks the mesh dirty on every change of what it is made from,
  // so the base's layout of the raw text (link markup included) need not be
  // made just to notice one.
  const void* MeshSource() const override { return nullptr; }

  mutable std::string displayText_;
  mutable std::vector<HrefInfo> hrefs_;
  mutable std::vector<Vertex> mesh_;  // read back from the graphic's mesh
  mutable int meshReadAt_ = -1;        // the build it was read from
  mutable std::vector<bool> emojiQuads_;
  mutable std::vector<engine::Vector3> generated_;
  // Per UTF-16 unit of the display text, the quad that draws it (-1: none).
  mutable std::vector<std::int32_t> quadOfUnit_;
  // What the last build was made from.
  mutable bool built_ = false;
  mutable std::string builtText_;
  mutable bool builtHandleHref_ = false;
  mutable engine::TextGeneration builtSettings_;
  mutable const EmojiConfigUtils::Index* builtIndex_ = nullptr;
  mutable std::size_t builtIndexSize_ = 0;
};

}  // namespace ui
