#include "scenes/social/install.h"

#include <optional>
#include <string>

#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "scenes/adventure/script_callback.h"
#include "scenes/social/install_effects.h"
#include "scenes/social/ray_hit_comparer.h"
#include "scenes/social/scene_char_ctrl.h"
#include "scenes/social/scene_doll_base.h"
#include "script/lua_manager.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

namespace {
using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;
}  // namespace

void BindSocial(lua::State& s) {
  using B = SceneDollBase;
  // The cooldown's timer has no script name: scripts get nothing back.
  s.BindClass<B>("SceneDollBase")
      .Base<engine::Behaviour>()
      .Method("ReleaseAll", [](B& b) { b.ReleaseAll(); })
      .Method("SetDelayTimeCallback", [](B& b, float delay, Fn f) { b.SetDelayTimeCallback(delay, FromScript<>(f)); })
      .Method("SetCDTimeCallback", [](B& b, float cd, Fn f) { b.SetCDTimeCallback(cd, FromScript<>(f)); })
      .Method("SetCDTimeCallbackWithDelay",
              [](B& b, float delay, float cd, Fn f) { b.SetCDTimeCallbackWithDelay(delay, cd, FromScript<>(f)); });

  using C = SceneCharCtrl;
  s.BindClass<C>("SceneCharCtrl")
      .Base<B>()
      .Method("Clear", [](C& c) { c.Clear(); })
      .Method("GetBubbleInfo", [](C& c, const std::string& name) { return c.GetBubbleInfo(name); })
      .Method("RemoveBubbleInfo", [](C& c, const std::string& name) { c.RemoveBubbleInfo(name); })
      .Method("ShowPlayerQuickChat", [](C& c, const std::string& name, const std::string& text,
                                        float duration) { c.ShowPlayerQuickChat(name, text, duration); })
      .Property("BubbleUIOffset", [](C& c) { return c.BubbleUIOffset; },
                [](C& c, const Vector3& v) { c.BubbleUIOffset = v; });

  s.BindClass<RayHitComparer>("RayHitComparer")
      .StaticProperty("Comparer", [] { return &RayHitComparer::Comparer; })
      .Method("Compare", [](const RayHitComparer& r, const engine::RaycastHit& a, const engine::RaycastHit& b) {
        return r.Compare(a, b);
      });

  using U = ui::BubbleInfo;
  s.BindClass<U>("BubbleInfo")
      .Base<engine::Behaviour>()
      .Enum("BubbbleTypeEnum", {{"BUBBLE_INFO", 0},
                                {"BUBBLE_PLAYERNAME", 1},
                                {"BUBBLE_WORD", 2},
                                {"BUBBLE_ORBELTTITLE", 3},
                                {"BUBBLE_CUSTOM", 4},
                                {"BUBBLE_DRAWCARD", 5},
                                {"Num", 6}})
      .Property("EBubbleType", [](U& u) { return static_cast<int>(u.EBubbleType); },
                [](U& u, int t) {
                  if (t >= 0 && t < static_cast<int>(U::BubbbleTypeEnum::Num))
                    u.EBubbleType = static_cast<U::BubbbleTypeEnum>(t);
                })
      .Property("UIOffset", [](U& u) { return u.UIOffset; }, [](U& u, const Vector3& v) { u.UIOffset = v; })
      .Property("RotateSameCamera", &U::RotateSameCamera)
      .Property("CheckCameraCanViewLength", &U::CheckCameraCanViewLength)
      .Property("CheckCameraCanViewBound", &U::CheckCameraCanViewBound)
      .Property("Title", [](U& u) { return u.title(); })
      .Property("Message", [](U& u) { return u.message(); })
      .Method("SetText", [](U& u, const std::string& title, const std::string& message) { u.SetText(title, message); })
      .Method("SetTransToHeadMarkPos", [](U& u, bool on) { u.SetTransToHeadMarkPos(on); })
      .Method("Set3DUIShowState", [](U& u, bool show) { u.Set3DUIShowState(show); })
      .Method("Release3DUI", [](U& u, bool delayed) { u.Release3DUI(delayed); })
      .Static("SetUICanvas3DObjShow", [](bool show) { U::SetUICanvas3DObjShow(show); });
}

void InstallSocial() {
  static const bool once = [] {
    engine::ComponentRegistry::Register<SceneCharCtrl>("SceneCharCtrl");
    engine::ComponentRegistry::Register<ui::BubbleInfo>("BubbleInfo");
    script::LuaManager::AddBinder(&BindSocial);
    return true;
  }();
  (void)once;
  // The hologram control, HP bars and highlight holder, and the effects
  // layer's underwater fog.
  InstallSceneEffects();
}

}  // namespace scenes
