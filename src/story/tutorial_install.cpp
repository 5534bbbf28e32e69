#include <utility>

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "engine/ui/kind_fields.h"
#include "script/lua_manager.h"
#include "story/install.h"
#include "story/lua_bindings_tutorial.h"
#include "story/tutorial_helper.h"
#include "story/tutorial_look_at.h"
#include "story/tutorial_nav.h"
#include "ui/interaction/event_forward.h"
#include "ui/text/hollow_out_mask.h"

namespace story {

namespace {

// A layout part kept as a path below the overlay's object.
template <class M>
auto Part(const char* key, M member) {
  return std::make_pair(
      [key, member](const TutorialHelper& h, nlohmann::json& j) {
        nlohmann::json v = (h.*member).ToJson(&h);
        if (!v.is_null()) j[key] = std::move(v);
      },
      [key, member](TutorialHelper& h, const nlohmann::json& j) {
        if (auto it = j.find(key); it != j.end()) (h.*member).FromJson(*it);
      });
}

void RegisterOverlayKinds() {
  using engine::Props;
  {
    Props<ui::HollowOutMask> p;
    engine::GraphicProps(p).add(
        [](const ui::HollowOutMask& m, nlohmann::json& j) { j["IsHollowEvent"] = m.IsHollowEvent; },
        [](ui::HollowOutMask& m, const nlohmann::json& j) { engine::Get(j, "IsHollowEvent", m.IsHollowEvent); });
    p.Register("HollowOutMask");
  }
  engine::ComponentRegistry::Register<ui::EventForward>("EventForward");
  Props<TutorialHelper> p;
  auto add = [&p](auto part) { p.add(part.first, part.second); };
  add(Part("m_transProxy", &TutorialHelper::m_transProxy));
  add(Part("m_transBlock", &TutorialHelper::m_transBlock));
  add(Part("m_hollowMask", &TutorialHelper::m_hollowMask));
  add(Part("m_forward", &TutorialHelper::m_forward));
  add(Part("m_arrowParent", &TutorialHelper::m_arrowParent));
  p.add([](const TutorialHelper& h, nlohmann::json& j) { j["m_arrowOffset"] = engine::Arr<2>(h.m_arrowOffset); },
        [](TutorialHelper& h, const nlohmann::json& j) { engine::ReadArr<2>(j, "m_arrowOffset", h.m_arrowOffset); });
  p.Register("TutorialHelper");
}

}  // namespace

void InstallTutorial() {
  static const bool once = [] {
    engine::ComponentRegistry::Register<TutorialNav>(
        "TutorialNav",
        [](const TutorialNav& n, nlohmann::json& j) {
          j["Distance"] = n.Distance;
          j["ArrowHeight"] = n.ArrowHeight;
        },
        [](TutorialNav& n, const nlohmann::json& j) {
          if (auto it = j.find("Distance"); it != j.end() && it->is_number()) n.Distance = it->get<float>();
          if (auto it = j.find("ArrowHeight"); it != j.end() && it->is_number()) n.ArrowHeight = it->get<float>();
        });
    engine::ComponentRegistry::Register<TutorialLookAt>("TutorialLookAt");
    RegisterOverlayKinds();
    script::LuaManager::AddBinder(&BindTutorial);
    return true;
  }();
  (void)once;
}

}  // namespace story
