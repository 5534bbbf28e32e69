/*
 * Binds the shared scene classes to Lua and registers the two of them that scene assets can carry
 * as components. BindSocial describes the doll base with its timers, the character controller
 * built on it, the hit comparer and the 3D bubble. InstallSocial hands that function to the Lua
 * manager once per world and then starts the effects layer. Script functions arrive as optionals
 * and are wrapped into C++ callbacks before they reach the objects.
 */
#include "scenes/social/install.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/graphics.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "scenes/adventure/script_callback.h"
#include "scenes/social/install_effects.h"
#include "scenes/social/ray_hit_comparer.h"
#include "scenes/social/scene_char_ctrl.h"
#include "scenes/social/scene_doll_base.h"
#include "script/lua_manager.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/script_callback.h"

namespace scenes {

namespace {
using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;
}  // namespace

void BindSocial(lua::State& s) {
  using B = SceneDollBase;
  // The cooldown's timer reaches scripts as an opaque handle with no
  // members: they may keep it, compare it and print it, nothing more. The
  // handle shares the timer, so a kept one stays valid after the timer ends.
  s.BindClass<core::Timer>("GameBase.Timer");
  // Of the three timer methods only SetCDTimeCallback returns something to the script, the
  // cooldown's timer, which is why the Timer class is bound above. FromScript takes the optional
  // as it is, so a call without a function is passed on too.
  s.BindClass<B>("SceneDollBase")
      .Base<engine::Behaviour>()
      .Method("ReleaseAll", [](B& b) { b.ReleaseAll(); })
      .Method("SetDelayTimeCallback", [](B& b, float delay, Fn f) { b.SetDelayTimeCallback(delay, FromScript<>(f)); })
      .Method("SetCDTimeCallback", [](B& b, float cd, Fn f) { return b.SetCDTimeCallback(cd, FromScript<>(f)); })
      .Method("SetCDTimeCallbackWithDelay",
              [](B& b, float delay, float cd, Fn f) { b.SetCDTimeCallbackWithDelay(delay, cd, FromScript<>(f)); });

  using C = SceneCharCtrl;
  // BubbleUIOffset is read as a copy, since the getter lambda returns by value. Changing one
  // component of the vector read has no effect on the controller; a script has to assign the whole
  // vector back. UIOffset, UIRotation and UIScale of BubbleInfo work the same way.
  s.BindClass<C>("SceneCharCtrl")
      .Base<B>()
      .Method("Clear", [](C& c) { c.Clear(); })
      .Method("GetBubbleInfo", [](C& c, const std::string& name) { return c.GetBubbleInfo(name); })
      .Method("RemoveBubbleInfo", [](C& c, const std::string& name) { c.RemoveBubbleInfo(name); })
      .Method("ShowPlayerQuickChat", [](C& c, const std::string& name, const std::string& text,
                                        float duration) { c.ShowPlayerQuickChat(name, text, duration); })
      .Property("BubbleUIOffset", [](C& c) { return c.BubbleUIOffset; },
                [](C& c, const Vector3& v) { c.BubbleUIOffset = v; });

  // Comparer hands out the address of the shared comparer, so scripts use that one object and need
  // not make their own.
  s.BindClass<RayHitComparer>("RayHitComparer")
      .StaticProperty("Comparer", [] { return &RayHitComparer::Comparer; })
      .Method("Compare", [](const RayHitComparer& r, const engine::RaycastHit& a, const engine::RaycastHit& b) {
        return r.Compare(a, b);
      });

  using U = ui::BubbleInfo;
  // The binding is kept in a variable because LoadUIObjCompleteCall is added after the chain,
  // through a helper that takes the binding as its argument.
  auto bubble = s.BindClass<U>("BubbleInfo");
  // The numbers are written out by hand, while EBubbleType below casts straight between int and
  // the C++ enum. A change to the order of the C++ enum must therefore be made here too, or
  // scripts would name the wrong type.
  bubble.Base<engine::Behaviour>()
      .Enum("BubbbleTypeEnum", {{"BUBBLE_INFO", 0},
                                {"BUBBLE_PLAYERNAME", 1},
                                {"BUBBLE_WORD", 2},
                                {"BUBBLE_ORBELTTITLE", 3},
                                {"BUBBLE_CUSTOM", 4},
                                {"BUBBLE_DRAWCARD", 5},
                                {"Num", 6}})
      .Property("EBubbleType", [](U& u) { return static_cast<int>(u.EBubbleType); },
                [](U& u, int t) {
                  // Num is the bound, not a type: with Num at 6, the values 0 to 5 are taken,
                  // while -1 or 6 leaves the bubble's type as it was and raises no error.
                  if (t >= 0 && t < static_cast<int>(U::BubbbleTypeEnum::Num))
                    u.EBubbleType = static_cast<U::BubbbleTypeEnum>(t);
                })
      .Property("UIOffset", [](U& u) { return u.UIOffset; }, [](U& u, const Vector3& v) { u.UIOffset = v; })
      .Property("RotateSameCamera", &U::RotateSameCamera)
      .Property("IsAutoSize", &U::IsAutoSize)
      .Property("UIRotation", [](U& u) { return u.UIRotation; }, [](U& u, const Vector3& v) { u.UIRotation = v; })
      .Property("UIScale", [](U& u) { return u.UIScale; }, [](U& u, const Vector3& v) { u.UIScale = v; })
      .Property("CheckCameraCanViewLength", &U::CheckCameraCanViewLength)
      .Property("CheckCameraCanViewBound", &U::CheckCameraCanViewBound)
      .Property("isShowDebugLine", &U::isShowDebugLine)
      .Property("IsLoadOk", &U::IsLoadOk)
      .Property("TitleType", [](U& u) { return static_cast<int>(u.m_TitleIDType); },
                [](U& u, int t) { u.m_TitleIDType = static_cast<config::TextType>(t); })
      .Property("TextTitle", [](U& u) { return u.TextTitle.get(); }, [](U& u, engine::Text* t) { u.SetTextTitle(t); })
      .Property("ImageBG", [](U& u) { return u.ImageBG.get(); },
                [](U& u, engine::Image* i) { u.ImageBG = engine::Ref<engine::Image>(i); })
      .Property("ImageBGGray", [](U& u) { return u.ImageBGGray.get(); },
                [](U& u, engine::Image* i) { u.ImageBGGray = engine::Ref<engine::Image>(i); })
      .Property("UIRootObj", [](U& u) { return u.UIRootObj(); })
      .Property("Title", [](U& u) { return u.title(); })
      .Property("Message", [](U& u) { return u.message(); })
      .Method("SetText", [](U& u, const std::string& title, const std::string& message) { u.SetText(title, message); })
      .Method("SetTextID", [](U& u, int title, int message) { u.SetTextID(title, message); })
      .Method("SetTitleGray", [](U& u, bool gray) { u.SetTitleGray(gray); })
      .Method("SetCustomTrans", [](U& u, engine::Transform* t) { u.SetCustomTrans(t); })
      .Method("SetTransToHeadMarkPos", [](U& u, bool on) { u.SetTransToHeadMarkPos(on); })
      .Method("Set3DUIShowState", [](U& u, bool show) { u.Set3DUIShowState(show); })
      .Method("Release3DUI", [](U& u, bool delayed) { u.Release3DUI(delayed); })
      .Method("RunUIObjLoadCompleteCallback", [](U& u) { u.RunUIObjLoadCompleteCallback(); })
      .Method("CheckMainCameraCanView", [](U& u) { u.CheckMainCameraCanView(); })
      .Method("Create3DUIByCustomPrefab",
              [](U& u, const std::string& objName, const std::string& path, bool overlay,
                 std::optional<lua::LuaFunction> onLoaded) {
                // Stays empty when the script gives no function, so Create3DUIByCustomPrefab is
                // then called with an empty callback.
                U::UIObjCallback cb;
                if (onLoaded) {
                  // Held by shared pointer so that all copies of the callback share one
                  // LuaFunction.
                  auto held = std::make_shared<lua::LuaFunction>(*onLoaded);
                  cb = [held](engine::GameObject* go) {
                    // Tested when the callback fires, not when it is made, because the function
                    // may have died between the request and the end of the load.
                    if (held->IsAlive()) held->Invoke<void>(go);
                  };
                }
                u.Create3DUIByCustomPrefab(objName, path, overlay, std::move(cb));
              })
      .Static("SetUICanvas3DObjShow", [](bool show) { U::SetUICanvas3DObjShow(show); })
      .Static("ReleaseAllSubNode", [] { U::ReleaseAllSubNode(); });
  // Read back as the function the script set (nil when native code set one).
  ui::script_callback::Property(bubble, "LoadUIObjCompleteCall", &U::LoadUIObjCompleteCall);
}

void InstallSocial() {
  // The guard covers the component kinds and the binder only. InstallSceneEffects stands outside
  // it and runs on every call of InstallSocial.
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<SceneCharCtrl>("SceneCharCtrl");
    engine::ComponentRegistry::Register<ui::BubbleInfo>("BubbleInfo");
    script::LuaManager::AddBinder(&BindSocial);
  });
  // The hologram control, HP bars and highlight holder, and the effects
  // layer's underwater fog.
  InstallSceneEffects();
}

}  // namespace scenes
