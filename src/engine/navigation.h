#pragma once
// Navigation of the world (on Recast and Detour): baked meshes, nearest and
// random points, paths and agents.

namespace engine {}  // namespace engine
