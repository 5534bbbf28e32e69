#pragma once
// Script functions as the widgets' callbacks: a widget holds a plain
// std::function; the script binding wraps a script function into one and
// reads it back from it, so a callback field reads and writes from scripts
// as the function the script set (nil when native code set it, or none).
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/math/math.h"

#include "lua/bind.h"
#include "lua/ref.h"

namespace ui::script_callback {

// Vectors reach scripts as their own copies; other values as they are.
template <class V>
decltype(auto) ForScript(const V& v) {
  if constexpr (std::is_same_v<V, engine::Vector3> || std::is_same_v<V, engine::Vector2>)
    return lua::Owned<V>{new V(v)};
  else
    return (v);
}

template <class... A>
struct ScriptFn {
  std::shared_ptr<lua::LuaFunction> fn;
  void operator()(A... a) const {
    if (fn && fn->IsAlive()) fn->template Invoke<void>(ForScript(a)...);
  }
};

template <class... A>
std::function<void(A...)> Wrap(const std::optional<lua::LuaFunction>& f) {
  if (!f || !f->IsAlive()) return {};
  return ScriptFn<A...>{std::make_shared<lua::LuaFunction>(*f)};
}

template <class... A>
std::optional<lua::LuaFunction> Unwrap(const std::function<void(A...)>& f) {
  if (const auto* s = f.template target<ScriptFn<A...>>(); s && s->fn) return *s->fn;
  return std::nullopt;
}

// Binds a callback field as a read-write script property.
template <class T, class C, class... A>
void Property(lua::Class<T>& c, std::string_view name, std::function<void(A...)> C::*member) {
  c.Property(
      name, [member](T& self) { return Unwrap<A...>(self.*member); },
      [member](T& self, std::optional<lua::LuaFunction> f) { self.*member = Wrap<A...>(f); });
}

}  // namespace ui::script_callback
