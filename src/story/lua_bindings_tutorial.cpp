/*
 * Makes the tutorial's navigation, look-at and overlay helper components usable from Lua;
 * InstallTutorial hands BindTutorial to the script manager as a binder. Script arguments pass
 * through small lambdas to the components. Transform fields are handed out as raw pointers and
 * stored back as engine::Ref, while the helper's three callback fields share one accessor pair,
 * BindAction.
 */
#include "story/lua_bindings_tutorial.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "story/tutorial_helper.h"
#include "story/tutorial_look_at.h"
#include "story/tutorial_nav.h"

namespace story {

namespace {

// The two SetTarget forms differ in the second argument, a transform or a name. Writing _target
// replaces only the reference and does not go through SetTarget.
void BindNav(lua::State& s) {
  using N = TutorialNav;
  s.BindClass<N>("TutorialNav")
      .Base<engine::Behaviour>()
      .StaticProperty("Instance", [] { return N::Instance(); })
      .Method("SetTarget", [](N& n, const std::string& path, engine::Transform* target) { n.SetTarget(path, target); })
      .Method("SetTarget", [](N& n, const std::string& path, const std::string& name) { n.SetTarget(path, name); })
      .Method("Hide", [](N& n) { n.Hide(); })
      .Property("_target", [](N& n) { return n._target.get(); },
                [](N& n, engine::Transform* t) { n._target = engine::Ref<engine::Transform>(t); })
      .Property("Distance", &N::Distance)
      .Property("ArrowHeight", &N::ArrowHeight);
}

// LookAt with an empty or unmatched name leaves the current target in place. Assigning Target does
// not change _isLooking, so after StopLookAt the new target is stored but Update does not turn
// towards it.
void BindLookAt(lua::State& s) {
  using L = TutorialLookAt;
  s.BindClass<L>("TutorialLookAt")
      .Base<engine::Behaviour>()
      .Method("LookAt", [](L& l, const std::string& name) { l.LookAt(name); })
      .Method("StopLookAt", [](L& l) { l.StopLookAt(); })
      .Method("ResetTransform", [](L& l) { l.ResetTransform(); })
      .Property("Target", [](L& l) { return l.Target.get(); },
                [](L& l, engine::Transform* t) { l.Target = engine::Ref<engine::Transform>(t); });
}

// A script function field: nil (or a released function) unsets it.
template <lua::LuaFunction TutorialHelper::*F>
void BindAction(lua::Class<TutorialHelper>& c, const char* name) {
  // The field is a template argument, so the lambdas need no capture and each callback gets its
  // own pair.
  c.Property(name, [](TutorialHelper& h) { return h.*F; },
             [](TutorialHelper& h, std::optional<lua::LuaFunction> fn) {
               (h.*F).Release();
               // Runs after the release, so the new function survives and nil leaves the field
               // empty.
               if (fn) h.*F = std::move(*fn);
             });
}

void BindHelper(lua::State& s) {
  // ArrowFollow casts the number to ElementSide unchecked, so the values must match that enum. A
  // number outside 0 to 7, such as 8, falls through GetSideOffset's switch and puts the arrow on
  // the proxy's centre.
  lua::Enum(s.L(), "ElementSide",
            {{"Top", 0}, {"RightTop", 1}, {"Right", 2}, {"RightBottom", 3}, {"Bottom", 4}, {"LeftBottom", 5},
             {"Left", 6}, {"LeftTop", 7}});
  using H = TutorialHelper;
  auto c = s.BindClass<H>("TutorialHelper");
  c.Base<engine::Behaviour>()
      .Method("SetTarget",
              [](H& h, engine::Transform* target, bool passThrough) {
                // A transform that is no UI rectangle is no target.
                h.SetTarget(dynamic_cast<engine::RectTransform*>(target), passThrough);
              })
      .Method("ArrowFollow", [](H& h, std::int32_t side) { h.ArrowFollow(static_cast<ElementSide>(side)); })
      .Method("ReleaseFollow", [](H& h) { h.ReleaseFollow(); })
      .Method("FindGameObject", [](H& h, std::string_view path, float delay, float timeout,
                                   bool skipActive) { h.FindGameObject(path, delay, timeout, skipActive); })
      .Method("ForwardEvent", [](H& h, engine::GameObject* object) { h.ForwardEvent(object); })
      .Method("Wait",
              [](H& h, float seconds, std::optional<lua::LuaFunction> fn) {
                // A missing function becomes an empty one: the wait still runs, and WaitRoutine
                // then calls nothing.
                h.Wait(seconds, fn ? std::move(*fn) : lua::LuaFunction());
              })
      .Method("CoypBatch", [](H& h, std::optional<std::vector<std::string>> names, engine::Transform* parent) {
        // The pointer is valid only during this call, which is enough because CoypBatch goes
        // through the list before it returns. A missing list copies nothing.
        h.CoypBatch(names ? &*names : nullptr, parent);
      });
  // Scripts must set this before FindGameObject, since FindRoutine ends at once, without a report,
  // when it is unset.
  BindAction<&H::FindAction>(c, "FindAction");
  BindAction<&H::AnyClickAction>(c, "AnyClickAction");
  // Read when the forwarded tap succeeds, so it may also be set after ForwardEvent.
  BindAction<&H::EventAction>(c, "EventAction");
}

}  // namespace

void BindTutorial(lua::State& s) {
  BindNav(s);
  BindLookAt(s);
  BindHelper(s);
}

}  // namespace story
