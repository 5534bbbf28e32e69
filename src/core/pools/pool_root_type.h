#pragma once
// Which scene root a pooled object is parented under: the actors' root, the
// skills' root, or neither. Scripts see it as GameBase.PoolRootType with the
// same names and values; the bundle layer's pool loads take it too.

namespace core {

enum class PoolRootType : int { ACTOR = 0, SKILL = 1, OTHER = 2 };

}  // namespace core
