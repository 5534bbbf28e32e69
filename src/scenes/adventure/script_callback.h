#pragma once
// A script function handed in where a native callback is kept: the
// callable holds the script reference for as long as it is held, and an
// empty or released function gives an empty callable (nothing is called).
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "lua/ref.h"

namespace scenes {

template <class... A, class Adapt>
std::function<void(A...)> FromScript(std::optional<lua::LuaFunction> f, Adapt adapt) {
  if (!f || !*f) return {};
  auto fn = std::make_shared<lua::LuaFunction>(std::move(*f));
  return [fn, adapt](A... a) { adapt(*fn, a...); };
}

// Arguments passed on as they are.
template <class... A>
std::function<void(A...)> FromScript(std::optional<lua::LuaFunction> f) {
  return FromScript<A...>(std::move(f), [](const lua::LuaFunction& fn, A... a) { fn.Invoke<void>(a...); });
}

}  // namespace scenes
