#include "story/lua_bindings_tutorial.h"

#include <string>

#include "engine/transform.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "story/tutorial_look_at.h"
#include "story/tutorial_nav.h"

namespace story {

namespace {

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

}  // namespace

void BindTutorial(lua::State& s) {
  BindNav(s);
  BindLookAt(s);
}

}  // namespace story
