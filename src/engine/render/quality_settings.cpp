/*
 * Holds the quality levels in one process-wide struct that the setters clamp at zero and the
 * engine reset restores.
 */
#include "engine/render/quality_settings.h"

#include "engine/core/resets.h"

namespace engine {
namespace {
// The reset assigns a fresh Quality, so these initialisers are also the values after a reset.
struct Quality {
  int antiAliasing = 0;
  int textureLimit = 0;
  int pixelLights = 4;
};
Quality& Q() {
  static Quality q;
  return q;
}
// The quality settings.
[[maybe_unused]] const ResetRegistration kReset{"engine::QualitySettings", reset_rank::kEngine, [] { Q() = Quality{}; }};
}  // namespace

int QualitySettings::antiAliasing() { return Q().antiAliasing; }
// A negative count becomes 0; anything else is stored as given.
void QualitySettings::set_antiAliasing(int samples) { Q().antiAliasing = samples < 0 ? 0 : samples; }
int QualitySettings::masterTextureLimit() { return Q().textureLimit; }
void QualitySettings::set_masterTextureLimit(int limit) { Q().textureLimit = limit < 0 ? 0 : limit; }
int QualitySettings::pixelLightCount() { return Q().pixelLights; }
void QualitySettings::set_pixelLightCount(int count) { Q().pixelLights = count < 0 ? 0 : count; }

}  // namespace engine
