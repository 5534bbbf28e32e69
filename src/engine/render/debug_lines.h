#pragma once
// Debug lines as data: what the engine's development viewer would draw for
// Debug.DrawLine. A line drawn with no duration stands for the frame it was
// drawn in; one with a duration stands until that much scaled time has
// passed. Tests and tools read the lines standing now. Drawing allocates
// nothing once the list has held as many lines.
#include <span>

#include "engine/math/math.h"

namespace engine {

struct DebugLine {
  Vector3 start{0.0f};
  Vector3 end{0.0f};
  Color color{1.0f};
  bool depthTest = true;
  int frame = 0;        // Time::frameCount when it was drawn
  double until = 0.0;   // the scaled time it stands until (its frame only when 0 duration)
};

class DebugLines {
 public:
  static void Draw(const Vector3& start, const Vector3& end, const Color& color = Color(1.0f), float duration = 0.0f,
                   bool depthTest = true);
  // The lines standing in the current frame, oldest first.
  static std::span<const DebugLine> lines();
  static void Reset();
};

}  // namespace engine
