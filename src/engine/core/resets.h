#pragma once
// Putting the process back to a clean start between tests.
//
// Every singleton that keeps state across tests (an instance slot, hooks, a
// cache, settings) registers one reset for it, once, with the rank of the layer
// it lives in. One call, `ResetWorld()`, then runs every registered reset,
// highest layer first, so that an upper layer lets go of what it holds in a
// lower one before that lower layer is cleared. A test that needs only part of
// the world reset may still call a singleton's own reset.
//
// A translation unit registers its singleton with a namespace-scope
// `ResetRegistration`; since it sits in the same unit as the singleton's code,
// it is linked (and registered) exactly when the singleton is.
//
// What an install puts into a process-wide table (component kinds, script
// binders, scene builders) belongs to the world as well: the reset forgets it,
// and the install makes it again through `OncePerWorld`.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Layer ranks, lowest first (the order of the layer map). Layers that stand
// side by side share a rank; a unit that must be cleared before the rest of
// its layer may add a step (rank + 1 … + 9).
namespace reset_rank {
inline constexpr int kEngine = 0;
inline constexpr int kUtil = 10;
inline constexpr int kLua = 10;
inline constexpr int kCore = 20;
inline constexpr int kScript = 30;
inline constexpr int kAssets = 40;
inline constexpr int kNet = 40;
inline constexpr int kConfig = 40;
inline constexpr int kUi = 50;
inline constexpr int kLaunch = 60;
inline constexpr int kLogin = 70;
inline constexpr int kState = 80;
// Scenes, characters, camera, battle, story, effects, audio, SDK.
inline constexpr int kWorld = 90;
inline constexpr int kDevtools = 100;
inline constexpr int kClient = 110;
}  // namespace reset_rank

class ResetRegistry {
 public:
  struct Entry {
    std::string name;
    int rank = 0;
    std::function<void()> reset;
  };

  // Registers `reset` under `name` (the singleton's qualified name). A name
  // registered again keeps its first registration and returns false, so a
  // reset never runs twice in one pass.
  bool Add(std::string name, int rank, std::function<void()> reset);
  bool Contains(const std::string& name) const;
  // The registered names in the order `ResetAll` runs them: highest rank
  // first, names in alphabetical order within a rank (stable whatever the
  // link order).
  std::vector<std::string> Order() const;
  // Runs every reset once, in `Order()`. A reset that throws is logged and
  // the others still run; a call made from inside a reset is refused.
  void ResetAll();
  // How many passes of ResetAll have ended.
  std::uint64_t generation() const noexcept { return generation_; }

  // The process's registry, filled by the `ResetRegistration`s.
  static ResetRegistry& World();

 private:
  std::vector<const Entry*> Sorted() const;
  std::vector<Entry> entries_;
  bool running_ = false;
  std::uint64_t generation_ = 0;
};

// Resets every registered singleton (see above).
void ResetWorld();

// Runs a registration once per world: the first call runs it, later calls
// do nothing until the next ResetWorld, after which the next call runs it
// again. Held as a function's static by the install it guards.
class OncePerWorld {
 public:
  template <class F>
  void operator()(F&& registration) {
    if (First()) registration();
  }
  // True once per world: at the first call, and at the first after each reset.
  bool First() {
    const std::uint64_t now = ResetRegistry::World().generation();
    if (done_ && at_ == now) return false;
    done_ = true;
    at_ = now;
    return true;
  }

 private:
  bool done_ = false;
  std::uint64_t at_ = 0;
};

// Registers a reset with the process's registry; used at namespace scope.
struct ResetRegistration {
  ResetRegistration(const char* name, int rank, std::function<void()> reset) {
    ResetRegistry::World().Add(name, rank, std::move(reset));
  }
};

}  // namespace engine
