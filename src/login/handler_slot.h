#pragma once
// A callback slot that native listeners and the scripts share. Native code
// adds a listener and removes it by the token it got (each step removes its
// own on every way out); the scripts set one function of their own, which
// replaces their previous one. Invoke calls the scripts' function first,
// then the listeners in the order they came; a listener removed during the
// call is skipped.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace login {

template <class... A>
class HandlerSlot {
 public:
  using Fn = std::function<void(A...)>;

  int Add(Fn fn) {
    const int token = nextToken_++;
    listeners_.push_back({token, std::move(fn)});
    return token;
  }
  void Remove(int token) {
    std::erase_if(listeners_, [token](const Listener& l) { return l.token == token; });
  }
  // The scripts' own function (empty clears it); `held` keeps what the
  // script bridge needs to hand the same value back.
  void SetScript(Fn fn, std::shared_ptr<void> held = nullptr) {
    script_ = std::move(fn);
    scriptHeld_ = std::move(held);
  }
  const std::shared_ptr<void>& ScriptValue() const { return scriptHeld_; }
  bool HasScript() const { return static_cast<bool>(script_); }

  bool Empty() const { return !script_ && listeners_.empty(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(A... a) {
    if (script_) {
      Fn s = script_;  // the script may set the slot again from inside
      s(a...);
    }
    if (listeners_.empty()) return;
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) {
      const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                     [&](const Listener& x) { return x.token == l.token; });
      if (still) l.fn(a...);
    }
  }

  void Clear() {
    listeners_.clear();
    script_ = nullptr;
    scriptHeld_.reset();
  }

 private:
  struct Listener {
    int token;
    Fn fn;
  };
  std::vector<Listener> listeners_;
  Fn script_;
  std::shared_ptr<void> scriptHeld_;
  int nextToken_ = 1;
};

using ActionSlot = HandlerSlot<>;
using BoolSlot = HandlerSlot<bool>;

}  // namespace login
