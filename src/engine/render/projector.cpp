/*
 * Keeps the list of enabled projectors as raw pointers in enabling order, which holds only because
 * both disabling and destruction take a projector out.
 */
#include "engine/render/projector.h"

#include <algorithm>

#include "engine/render/render_log.h"

namespace engine {
namespace {
std::vector<Projector*>& Live() {
  static std::vector<Projector*> l;
  return l;
}
}  // namespace

void Projector::OnEnable() {
  // Enabling twice keeps one entry in its first place.
  if (std::find(Live().begin(), Live().end(), this) == Live().end()) Live().push_back(this);
  RenderLog::EnsureFrameHook();
}
void Projector::OnDisable() { std::erase(Live(), this); }
// The engine's reset deletes objects without OnDisable.
Projector::~Projector() { OnDisable(); }

const std::vector<Projector*>& Projector::allProjectors() { return Live(); }

// The cast is unchecked, so other must be a Projector.
void Projector::CopyFrom(const Component& other) {
  Component::CopyFrom(other);
  material = static_cast<const Projector&>(other).material;
}

}  // namespace engine
