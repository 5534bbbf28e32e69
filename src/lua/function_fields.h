#pragma once
// Accessors for a class's script-function fields, as bindings hand them to
// Property: reading gives the function, writing replaces it (nil releases
// the one held).
#include <optional>
#include <utility>

#include "lua/ref.h"

namespace lua {

template <class C>
auto FnGet(LuaFunction C::*m) {
  return [m](C& c) { return c.*m; };
}

template <class C>
auto FnSet(LuaFunction C::*m) {
  return [m](C& c, std::optional<LuaFunction> fn) {
    (c.*m).Release();
    if (fn) c.*m = std::move(*fn);
  };
}

}  // namespace lua
