// The social scenes' small behaviours on the client's stack, made from
// template data as the scenes hold them and run by stepped frames: the
// hologram material lent to body renderers, world-space bars following their
// parents at a fixed frame step, and the highlight holder; the scripts reach
// them by their names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "scenes/social/game_town_shader_control.h"
#include "scenes/social/hp_bar_follow.h"
#include "scenes/social/install_effects.h"
#include "script/script_fixture.h"

namespace {

using engine::GameObject;
using engine::Material;
using engine::Vector3;
using scenes::GameTownShaderControl;
using scenes::HpBarFollow3DGameObject;

constexpr float kFrame = 1.0f / 30.0f;

class SceneEffects : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    engine::Screen::SetResolution(1280, 720);
    scenes::InstallSceneEffects();
  }
  static GameObject* Make(const std::string& json) {
    auto tpl = engine::Template::Parse(json);
    EXPECT_TRUE(tpl);
    if (!tpl) return nullptr;
    GameObject* go = engine::Object::Instantiate(*tpl);
    go->SetName(nlohmann::json::parse(json).value("name", std::string()));
    return go;
  }
  static void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(kFrame);
  }
};

// ---- hologram material --------------------------------------------------------------

constexpr const char* kTown = R"({"name": "TownFx", "components": [
  {"type": "GameTownShaderControl", "hologramMat": "MAT_Hologram", "hologramShader": "Town/Hologram"}]})";

constexpr const char* kModel = R"({"name": "Npc", "children": [
  {"name": "UpperBody01", "components": [{"type": "SkinnedMeshRenderer", "materials": ["A", "B"]}]},
  {"name": "Hair", "components": [{"type": "SkinnedMeshRenderer", "materials": ["A", "B"]}]},
  {"name": "body_lower", "components": [{"type": "SkinnedMeshRenderer", "materials": ["A", "B"]}]},
  {"name": "Hidden", "active": false, "children": [
    {"name": "BodyHidden", "components": [{"type": "SkinnedMeshRenderer", "materials": ["A", "B"]}]}]}]})";

std::vector<std::string> Names(const engine::Renderer& r) {
  std::vector<std::string> out;
  for (const auto& m : r.sharedMaterials()) out.push_back(m ? m->name() : "<none>");
  return out;
}

engine::Renderer* RendererOf(GameObject* model, const char* path) {
  return model->transform()->Find(path)->GetComponent<engine::Renderer>();
}

using Names_ = std::vector<std::string>;

// The scene gives the hologram material its look: a main colour of four
// numbers and a render queue, each left to the shader when absent or not of
// its kind.
TEST_F(SceneEffects, TheScenesHologramTakesItsColourAndQueueWhenTheyAreWellFormed) {
  struct Case {
    const char* extra;  // further keys of the control
    bool coloured;
    engine::Color color;
    int queue;
    const char* shader = "Town/Hologram";
  };
  const Case cases[] = {
      {R"(, "hologramColor": [0.3, 0.85, 1, 0.4], "hologramRenderQueue": 3000)", true, {0.3f, 0.85f, 1.0f, 0.4f}, 3000},
      {"", false, {}, -1},
      {R"(, "hologramColor": [1, "x", 0, 1], "hologramRenderQueue": "3000")", false, {}, -1},
      {R"(, "hologramColor": [1, 0, 0], "hologramRenderQueue": 2.5)", false, {}, -1},
      {R"(, "hologramColor": {"r": 1}, "hologramRenderQueue": 2450)", false, {}, 2450},
      // Numbers past what the material keeps: a queue past an int, a colour past a float.
      {R"(, "hologramRenderQueue": 4294967297)", false, {}, -1},
      {R"(, "hologramColor": [1, 0, 0, 1e39])", false, {}, -1},
      // A shader that is no text (the last of a repeated key counts): the material still comes.
      {R"(, "hologramShader": 5)", false, {}, -1, "Standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    Make(std::string(R"({"name": "TownFx", "components": [{"type": "GameTownShaderControl", )"
                     R"("hologramMat": "MAT_Hologram", "hologramShader": "Town/Hologram")") +
         c.extra + "}]}");
    GameTownShaderControl* ctl = GameTownShaderControl::GetInst();
    ASSERT_TRUE(ctl && ctl->hologramMat);
    const engine::Material& m = *ctl->hologramMat;
    EXPECT_EQ(m.shaderName(), c.shader);
    EXPECT_EQ(m.HasProperty("_Color"), c.coloured);
    if (c.coloured) {
      EXPECT_EQ(m.GetColor("_Color"), c.color);
    }
    EXPECT_EQ(m.renderQueue(), c.queue);
  }
}

TEST_F(SceneEffects, HologramEntriesComeAndGoOnBodyRenderersOnly) {
  EXPECT_EQ(GameTownShaderControl::GetInst(), nullptr);
  GameObject* fx = Make(kTown);
  GameTownShaderControl* ctl = GameTownShaderControl::GetInst();
  ASSERT_TRUE(ctl);
  EXPECT_EQ(ctl->gameObject(), fx);
  EXPECT_EQ(ctl->hologramMat->shaderName(), "Town/Hologram");
  GameObject* npc = Make(kModel);
  engine::Renderer* body = RendererOf(npc, "UpperBody01");

  struct Step {
    bool add;
    Names_ expected;
  };
  const Step steps[] = {{true, {"A", "B", "MAT_Hologram"}},
                        {true, {"A", "B", "MAT_Hologram", "MAT_Hologram"}},
                        {false, {"A", "B", "MAT_Hologram"}},
                        {false, {"A", "B"}},
                        {false, {"A", "B"}}};
  for (const Step& s : steps) {
    if (s.add) ctl->AddHologramMaterial(npc);
    else ctl->RemoveHologramMaterial(npc);
    EXPECT_EQ(Names(*body), s.expected);
  }
  ctl->AddHologramMaterial(npc);
  // Not "Body" in the name (or only in lower case), or under an inactive object: never touched.
  EXPECT_EQ(Names(*RendererOf(npc, "Hair")), (Names_{"A", "B"}));
  EXPECT_EQ(Names(*RendererOf(npc, "body_lower")), (Names_{"A", "B"}));
  EXPECT_EQ(Names(*RendererOf(npc, "Hidden/BodyHidden")), (Names_{"A", "B"}));
  // The lists hold the shared material itself, no copies.
  EXPECT_EQ(body->sharedMaterials().back(), ctl->hologramMat);
  EXPECT_FALSE(body->hasInstancedMaterial(2));
  ctl->AddHologramMaterial(nullptr);
  ctl->RemoveHologramMaterial(nullptr);

  // The camera draws the body with the lent material.
  GameObject* cam = Make(R"({"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
  (void)cam;
  Frames();
  bool seen = false;
  for (const auto& d : engine::RenderLog::rendererDraws())
    if (d.objectName == "UpperBody01") {
      seen = true;
      EXPECT_EQ(d.materials, (Names_{"A", "B", "MAT_Hologram"}));
    }
  EXPECT_TRUE(seen);

  // A second control becomes the current one; a destroyed one reads as none.
  GameObject* second = Make(kTown);
  EXPECT_EQ(GameTownShaderControl::GetInst()->gameObject(), second);
  engine::Object::DestroyImmediate(second);
  EXPECT_EQ(GameTownShaderControl::GetInst(), nullptr);
}

TEST_F(SceneEffects, RemovalTakesTheEntryNearestTheEndAndPassesOverEmptySlots) {
  Make(kTown);
  GameTownShaderControl* ctl = GameTownShaderControl::GetInst();
  struct Case {
    std::vector<const char*> before;
    Names_ after;
  };
  const Case cases[] = {{{"A", "MAT_Hologram", "B"}, {"A", "B"}},
                        {{"A", "MAT_Hologram", "B", "MAT_Hologram"}, {"A", "MAT_Hologram", "B"}},
                        {{"A"}, {"A"}},
                        {{"MAT_Hologram", nullptr}, {"<none>"}}};
  for (const Case& c : cases) {
    GameObject* model = GameObject::Create("Model");
    GameObject* child = GameObject::Create("Body");
    child->transform()->SetParent(model->transform());
    auto* r = child->AddComponent<engine::SkinnedMeshRenderer>();
    std::vector<std::shared_ptr<Material>> list;
    for (const char* n : c.before) list.push_back(n ? std::make_shared<Material>(n) : nullptr);
    r->set_sharedMaterials(list);
    ctl->RemoveHologramMaterial(model);
    EXPECT_EQ(Names(*r), c.after);
  }
}

TEST_F(SceneEffects, ScriptsLendTheHologramThroughTheHelper) {
  Start();
  Make(kTown);
  Make(kModel);
  ASSERT_TRUE(Run(R"(
    local ctl = ClientFramework.LuaHelper.GetGameTownShaderControl()
    SAME = tostring(ctl == GameTownShaderControl.GetInst())
    local npc = GameObject.Find("Npc")
    ctl:AddHologramMaterial(npc)
    ctl:AddHologramMaterial(npc)
    ctl:RemoveHologramMaterial(npc)
    ctl:AddHologramMaterial(nil)
  )"));
  EXPECT_EQ(Str("SAME"), "true");
  EXPECT_EQ(Names(*RendererOf(GameObject::Find("Npc"), "UpperBody01")), (Names_{"A", "B", "MAT_Hologram"}));
}

// A script that reads a body's `materials` (to tint it) makes every slot the
// renderer's own copy, the hologram's as well. Removal then found no entry
// of the hologram's exact name, and the model kept the hologram for good.
TEST_F(SceneEffects, AHologramMadeTheRenderersOwnByAScriptStillComesOff) {
  Start();
  Make(kTown);
  GameObject* npc = Make(kModel);
  ASSERT_TRUE(Run(R"(
    local ctl = ClientFramework.LuaHelper.GetGameTownShaderControl()
    local npc = GameObject.Find("Npc")
    ctl:AddHologramMaterial(npc)
    ctl:AddHologramMaterial(npc)
    local body = GameObject.Find("UpperBody01"):GetComponent("SkinnedMeshRenderer")
    COUNT = #body.materials
    ctl:RemoveHologramMaterial(npc)
  )"));
  EXPECT_EQ(Num("COUNT"), 4);
  engine::Renderer* body = RendererOf(npc, "UpperBody01");
  EXPECT_EQ(Names(*body), (Names_{"A (Instance)", "B (Instance)", "MAT_Hologram (Instance)"}));
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetGameTownShaderControl():RemoveHologramMaterial(GameObject.Find('Npc'))"));
  EXPECT_EQ(Names(*body), (Names_{"A (Instance)", "B (Instance)"}));
  // A material that only begins with the hologram's name is another one.
  body->set_sharedMaterials({std::make_shared<Material>("MAT_Hologram2"), std::make_shared<Material>("MAT_Hologram (Old)")});
  GameTownShaderControl::GetInst()->RemoveHologramMaterial(npc);
  EXPECT_EQ(Names(*body), (Names_{"MAT_Hologram2", "MAT_Hologram (Old)"}));
}

// ---- HP bars --------------------------------------------------------------------------

// Moves its object during the frame's updates.
class Walker : public engine::Behaviour {
 public:
  Vector3 step{0.0f};
  void Update() override { transform()->SetPosition(transform()->position() + step); }
};

constexpr const char* kUnit = R"({"name": "Unit", "children": [
  {"name": "HpBar", "components": [{"type": "HpBarFollow3DGameObject", "m_Offset": [0, 2, 0]}]}]})";

class HpBars : public SceneEffects {
 protected:
  void SetUp() override {
    SceneEffects::SetUp();
    camera_ = Make(R"({"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
    unit_ = Make(kUnit);
    bar_ = unit_->transform()->Find("HpBar");
    follow_ = bar_->GetComponent<HpBarFollow3DGameObject>();
  }
  GameObject* camera_ = nullptr;
  GameObject* unit_ = nullptr;
  engine::Transform* bar_ = nullptr;
  HpBarFollow3DGameObject* follow_ = nullptr;
};

TEST_F(HpBars, TheBarEndsTheFrameOverItsMovedParent) {
  auto* walker = unit_->AddComponent<Walker>();
  walker->step = {1.0f, 0.0f, 0.5f};
  unit_->transform()->SetEulerAngles({0, 90, 30});
  camera_->transform()->SetPosition({0, 5, -20});
  camera_->transform()->SetEulerAngles({10, 20, 0});
  Frames(3);
  EXPECT_TRUE(engine::Approximately(bar_->position(), unit_->transform()->position() + Vector3(0, 2, 0)));
  EXPECT_TRUE(engine::Approximately(bar_->rotation(), camera_->transform()->rotation()));
}

TEST_F(HpBars, TheSizeGrowsWithThePowerOfTheDistance) {
  struct Case {
    float distance, parentScale, worldScale;
  };
  const Case cases[] = {{10, 1, 0.0075357f}, {100, 1, 0.0189287f}, {10, 2, 0.0075357f}, {100, 0.5f, 0.0189287f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    unit_->transform()->SetLocalScale(Vector3(c.parentScale));
    camera_->transform()->SetPosition({0, 2, -c.distance});
    Frames();
    EXPECT_NEAR(follow_->worldScale(), c.worldScale, 1e-6f);
    EXPECT_EQ(follow_->parentScaleFixed(), static_cast<int>(c.parentScale * 100000));
    EXPECT_NEAR(bar_->localScale().x, c.worldScale / c.parentScale, 1e-6f);
    EXPECT_NEAR(bar_->lossyScale().x, c.worldScale, 1e-6f);
    EXPECT_EQ(bar_->localScale().y, bar_->localScale().x);
  }
  // From 10 to 100 the world size grows by 10^0.4.
  EXPECT_NEAR(0.0189287f / 0.0075357f, std::pow(10.0f, 0.4f), 1e-3f);
}

TEST_F(HpBars, ZeroSizesNeverDivideByZero) {
  // The camera on the bar: a zero size, and the next frame's rule still has a parent scale.
  camera_->transform()->SetPosition({0, 2, 0});
  Frames();
  EXPECT_EQ(follow_->worldScale(), 0.0f);
  EXPECT_EQ(bar_->localScale().x, 0.0f);
  camera_->transform()->SetPosition({0, 2, -10});
  Frames();
  EXPECT_NEAR(bar_->localScale().x, 0.0075357f, 1e-6f);
  EXPECT_EQ(follow_->parentScaleFixed(), 100000);
  // A parent of zero scale: the bar keeps its size, finite.
  unit_->transform()->SetLocalScale(Vector3(0.0f));
  Frames();
  EXPECT_EQ(follow_->parentScaleFixed(), 0);
  EXPECT_NEAR(bar_->localScale().x, 0.0075357f, 1e-6f);
  EXPECT_TRUE(std::isfinite(bar_->position().x));
  // Back to a real scale, the rule takes over again.
  unit_->transform()->SetLocalScale(Vector3(2.0f));
  Frames();
  EXPECT_NEAR(bar_->lossyScale().x, 0.0075357f, 1e-6f);
}

TEST_F(HpBars, WithoutAMainCameraTheBarStaysPut) {
  camera_->SetTag("Untagged");
  bar_->SetPosition({7, 7, 7});
  Frames();
  EXPECT_TRUE(engine::Approximately(bar_->position(), Vector3(7, 7, 7)));
  EXPECT_EQ(bar_->localScale().x, 1.0f);
}

TEST_F(HpBars, ScriptsSetTheOffsetAndTheHighlight) {
  Start();
  GameObject* unit = unit_;
  GameObject* ring = GameObject::Create("Ring");
  unit->AddComponent<scenes::HighLightHelper>();
  ASSERT_TRUE(Run(R"(
    local unit = GameObject.Find("Unit")
    unit.transform:Find("HpBar").gameObject:GetComponent("HpBarFollow3DGameObject"):SetTransformOffset(0, 3, 1)
    local h = unit:GetComponent("HighLightHelper")
    BEFORE = tostring(h.highlight_obj)
    h.highlight_obj = GameObject.Find("Ring")
    AFTER = h.highlight_obj.name
  )"));
  EXPECT_EQ(Str("BEFORE"), "nil");
  EXPECT_EQ(Str("AFTER"), "Ring");
  EXPECT_EQ(unit->GetComponent<scenes::HighLightHelper>()->highlight_obj.get(), ring);
  Frames();
  EXPECT_TRUE(engine::Approximately(unit->transform()->Find("HpBar")->position(), Vector3(0, 3, 1)));
}

}  // namespace
