#pragma once
// The errors the scripts caused in this process: those they raised, those
// they logged at error level, and the error lines the client's own code
// logged on their behalf (a bound function called with a name that nothing
// has). A played demo or a probe's run ends with a failing status on them,
// naming the first.
#include <cstddef>
#include <string>
#include <string_view>

namespace lua {

class ScriptFaults {
 public:
  // While one is alive (and on), the error lines logged on its thread are
  // a script's. The binding layer opens one around every call of a bound
  // function (which also tells a call into the scripts from native code
  // that it runs inside a C function: lua::AtOutermostFrame); a layer that
  // serves a script's request later (a template loaded for a script's
  // panel) opens one where it reports on it.
  class OnBehalf {
   public:
    explicit OnBehalf(bool on = true) noexcept : on_(on) {
      if (on_) ++depth_;
    }
    ~OnBehalf() {
      if (on_) --depth_;
    }
    OnBehalf(const OnBehalf&) = delete;
    OnBehalf& operator=(const OnBehalf&) = delete;
    // Whether the code running now serves a script.
    static bool Active() noexcept { return depth_ > 0; }
    // How many are alive on this thread (on ones only).
    static int Depth() noexcept { return depth_; }

   private:
    bool on_;
    static inline thread_local int depth_ = 0;
  };

  // Counts one error; the first one's first line is kept.
  static void Record(std::string_view text);
  // Logs the text at error level as a script's error (so it is counted).
  static void LogError(std::string_view text);
  static std::size_t Count();
  // The first line of the first error; empty when there was none.
  static std::string First();
  static void Reset();
};

}  // namespace lua
