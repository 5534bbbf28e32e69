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
  // A quotient of 0 is said on every frame it happens and counts as 1.
  if (w == 0.0f) {
    util::DebugLog::LogErrorFormat("m_ScreenWidthScale = 0!!");
    w = 1.0f;
  }
  if (h == 0.0f) {
    util::DebugLog::LogErrorFormat("m_ScreenHeightScale = 0!!");
    h = 1.0f;
  }
  scaler->matchWidthOrHeight = w < h ? 0.0f : 1.0f;
}

}  // namespace ui
