// Projected shadows on the booted client: the shipped data and the bundles
// this build packed, every layer wired. A scene object "ShadowProjector"
// (as scene data holds it) stands beside its light; a script makes a doll of
// the shipped Hero and registers its model as a caster; the frame's shadow
// camera draws the model's renderers into the shadow texture; the calls the
// social scenes' controllers make take every caster away and register the
// model again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "characters/doll_control.h"
#include "characters/shadow_projector.h"
#include "characters/upper_layers.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "core/game_manager.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/render_log.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "scenes/scene_scheduler_native.h"
#include "script/lua_manager.h"

namespace {

using ClientShadows = client_test::BootedClient;

TEST_F(ClientShadows, AShippedModelCastsThroughTheScriptsAndTheScenesCallsTakeItAway) {
  ASSERT_NO_FATAL_FAILURE(Boot());

  auto tpl = engine::Template::Parse(R"({"name": "Lights", "children": [
    {"name": "Parkour_light_Cha", "rotation": [60, 20, 0]},
    {"name": "ShadowProjector", "components": [
      {"type": "Projector", "orthographic": true, "material": "ShadowProjectorMat", "shader": "Shadow/Projector"},
      {"type": "ShadowProjector", "shadowReplaceShader": "Shadow/Replace", "boundsOffset": 0.2}]}]})");
  ASSERT_TRUE(tpl);
  engine::Object::Instantiate(*tpl);
  engine::Engine::Get().Step(1.0f / 60.0f);

  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    added = nil
    DollControl.CreateDollAsync("Hero", 100, "HeroDoll", nil, Vector3.New(3, 0, 1), Vector3.New(0, 0, 0),
      DollTypeEnum.Player, false, false, false, function(d)
        added = tostring(ShadowProjector.AddShadowCasterList(d.ModelObj, true, true))
      end, false, 0, 0)
  )", "test"));
  for (int i = 0; i < 60 && s->GetGlobal("added").IsNil(); ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_EQ(s->GetGlobal("added").AsString(), "true");
  auto* doll = engine::GameObject::Find("HeroDoll")->GetComponent<characters::DollControl>();
  ASSERT_NE(doll, nullptr);
  engine::GameObject* model = doll->ModelObj();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->layer(), 11);
  EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());

  engine::Engine::Get().Step(1.0f / 60.0f);
  engine::Engine::Get().Step(1.0f / 60.0f);
  characters::ShadowProjector* p = characters::ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  // The projector is looked up through the scene scheduler's find.
  ASSERT_NE(characters::GetUpperLayers().scenes, nullptr);
  EXPECT_EQ(p->gameObject(), scenes::SceneSchedulerNative::Find("ShadowProjector"));
  ASSERT_TRUE(p->shadowTexture());
  int drawIndex = -1;
  const auto draws = engine::RenderLog::draws();
  for (std::size_t i = 0; i < draws.size(); ++i)
    if (draws[i].cameraName == "ShadowProjector") drawIndex = static_cast<int>(i);
  ASSERT_GE(drawIndex, 0);
  EXPECT_EQ(draws[static_cast<std::size_t>(drawIndex)].targetName, p->shadowTexture()->name());
  std::vector<std::string> drawn;
  for (const auto& r : engine::RenderLog::rendererDraws())
    if (r.draw == drawIndex) drawn.push_back(r.objectName);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::string>{"Body", "Head"}));

  // The scenes' calls reach the same projector.
  characters::ShadowProjector::RemoveAllShadowCasterList();
  EXPECT_EQ(model->layer(), 8);
  EXPECT_TRUE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
  EXPECT_FALSE(p->shadowTexture());
  characters::ShadowProjector::AddShadowCasterList(model, true, true);
  EXPECT_EQ(model->layer(), 11);
  EXPECT_EQ(p->casterRenderers().size(), 2u);
}

}  // namespace
