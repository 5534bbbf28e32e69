#pragma once
// A UI text that draws bracketed emoji names ("[smile]") that the emoji
// atlas index knows as one square picture cut from the atlas, and reports
// presses on its links (<a href=TARGET>text</a>, see href_info.h) to a
// script function. The text is laid out as written, names included; the
// mesh then draws one quad per character, except that the characters of a
// known name become one square quad on the height of its opening bracket
// (its atlas cell in uv1, inset by a sixty-fourth of the cell) and the rest
// of the line closes up (emoji_line_walker.h). Link rectangles are measured
// on the quads that the mesh actually draws, so a link after an emoji
// covers its own characters. The display text and the link records are
// made anew whenever the vertices are marked dirty (a new text, the
// component enabled). The preferred sizes measure the display text. Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/pointer.h"
#include "engine/math/math.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphics.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/emoji_line_walker.h"
#include "ui/richtext/href_info.h"

namespace ui {

class EmojiText : public engine::Text, public engine::IPointerClickHandler {
 public:
  engine::Drawn<bool> IsHandleHref = false;
  // Called with a pressed link's target.
  std::function<void(const std::string&)> HrefClickAction;

  // The text laid out: links replaced by their text when IsHandleHref.
  const std::string& displayText() const { return displayText_; }
  // The link records, their rectangles those of the mesh as it is now.
  const std::vector<HrefInfo>& hrefs();
  // The quads of the mesh as it is now, and whether quad q draws an emoji.
  int quadCount();
  bool IsEmojiQuad(int quad);

  // The base's marking, then the display text and links anew.
  void SetVerticesDirty() override;
  // The walk's quads (emoji_line_walker.h) in the text's colour, then the
  // link rectangles.
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void OnEnable() override;
  // An emoji index read after the last mesh build rebuilds it.
  void LateUpdate() override;

  float preferredWidth() const override;
  float preferredHeight() const override;
  bool IsRaycastLocationValid(const engine::Vector2&, const engine::Camera*) const override { return IsHandleHref; }
  // A click opens the link under it, unless the text (or an object above
  // it) goes at the frame's end: its link closed its panel, say, and a
  // second tap of the frame still hits it.
  void OnPointerClick(engine::PointerEventData& e) override;
  // Calls HrefClickAction with the link under the press, if any (a
  // script's own OnPointerClick).
  void OpenLinkAt(engine::PointerEventData& e);
  // The link whose rectangle holds a point of the text's own space, or null.
  const HrefInfo* LinkAt(const engine::Vector2& local);

 protected:
  // The display text's layout: the mesh is rebuilt when it changes.
  const void* MeshSource() const override;

 private:
  void FillLinkBoxes(const engine::VertexHelper& vh, const engine::TextLayout& layout);
  // The generation settings the preferred sizes measure with.
  engine::TextGeneration MeasureSettings() const;

  std::string displayText_;
  std::vector<HrefInfo> hrefs_;
  EmojiLineWalker walker_;
  std::vector<EmojiLineWalker::Name> names_;
  std::vector<engine::Vector3> linkVertices_;
  std::vector<std::int32_t> linkLines_;  // the line of each quad of linkVertices_
  std::vector<HrefInfo> linkScratch_;    // the one record the boxes of a link are measured in
  std::uint64_t builtIndex_ = 0;  // the emoji index's version at the last build
  mutable std::shared_ptr<const engine::TextLayout> displayLayout_;
};

}  // namespace ui
