/*
 * Keeps the named reset functions and runs them as one pass. Sorted gives the order that both
 * Order and ResetAll follow, and each finished pass raises the generation, which OncePerWorld
 * compares to know that its registration must run again.
 */
#include "engine/core/resets.h"

#include <algorithm>
#include <exception>

#include "engine/core/debug.h"

namespace engine {

bool ResetRegistry::Add(std::string name, int rank, std::function<void()> reset) {
  if (!reset || Contains(name)) return false;
  entries_.push_back(Entry{std::move(name), rank, std::move(reset)});
  return true;
}

bool ResetRegistry::Contains(const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
}

std::vector<const ResetRegistry::Entry*> ResetRegistry::Sorted() const {
  // These pointers aim into entries_, so they hold only until an Add moves it.
  std::vector<const Entry*> order;
  order.reserve(entries_.size());
  for (const Entry& e : entries_) order.push_back(&e);
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    // Names are unique, so no two entries tie and std::sort needs no stability: b at 40, c at 90
    // and a at 40 come out as c, a, b.
    if (a->rank != b->rank) return a->rank > b->rank;
    return a->name < b->name;
  });
  return order;
}

std::vector<std::string> ResetRegistry::Order() const {
  std::vector<std::string> names;
  for (const Entry* e : Sorted()) names.push_back(e->name);
  return names;
}

void ResetRegistry::ResetAll() {
  if (running_) {
    Debug::LogError("ResetWorld called from inside a reset; ignored");
    return;
  }
  running_ = true;
  // A reset may register another unit's reset (never in practice, but the
  // list must not move under the loop): run over a copy of the functions.
  std::vector<std::pair<std::string, std::function<void()>>> steps;
  for (const Entry* e : Sorted()) steps.emplace_back(e->name, e->reset);
  for (auto& [name, reset] : steps) {
    try {
      reset();
    } catch (const std::exception& ex) {
      Debug::LogError("reset of " + name + " failed: " + ex.what());
    } catch (...) {
      Debug::LogError("reset of " + name + " failed");
    }
  }
  running_ = false;
  // Raised after the last reset, so a OncePerWorld used inside a reset still sees the old number.
  ++generation_;
}

ResetRegistry& ResetRegistry::World() {
  // Built on first call, so registrations in other units find it during static initialization,
  // whichever runs first.
  static ResetRegistry registry;
  return registry;
}

void ResetWorld() { ResetRegistry::World().ResetAll(); }

}  // namespace engine
