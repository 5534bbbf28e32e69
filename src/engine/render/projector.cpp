#include "engine/render/projector.h"

#include <algorithm>

#include "engine/render/render_log.h"
#include "engine/ui/kind_fields.h"

namespace engine {
namespace {
std::vector<Projector*>& Live() {
  static std::vector<Projector*> l;
  return l;
}
}  // namespace

void Projector::OnEnable() {
  if (std::find(Live().begin(), Live().end(), this) == Live().end()) Live().push_back(this);
  RenderLog::EnsureFrameHook();
}
void Projector::OnDisable() { std::erase(Live(), this); }
// The engine's reset deletes objects without OnDisable.
Projector::~Projector() { OnDisable(); }

const std::vector<Projector*>& Projector::allProjectors() { return Live(); }

void Projector::CopyFrom(const Component& other) {
  Component::CopyFrom(other);
  material = static_cast<const Projector&>(other).material;
}

void RegisterProjectorComponent() {
  Props<Projector> p;
  p.add(ZQ_FIELD(nearClipPlane)).add(ZQ_FIELD(farClipPlane)).add(ZQ_FIELD(fieldOfView)).add(ZQ_FIELD(aspectRatio))
      .add(ZQ_FIELD(orthographic)).add(ZQ_FIELD(orthographicSize)).add(ZQ_FIELD(ignoreLayers))
      .add(
          [](const Projector& pr, json& j) {
            if (pr.material) {
              j["material"] = pr.material->name();
              j["shader"] = pr.material->shaderName();
            }
          },
          [](Projector& pr, const json& j) {
            auto it = j.find("material");
            if (it == j.end() || !it->is_string()) return;
            if (!pr.material || pr.material->name() != it->get<std::string>())
              pr.material = std::make_shared<Material>(it->get<std::string>(), j.value("shader", std::string("Standard")));
          });
  p.Register("Projector");
}

}  // namespace engine
