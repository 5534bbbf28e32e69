#include "state/script_calls.h"

#include <array>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace state {

namespace {
constexpr std::array<std::string_view, static_cast<std::size_t>(ScriptFn::kCount)> kNames = {
    "Player.OnLogin", "Player.OnLogout", "Player.OnRelease", "Player.OnValueChange", "Guild.OnValueChange",
    "Rpc.OnCallScript",
};

std::array<bool, static_cast<std::size_t>(ScriptFn::kCount)>& Warned() {
  static std::array<bool, static_cast<std::size_t>(ScriptFn::kCount)> w{};
  return w;
}
}  // namespace

std::string_view ScriptFnName(ScriptFn fn) { return kNames[static_cast<std::size_t>(fn)]; }

namespace detail {
void NoteMissing(ScriptFn fn, std::string_view consequence) {
  bool& warned = Warned()[static_cast<std::size_t>(fn)];
  if (warned && consequence.empty()) return;
  warned = true;
  std::string line = "[State] the scripts have no function ";
  line.append(ScriptFnName(fn));
  if (!consequence.empty()) line.append(": ").append(consequence);
  engine::Debug::LogWarning(line);
}
void NoteFound(ScriptFn fn) { Warned()[static_cast<std::size_t>(fn)] = false; }
}  // namespace detail

void ResetScriptCallsForTests() { Warned().fill(false); }

namespace {
// Which missing script functions were logged.
[[maybe_unused]] const engine::ResetRegistration kReset{"state::ScriptCalls", engine::reset_rank::kState,
                                                         [] { ResetScriptCallsForTests(); }};
}  // namespace

}  // namespace state
