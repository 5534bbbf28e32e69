#pragma once
// The commands of one kind playing now, in the order they began. Two skills'
// timelines may run commands of a kind at once (hiding the creatures, the
// camera following, slowing time, evolving a creature): the one that ends
// hands what it changed to the latest of the others still playing, and only
// the last to end puts things back. One list per kind, kept by the main
// thread and forgotten with the world.
#include <algorithm>
#include <vector>

#include "engine/core/resets.h"
#include "engine/objects/object.h"

namespace battle {

template <class T>
class PlayingCommands {
 public:
  using List = std::vector<engine::Ref<T>>;

  // `name` is the kind's qualified name, under which the list's reset is
  // registered; an object of this class stands at namespace scope.
  explicit PlayingCommands(const char* name)
      : reset_(name, engine::reset_rank::kWorld, [this] { list_.clear(); }) {
    list_.reserve(8);
  }

  // Lists the command last, out of the place it held before.
  void Add(T* command) {
    Remove(command);
    list_.emplace_back(command);
  }
  // Unlists the command, and those gone without a stop.
  void Remove(const T* command) {
    std::erase_if(list_, [command](const engine::Ref<T>& c) { return !c || c.get() == command; });
  }
  List& list() { return list_; }

 private:
  List list_;
  engine::ResetRegistration reset_;
};

}  // namespace battle
