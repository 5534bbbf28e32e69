/*
 * Sets a canvas scaler to match the screen's width or its height, whichever is the smaller
 * multiple of the reference resolution.
 */
#include "ui/text/update_match_width_or_height.h"

#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/canvas.h"
#include "util/debug_log.h"

namespace ui {

void UpdateMatchWidthOrHeight::ApplyMatch() {
  engine::CanvasScaler* scaler = gameObject()->GetComponentInChildren<engine::CanvasScaler>();
  if (!scaler) return;
  const engine::Vector2 ref = scaler->referenceResolution;
  if (!(ref.x > 0.0f) || !(ref.y > 0.0f)) return;
  float w = static_cast<float>(engine::Screen::width()) / ref.x;
  float h = static_cast<float>(engine::Screen::height()) / ref.y;
  // The flag keeps a run of zero widths to one error line; a width above zero arms it again.
  if (w == 0.0f) {
    if (!reportedWidth_) util::DebugLog::LogErrorFormat("m_ScreenWidthScale = 0!!");
    reportedWidth_ = true;
    w = 1.0f;
  } else {
    reportedWidth_ = false;
  }
  if (h == 0.0f) {
    if (!reportedHeight_) util::DebugLog::LogErrorFormat("m_ScreenHeightScale = 0!!");
    reportedHeight_ = true;
    h = 1.0f;
  } else {
    reportedHeight_ = false;
  }
  // A screen of 2400 by 1080 against a reference of 1920 by 1080 gives w 1.25 and h 1, so the
  // height is matched; equal scales match the height too.
  scaler->matchWidthOrHeight = w < h ? 0.0f : 1.0f;
}

}  // namespace ui
