#pragma once
// The kinds of loaded bundle and the callback types shared by the bundle code.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/pool_allocator.h"
#include "engine/core/pool_function.h"

namespace engine {
class Asset;
}

namespace assets {

class LoadedAB;
using AssetPtr = std::shared_ptr<engine::Asset>;

enum class LoadedABType : int { NONE = 0, RESIDENT = 1, RELEASE_ROOT_ON_CHANGE_SCENE = 2, UNLOAD_BY_DEPENDENCES = 3 };
enum class AssetBundleReleaseMode : int { IMMEDIATELY = 0, DELAY = 1 };

// A multicast callback: targets are called in the order they were added.
// The targets live in one block of the callbacks' pool (the first in place,
// the others in a list of pool blocks), and each target in a pool block of
// its own (engine::PoolFunction), so that a callback of one target made per
// request allocates nothing once such requests have run. A copy copies the
// targets. A call holds the block for its length: a target that adds to,
// clears, or destroys this callback while it runs leaves the running call's
// targets as they were (an added target waits for the next call), as a call
// over a copy of the targets would.
template <class... Args>
class MultiCallback {
 public:
  using Fn = engine::PoolFunction<void(Args...)>;
  MultiCallback() = default;
  MultiCallback(Fn f) { Add(std::move(f)); }  // NOLINT: implicit from one target
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, MultiCallback> &&
                                              !std::is_same_v<std::decay_t<F>, Fn> &&
                                              std::is_invocable_v<F&, Args...>>>
  MultiCallback(F f) : MultiCallback(Fn(std::move(f))) {}  // NOLINT
  MultiCallback(const MultiCallback& o) {
    if (o.targets_) targets_ = Targets::Make(*o.targets_);
  }
  MultiCallback(MultiCallback&& o) noexcept : targets_(std::exchange(o.targets_, nullptr)) {}
  MultiCallback& operator=(const MultiCallback& o) {
    if (this != &o) {
      MultiCallback copy(o);
      std::swap(targets_, copy.targets_);
    }
    return *this;
  }
  MultiCallback& operator=(MultiCallback&& o) noexcept {
    MultiCallback taken(std::move(o));
    std::swap(targets_, taken.targets_);
    return *this;
  }
  ~MultiCallback() { Targets::Drop(targets_); }

  void Add(Fn f) {
    if (!f) return;
    Own();
    if (!targets_->first)
      targets_->first = std::move(f);
    else
      targets_->more.push_back(std::move(f));
  }
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, MultiCallback> &&
                                              !std::is_same_v<std::decay_t<F>, Fn> &&
                                              std::is_invocable_v<F&, Args...>>>
  void Add(F f) {
    Add(Fn(std::move(f)));
  }
  void Add(const MultiCallback& o) {
    if (!o.targets_ || !o.targets_->first) return;
    // Held: `o` may be this callback.
    Targets* from = Targets::Hold(o.targets_);
    Add(Fn(from->first));
    for (const Fn& t : from->more) Add(Fn(t));
    Targets::Drop(from);
  }
  explicit operator bool() const { return targets_ && targets_->first; }
  void operator()(Args... args) const {
    if (!targets_) return;
    Targets* run = Targets::Hold(targets_);
    struct Release {
      Targets* t;
      ~Release() { Targets::Drop(t); }
    } release{run};
    if (run->first) run->first(args...);
    // The list does not change while it is held by more than its owner.
    for (std::size_t i = 0; i < run->more.size(); ++i) run->more[i](args...);
  }
  void Clear() {
    Targets::Drop(targets_);
    targets_ = nullptr;
  }

 private:
  struct Targets {
    std::atomic<int> holds{1};
    Fn first;
    std::vector<Fn, engine::PoolAllocator<Fn, engine::CallbackBlocks>> more;

    template <class... A>
    static Targets* Make(A&&... a) {
      void* block = engine::CallbackBlocks::Take(sizeof(Targets));
      try {
        return ::new (block) Targets(std::forward<A>(a)...);
      } catch (...) {
        engine::CallbackBlocks::Give(block, sizeof(Targets));
        throw;
      }
    }
    Targets() = default;
    Targets(const Targets& o) : first(o.first), more(o.more.begin(), o.more.end()) {}
    static Targets* Hold(Targets* t) {
      t->holds.fetch_add(1, std::memory_order_relaxed);
      return t;
    }
    static void Drop(Targets* t) noexcept {
      if (!t || t->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
      t->~Targets();
      engine::CallbackBlocks::Give(t, sizeof(Targets));
    }
  };
  // Makes the targets this callback's alone before a change: a running call
  // keeps the list it started with.
  void Own() {
    if (!targets_) {
      targets_ = Targets::Make();
      return;
    }
    if (targets_->holds.load(std::memory_order_acquire) == 1) return;
    Targets* mine = Targets::Make(*targets_);
    Targets::Drop(targets_);
    targets_ = mine;
  }

  Targets* targets_ = nullptr;
};

// Called with the record of a bundle that is now loaded; nullptr when the
// bundle could not be loaded (missing or damaged file).
using AssetBundleLoadCallBack = MultiCallback<LoadedAB*>;
// Called with the loaded asset, or nullptr when nothing was loaded.
using AssetLoadCallBack = MultiCallback<const AssetPtr&>;
// One waiting load's target (its captures in the callbacks' pool).
using AssetCallback = engine::PoolFunction<void(const AssetPtr&)>;
// Hands a downloaded bundle to the bundle module:
// (bundle name, dependent bundle name, kind, on loaded).
using DownloadCallBack =
    MultiCallback<const std::string&, const std::string&, LoadedABType, const AssetBundleLoadCallBack&>;

}  // namespace assets
