#pragma once
// Script functions as the widgets' callbacks: a widget holds a plain
// std::function; the script binding wraps a script function into one and
// reads it back from it, so a callback field reads and writes from scripts
// as the function the script set (nil when native code set it, or none).
// And the widgets' events that scripts read and replace whole: the widget
// keeps the event shared, and a script's handle shares it too.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/math/math.h"
#include "engine/ui/event.h"

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"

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

// A script's handle on a widget's event: listeners added through it reach
// the event for as long as the widget keeps that event.
template <class... A>
struct SharedEvent {
  std::shared_ptr<engine::Event<A...>> event;
};

// Binds the handle class once per state: New() (a fresh event),
// AddListener(fn) (an id), RemoveListener(id), RemoveAllListeners() and
// Invoke(args).
template <class... A>
void BindSharedEvent(lua::State& s, std::string_view name) {
  using H = SharedEvent<A...>;
  using Ev = engine::Event<A...>;
  auto c = s.BindClass<H>(name);
  // Widget families that share an event type each ask for its handle; the
  // first binds it (a second binding would add every method again).
  if (c.boundBefore()) return;
  c.Static("New", [] { return lua::Owned<H>{new H{std::make_shared<Ev>()}}; })
      .Method("AddListener",
              [](H& h, lua::LuaFunction f) {
                auto held = std::make_shared<lua::LuaFunction>(std::move(f));
                return static_cast<double>(h.event->AddListener([held](A... a) {
                  if (held->IsAlive()) held->template Invoke<void>(ForScript(a)...);
                }));
              })
      .Method("RemoveListener",
              [](H& h, double id) { return h.event->RemoveListener(static_cast<engine::ListenerId>(id)); })
      .Method("RemoveAllListeners", [](H& h) { h.event->RemoveAllListeners(); })
      .Method("Invoke", [](H& h, A... a) { h.event->Invoke(a...); });
}

// Binds a shared event field as a read-write script property (nil: none).
template <class T, class C, class... A>
void EventProperty(lua::Class<T>& c, std::string_view name, std::shared_ptr<engine::Event<A...>> C::*member) {
  using H = SharedEvent<A...>;
  c.Property(
      name,
      [member](T& self) {
        const auto& e = self.*member;
        return lua::Owned<H>{e ? new H{e} : nullptr};
      },
      [member](T& self, H* h) { self.*member = h ? h->event : nullptr; });
}

}  // namespace ui::script_callback
