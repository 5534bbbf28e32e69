// Scene data give the components of the scenes and templates their
// references to other objects: a scene loaded by the booted client (every
// kind registered as the client registers it) holds each component on a
// sleeping object, so that only what the data gave is in its fields when
// the build ends, and each row checks the objects its fields name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "camera/camera_preview.h"
#include "characters/shadow_projector.h"
#include "demos/harnesses/test_battle.h"
#include "demos/harnesses/test_script2.h"
#include "demos/spawner.h"
#include "client_test_support.h"
#include "engine/animation/animation.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/render/material.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/hp_bar_follow.h"
#include "sdk/store/pay_panel_layout.h"
#include "ui/interaction/event_forward.h"
#include "ui/root/widgets/ui_world_text_update.h"
#include "ui/text/ui_char_limit.h"
#include "ui/text/hollow_out_mask.h"

namespace {

using SceneFields = client_test::BootedClient;

// The objects every row's references name: roots beside the host.
constexpr const char* kTargets = R"(
  {"name": "Props", "children": [{"name": "A"}, {"name": "B"}]},
  {"name": "Rig", "components": [{"type": "Animator"}]},
  {"name": "Door", "components": [{"type": "Animator"}]},
  {"name": "Focus"},
  {"name": "PreviewCam", "components": [{"type": "Camera"}]},
  {"name": "Canvas", "rect": true, "children": [{"name": "Hole", "rect": true}]},
  {"name": "Sun"},
  {"name": "Body", "components": [{"type": "MeshRenderer"}]},
  {"name": "Field", "rect": true, "components": [{"type": "InputField"}]},
  {"name": "Bar", "components": [{"type": "HpBarFollow3DGameObject"}]})";

// Null gives "none", so a reference the data failed to set shows up as a plain mismatch in the
// row's text.
std::string NameOf(const engine::GameObject* go) { return go ? go->name() : "none"; }
// For references to components: gives the name of the object carrying the component, since the
// data name objects and not components. An empty reference gives "none" too, which the
// ShadowProjector row counts on for its null entry.
template <class T>
std::string NameOf(const engine::Ref<T>& r) {
  return r ? r->gameObject()->name() : "none";
}

// Builds one small scene per row as text, loads it into the running client, lets a frame pass,
// finds the host and compares what the row's reader returns with the text wanted.
TEST_F(SceneFields, EachKindTakesTheObjectsItsDataName) {
  // A fatal failure inside Boot only returns from Boot, so the macro is what stops the test before
  // it uses a client that did not start.
  ASSERT_NO_FATAL_FAILURE(Boot());
  struct Row {
    const char* kind;
    // Pasted as JSON right after the "type" entry and its comma, so it must hold at least one
    // field.
    const char* fields;    // the component's saved fields
    // Pasted between the brackets of "children"; empty gives an empty list.
    const char* children;  // the host's children
    std::function<std::string(engine::GameObject*)> read;
    std::string want;
  };
  // A path with a leading slash starts at the scene's roots, as "/Canvas/Hole" does; the
  // HighLightHelper row's "Glow" has none and names a child of the host.
  const Row rows[] = {
      {"GameTownSceneControl",
       R"("m_CabHideSceneRoot": ["/Props/A", "/Props/B"], "m_CameraMoveAnimator": "/Rig",
          "m_HomeDoorAnimator": "/Door", "m_RuntimeAnimatorController": "Anim/Town_Door", "hologramMat": "Holo")",
       "",
       [](engine::GameObject* go) {
         auto* c = go->GetComponent<scenes::GameTownSceneControl>();
         std::string out;
         for (const auto& r : c->m_CabHideSceneRoot) out += NameOf(r.get()) + ",";
         return out + NameOf(c->m_CameraMoveAnimator) + "," + NameOf(c->m_HomeDoorAnimator) + "," +
                c->m_RuntimeAnimatorController + "," + (c->hologramMat ? c->hologramMat->name() : "none");
       },
       "A,B,Rig,Door,Anim/Town_Door,Holo"},
      {"CameraRotate", R"("target": "/Focus")", "",
       [](engine::GameObject* go) { return NameOf(go->GetComponent<camera::CameraRotate>()->target); }, "Focus"},
      {"CameraPreview", R"("ObjectCamera": "/PreviewCam")", "",
       [](engine::GameObject* go) { return NameOf(go->GetComponent<camera::CameraPreview>()->ObjectCamera); },
       "PreviewCam"},
      {"HollowOutMask", R"("m_Target": "/Canvas/Hole", "m_bAutoRefresh": true)", "",
       [](engine::GameObject* go) {
         auto* m = go->GetComponent<ui::HollowOutMask>();
         return NameOf(m->Target() ? m->Target()->gameObject() : nullptr) + (m->AutoRefresh() ? ",auto" : ",still");
       },
       "Hole,auto"},
      {"HighLightHelper", R"("highlight_obj": "Glow")", R"({"name": "Glow"})",
       [](engine::GameObject* go) { return NameOf(go->GetComponent<scenes::HighLightHelper>()->highlight_obj.get()); },
       "Glow"},
      {"ShadowProjector", R"("m_LightObject": "/Sun", "m_shadowCasterList": ["/Body", null])", "",
       [](engine::GameObject* go) {
         // The null in the list must keep its place as an empty reference: dropping it would give
         // "Sun,Body" instead of "Sun,Body,none".
         auto* p = go->GetComponent<characters::ShadowProjector>();
         std::string out = NameOf(p->m_LightObject.get());
         for (const auto& r : p->casterRenderers()) out += "," + NameOf(r);
         return out;
       },
       "Sun,Body,none"},
      {"EventForward", R"("Target": "/Focus")", "",
       [](engine::GameObject* go) { return NameOf(go->GetComponent<ui::EventForward>()->Target.get()); }, "Focus"},
      {"UICharLimit", R"("_input": "/Field", "CharLimit": 5)", "",
       [](engine::GameObject* go) { return NameOf(go->GetComponent<ui::UICharLimit>()->input()->gameObject()); },
       "Field"},
      {"UI_WorldText_Update", R"("target": "/Focus")", "",
       [](engine::GameObject* go) {
         auto* w = go->GetComponent<ui::UI_WorldText_Update>();
         // This target is read through its owning component and comes back as a Transform, so it
         // is tested for null before its object is asked for.
         engine::Transform* t = w->target.get(w);
         return NameOf(t ? t->gameObject() : nullptr);
       },
       "Focus"},
      {"PayPanelLayout", R"("m_rectOffset": {"left": 1, "right": 2, "top": 3, "bottom": 4})", "",
       [](engine::GameObject* go) {
         // Four different digits in the order left, right, top, bottom, so mixed-up sides show:
         // left and right exchanged would read "2134".
         const auto& o = go->GetComponent<sdk::PayPanelLayout>()->m_rectOffset;
         return std::to_string(o.left) + std::to_string(o.right) + std::to_string(o.top) + std::to_string(o.bottom);
       },
       "1234"},
      {"Spawner", R"("obj": "/Focus")", "",
       [](engine::GameObject* go) { return NameOf(go->GetComponent<demos::Spawner>()->obj.get()); }, "Focus"},
      {"TestScript2", R"("movingObjects": ["/Focus", "/Sun"])", "",
       [](engine::GameObject* go) {
         // Every name is followed by a comma, hence the one that ends the wanted text.
         std::string out;
         for (const auto& r : go->GetComponent<demos::TestScript2>()->movingObjects) out += NameOf(r.get()) + ",";
         return out;
       },
       "Focus,Sun,"},
      {"TestBattle", R"("Canvas": "/Canvas", "HPS": ["/Bar"], "HPPanel": "/Sun")", "",
       [](engine::GameObject* go) {
         auto* b = go->GetComponent<demos::TestBattle>();
         std::string out = NameOf(b->Canvas.get()) + "," + NameOf(b->HPPanel.get());
         for (const auto& r : b->HPS) out += "," + NameOf(r);
         return out;
       },
       "Canvas,Sun,Bar"},
  };
  // Numbers the scenes, "Scenes_Fields0" onwards, so that each row registers its own description
  // under a name no earlier row used.
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const std::string name = "Scenes_Fields" + std::to_string(n++);
    // For the Spawner row the host's component becomes {"type": "Spawner", "obj": "/Focus"} with
    // "children": []. The shared targets follow the host as further roots, after the comma added
    // here.
    const std::string text = R"({"format": 1, "name": ")" + name + R"(", "roots": [
      {"name": "Host", "active": false, "rect": true, "components": [{"type": ")" + r.kind + R"(", )" + r.fields +
                             R"(}], "children": [)" + r.children + "]}," + kTargets + "]}";
    auto d = engine::SceneDescription::Parse(text, name);
    ASSERT_NE(d, nullptr);
    engine::SceneManager::RegisterScene(name, d);
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
    engine::Engine::Get().Step(1.0f / 60.0f);
    engine::GameObject* host = nullptr;
    // The targets are roots as well, so the host is picked by its name and not by its position.
    for (engine::GameObject* root : engine::SceneManager::GetSceneByName(name).GetRootGameObjects())
      if (root->name() == "Host") host = root;
    ASSERT_NE(host, nullptr);
    // A mismatch lets the remaining rows run, while the ASSERT checks above end the whole test.
    EXPECT_EQ(r.read(host), r.want);
    // Every row's scene has roots of the same names, so each is unloaded before the next one
    // loads.
    engine::SceneManager::UnloadSceneNow(name);
  }
}

}  // namespace
