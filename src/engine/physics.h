#pragma once
// Physics of the world (on Bullet): colliders with layers and tags, ray
// casts, line tests, overlaps, triggers and rigid bodies.

namespace engine {}  // namespace engine
