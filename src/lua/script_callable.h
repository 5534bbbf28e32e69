#pragma once
// A script function handed in where a native callback is kept: the
// callable holds the script reference for as long as it is held, and an
// empty or released function gives an empty callable (nothing is called).
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "lua/ref.h"

namespace lua {

// The callable FromScript makes: the script function and how it is called.
template <class Adapt, class... A>
struct ScriptCallable {
  std::shared_ptr<lua::LuaFunction> fn;
  Adapt adapt;
  void operator()(A... a) const { adapt(*fn, a...); }
};

// Arguments passed on as they are.
template <class... A>
struct PassedOn {
  void operator()(const lua::LuaFunction& fn, A... a) const { fn.Invoke<void>(a...); }
};

template <class... A, class Adapt>
std::function<void(A...)> FromScript(std::optional<lua::LuaFunction> f, Adapt adapt) {
  if (!f || !*f) return {};
  return ScriptCallable<Adapt, A...>{std::make_shared<lua::LuaFunction>(std::move(*f)), std::move(adapt)};
}

template <class... A>
std::function<void(A...)> FromScript(std::optional<lua::LuaFunction> f) {
  return FromScript<A...>(std::move(f), PassedOn<A...>{});
}

// The script function behind a callable that FromScript made with an
// adapter of type Adapt (a named one: each lambda is a type of its own), so
// that a script reads back what it set; nothing for an empty callable or
// one made otherwise.
template <class Adapt, class... A>
std::optional<lua::LuaFunction> ScriptOfAdapted(const std::function<void(A...)>& callable) {
  if (const auto* c = callable.template target<ScriptCallable<Adapt, A...>>()) return *c->fn;
  return std::nullopt;
}

// The same for one made with its arguments passed on.
template <class... A>
std::optional<lua::LuaFunction> ScriptOf(const std::function<void(A...)>& callable) {
  return ScriptOfAdapted<PassedOn<A...>, A...>(callable);
}

}  // namespace lua
