#include "state/script_calls.h"

#include <array>

namespace state {

namespace {
constexpr std::array<std::string_view, static_cast<std::size_t>(ScriptFn::kCount)> kNames = {
    "Player.OnLogin", "Player.OnLogout", "Player.OnRelease", "Player.OnValueChange", "Guild.OnValueChange",
    "Rpc.OnCallScript",
};
}  // namespace

std::string_view ScriptFnName(ScriptFn fn) { return kNames[static_cast<std::size_t>(fn)]; }

}  // namespace state
