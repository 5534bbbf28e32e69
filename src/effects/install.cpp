#include "effects/install.h"

#include "effects/under_water_fog.h"
#include "engine/objects/component_registry.h"

namespace effects {

namespace {

void RegisterKinds() {
  engine::ComponentRegistry::Register<UnderWaterFog>("UnderWaterFog", [](auto& f, auto& w) {
    f("fogColor", w.fogColor);
    f("height", w.height);
    f("heightDensity", w.heightDensity);
    f("startDistance", w.startDistance);
    f("fogShader", w.fogShader);
  });
}

}  // namespace

void InstallEffects() {
  static const bool once = (RegisterKinds(), true);
  (void)once;
}

}  // namespace effects
