#include "ui/text/shrink_text.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"

namespace ui {

const engine::TextLayout* ShrinkText::ShrinkToFit() {
  engine::TextGeneration g = generationSettings();
  g.bestFit = false;
  tried_ = 0;
  if (!resizeTextForBestFit) {
    last_ = engine::TextLayout::Get(text(), g);
    tried_ = 1;
    return last_.get();
  }
  // The sizes tried stop where the engine's own best fit stops theirs: a
  // script's maximum of 2^31 - 1 was two billion layouts in one build, and a
  // minimum below 0 laid the text out at sizes below 0.
  const int min = std::clamp(resizeTextMinSize.value(), 0, engine::TextLayout::kLargestFitSize);
  // A maximum below the minimum leaves no size between them: the text at
  // hand is laid out once, at the minimum, as a text that fits no size is.
  int size = std::clamp(std::max(resizeTextMaxSize.value(), resizeTextMinSize.value()), min,
                        engine::TextLayout::kLargestFitSize);
  const int length = engine::TextLayout::Utf16Length(text());
  for (;; --size) {
    g.fontSize = static_cast<float>(size);
    last_ = engine::TextLayout::Get(text(), g);
    ++tried_;
    if (last_->visibleCharacterCount() == length || size <= min) break;
  }
  if (last_->visibleCharacterCount() != length) {
    if (reportedText_ != text()) {
      reportedText_ = text();
      engine::Debug::LogWarning("[ShrinkText] " + gameObject()->name() + ": the text does not fit even at size " +
                                std::to_string(min) + "; it shows at that size with what fits");
    }
  } else {
    reportedText_.clear();
  }
  return last_.get();
}

void ShrinkText::OnPopulateMesh(engine::VertexHelper& vh) {
  if (!fontFile()) return;
  const engine::TextLayout* l = ShrinkToFit();
  vh.Clear();
  if (!l) {
    visibleLines_ = 0;
    return;
  }
  sizeUsed_ = l->fontSize();
  const engine::Color32 c = engine::Color32::FromColor(color);
  const std::vector<engine::Vector3>& v = l->vertices();
  const int shown = l->visibleCharacterCount();
  for (int u = 0; u < shown; ++u) {
    for (int k = 0; k < 4; ++k) {
      engine::UIVertex& t = tempVerts_[static_cast<std::size_t>(k)];
      t = engine::UIVertex::simpleVert;
      t.position = v[static_cast<std::size_t>(u * 4 + k)];
    }
    GlyphQuad(*l, u, c, tempVerts_.data());
    vh.AddUIVertexQuad(tempVerts_.data());
  }
  visibleLines_ = l->lineCount();
}

}  // namespace ui
