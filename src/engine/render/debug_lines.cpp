/*
 * Keeps drawn lines in one shared list; both adding and reading first drop the expired ones, so no
 * per-frame cleanup is needed.
 */
#include "engine/render/debug_lines.h"

#include <algorithm>
#include <vector>

#include "engine/core/resets.h"
#include "engine/core/time.h"

namespace engine {

namespace {

std::vector<DebugLine>& Lines() {
  static std::vector<DebugLine> lines;
  return lines;
}

// Drops the lines whose time is over (the vector keeps its room).
void Expire() {
  const int frame = Time::frameCount();
  const double now = Time::timeAsDouble();
  // A zero-duration line drawn in frame 10 at time 5.0 survives frame 10 by the frame test, then
  // goes in frame 11.
  std::erase_if(Lines(), [frame, now](const DebugLine& l) { return l.frame != frame && now >= l.until; });
}

}  // namespace

void DebugLines::Draw(const Vector3& start, const Vector3& end, const Color& color, float duration, bool depthTest) {
  Expire();
  DebugLine& l = Lines().emplace_back();
  l.start = start;
  l.end = end;
  l.color = color;
  l.depthTest = depthTest;
  l.frame = Time::frameCount();
  l.until = Time::timeAsDouble() + std::max(0.0f, duration);
}

// The span views the list itself: a later Draw, lines or Reset can invalidate it.
std::span<const DebugLine> DebugLines::lines() {
  Expire();
  return Lines();
}

void DebugLines::Reset() { Lines().clear(); }

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::DebugLines", reset_rank::kEngine, [] { DebugLines::Reset(); }};
}  // namespace

}  // namespace engine
