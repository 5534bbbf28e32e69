#pragma once
// The engine's private state of the objects it owns (gameobject.cpp,
// component.cpp, object.cpp): objects and behaviours in creation order, the
// starts to run, and what waits to be destroyed or freed. Part of
// Engine::Impl; not for clients.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"

namespace engine {
namespace detail {

struct DelayedDestroy {
  Ref<Object> obj;
  double at = 0.0;
};

struct ObjectState {
  // Objects in creation order; destroyed ones leave a null slot until the
  // end-of-frame compaction, so that index loops never skip or repeat.
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<Behaviour*> behaviours;
  // Beside each behaviour, the per-frame calls its class has of its own
  // (detail::FramePhasesOf): the frame passes over the others without
  // touching the behaviour.
  std::vector<std::uint8_t> phases;
  // Beside each behaviour, its table slot and stepper when its class steps
  // from a table of its own (detail::SlotStepped), else 0.
  std::vector<std::uint32_t> slotSteps;
  std::vector<Behaviour*> pendingStarts;
  bool objectsDirty = false, behavioursDirty = false;

  std::vector<Ref<Object>> destroyQueue;
  std::vector<DelayedDestroy> delayed;
  std::vector<std::unique_ptr<GameObject>> deadObjects;
  std::vector<std::unique_ptr<Component>> deadComponents;
  // What a round of freeing frees, swapped with the lists above, so that
  // both keep their room from one frame to the next.
  std::vector<std::unique_ptr<GameObject>> freeingObjects;
  std::vector<std::unique_ptr<Component>> freeingComponents;
  // The lists of the tree walks running now (see Engine::Impl::TreeWalk),
  // kept with their room; the first `treeListsInUse` are taken.
  std::vector<std::unique_ptr<std::vector<GameObject*>>> treeLists;
  std::size_t treeListsInUse = 0;
  std::vector<GameObject*> tombstoned;
  int depth = 0;  // user code on the stack

  std::vector<std::pair<int, Engine::DestroyHandler>> destroyHandlers;
  int nextHandlerId = 0;
};

}  // namespace detail
}  // namespace engine
