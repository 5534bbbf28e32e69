#pragma once
// The kinds of loaded bundle and the callback types shared by the bundle code.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {
class Asset;
}

namespace assets {

class LoadedAB;
using AssetPtr = std::shared_ptr<engine::Asset>;

enum class LoadedABType : int { NONE = 0, RESIDENT = 1, RELEASE_ROOT_ON_CHANGE_SCENE = 2, UNLOAD_BY_DEPENDENCES = 3 };
enum class AssetBundleReleaseMode : int { IMMEDIATELY = 0, DELAY = 1 };

// A multicast callback: targets are called in the order they were added.
template <class... Args>
class MultiCallback {
 public:
  using Fn = std::function<void(Args...)>;
  MultiCallback() = default;
  MultiCallback(Fn f) { Add(std::move(f)); }  // NOLINT: implicit from one target
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, MultiCallback> &&
                                              !std::is_same_v<std::decay_t<F>, Fn> &&
                                              std::is_invocable_v<F&, Args...>>>
  MultiCallback(F f) : MultiCallback(Fn(std::move(f))) {}  // NOLINT
  void Add(Fn f) {
    if (f) targets_.push_back(std::move(f));
  }
  void Add(const MultiCallback& o) {
    for (auto& t : o.targets_) targets_.push_back(t);
  }
  explicit operator bool() const { return !targets_.empty(); }
  void operator()(Args... args) const {
    // Copy: a target may add to or drop this callback while it runs.
    auto copy = targets_;
    for (auto& t : copy) t(args...);
  }
  void Clear() { targets_.clear(); }

 private:
  std::vector<Fn> targets_;
};

// Called with the record of a bundle that is now loaded; nullptr when the
// bundle could not be loaded (missing or damaged file).
using AssetBundleLoadCallBack = MultiCallback<LoadedAB*>;
// Called with the loaded asset, or nullptr when nothing was loaded.
using AssetLoadCallBack = MultiCallback<const AssetPtr&>;
// Hands a downloaded bundle to the bundle module:
// (bundle name, dependent bundle name, kind, on loaded).
using DownloadCallBack =
    MultiCallback<const std::string&, const std::string&, LoadedABType, const AssetBundleLoadCallBack&>;

}  // namespace assets
