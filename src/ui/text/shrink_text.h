#pragma once
// A label for boxes of fixed size: with best fit on, its mesh is built at
// the largest whole size from the best-fit maximum down to the minimum at
// which every unit of the text shows (wrapping first: a text that wraps into
// the box at the maximum keeps the maximum). VisibleLines is the line count
// of the last build. A text that does not fit even at the minimum is shown
// at the minimum with what fits, and said once (a warning) until it changes.
// While the maximum is below the minimum every text is laid out at the minimum.
// The sizes tried lie between 0 and TextLayout::kLargestFitSize, as the
// engine's own best fit keeps them.
#include <array>
#include <string>

#include "engine/ui/graphics.h"

namespace ui {

class ShrinkText : public engine::Text {
 public:
  int VisibleLines() const { return visibleLines_; }
  // The size of the last build.
  float fontSizeUsed() const { return sizeUsed_; }
  // How many sizes the last build laid out.
  int sizesTried() const { return tried_; }

  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  const engine::TextLayout* ShrinkToFit();
  int visibleLines_ = 0;
  float sizeUsed_ = 0.0f;
  int tried_ = 0;
  std::array<engine::UIVertex, 4> tempVerts_{};
  std::string reportedText_;  // the text last said not to fit
  std::shared_ptr<const engine::TextLayout> last_;
};

}  // namespace ui
