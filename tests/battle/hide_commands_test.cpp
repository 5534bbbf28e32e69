// The hide-creatures and hide-scene commands on the client's path: packed
// timeline templates played by KyrelBattleEngine::PlayTimeLine in a battle
// scene whose camera carries the black camera and its plane
// ("BlackCamera/Screen_Black/Plane001"), with a real script state whose
// Battle.ShowZorvik hides and shows the actors of a side. The faults mended:
// the plane ends its fade fully opaque, and of two overlapping hide-scene
// commands the scene comes back only when the last one stops.
#include "battle/commands/kyrel_cmt_hide.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle_scene_fixture.h"
#include "camera/sub_camera.h"
#include "engine/render/camera.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"
#include "engine/render/renderer.h"
#include "engine/objects/scene.h"
#include "lua/state.h"

namespace battle_test {
namespace {

using battle::KyrelBattleFormation;
using battle::KyrelCmtHideScene;
using engine::GameObject;
using nlohmann::json;

// The scripts' side of the battle: every call is noted ("<force> hide|show
// [ids]") and the actors of that side are sunk or raised.
const char* kBattleScript = R"(
Battle = Battle or {}
calls = {}
function Battle.ShowZorvik(force, show, ids)
  local s = tostring(force) .. (show and " show" or " hide")
  if ids then s = s .. " " .. table.concat(ids, ",") end
  calls[#calls + 1] = s
  for _, name in ipairs({"Bear", "Wolf"}) do
    local a = GameObject.Find(name):GetComponent("KyrelActorCtrl")
    if a.ForceID == force then a:Show(show) end
  end
end
function Main() end
)";

class HideCommandsTest : public BattleSceneTimelineFixture {
 protected:
  // The battle scene with the black plane under the camera and scenery
  // roots beside it: "Arena" and "Props" (active), "Ruins" (already
  // inactive), "Editor" (hidden and not saved: 61) and "Marker" (only
  // hidden in the hierarchy: 1).
  void BootScene(bool withPlane = true) {
    BootBattle([&](json& tree) {
      if (withPlane) AddBlackPlane(tree);
    });
    for (const char* n : {"Arena", "Props", "Ruins", "Editor", "Marker"}) scenery_[n] = GameObject::Create(n);
    scenery_["Ruins"]->SetActive(false);
    scenery_["Editor"]->SetHideFlags(engine::HideFlags::HideAndDontSave);
    scenery_["Marker"]->SetHideFlags(engine::HideFlags::HideInHierarchy);
    if (withPlane) {
      plane_ = GameObject::Find("BattleCamera/CameraNode/Camera/BlackCamera/Screen_Black/Plane001")
                   ->GetComponent<engine::MeshRenderer>();
      engine::MaterialPropertyBlock tint;
      tint.SetVector(KyrelCmtHideScene::kTintColor, {0.1f, 0.2f, 0.3f, 0.0f});
      plane_->SetPropertyBlock(tint);
    }
    Module().CreateBlackCamera();
    ASSERT_NE(Module().BlackCamera(), nullptr);
  }
  void StartScripts() {
    files_["Main.lua"] = kBattleScript;
    test_support::ServeScripts(files_);
    auto* lm = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    ASSERT_TRUE(lm->InitStart());
  }
  // The script calls so far, one string each.
  std::vector<std::string> Calls() {
    lua::State& s = *script::LuaManager::Find()->state();
    std::vector<std::string> out;
    lua::LuaTable t = s.GetGlobal("calls").AsTable();
    for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(static_cast<int>(i)));
    EXPECT_TRUE(s.DoString("calls = {}", "reset"));
    return out;
  }

  engine::Vector4 Tint() const {
    engine::MaterialPropertyBlock b;
    plane_->GetPropertyBlock(b);
    return b.GetVector(KyrelCmtHideScene::kTintColor);
  }
  bool Black() { return Module().BlackCamera()->IsShown(); }
  // Which scenery roots are on, by name, in a fixed order.
  std::string On() const {
    std::string out;
    for (const auto& [n, go] : scenery_) out += go->activeSelf() ? n + " " : "";
    return out;
  }
  // The battle scene with the black camera's node as the shipped battle
  // scene carries it (its plane's mesh, size and material, the material's
  // file copied from the shipped data), the camera clearing to `background`,
  // a lit-less box in the scenery root "Arena" and one on the owner's model,
  // on its layer, which the black camera draws.
  void BootShippedScene(const engine::Color& background) {
    const std::string mat = "/Resources/Material/Demo_BlackScreen.mat.json";
    std::filesystem::create_directories(dir_.str("data") + "/Resources/Material");
    std::filesystem::copy_file(std::string(ZQ_SOURCE_DIR) + "/data" + mat, dir_.str("data") + mat);
    const json shipped = Shipped("scenes_battle/Scenes_Battle.scene.json");
    const json& camera = shipped["roots"][0]["children"][0]["children"][0];
    ASSERT_EQ(camera["name"], "Camera");
    BootBattle([&](json& tree) { CameraNode(tree)["children"] = camera["children"]; });
    if (HasFatalFailure()) return;
    plane_ = GameObject::Find("BattleCamera/CameraNode/Camera/BlackCamera/Screen_Black/Plane001")
                 ->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(plane_, nullptr);
    Module().CreateBlackCamera();
    ASSERT_NE(Module().BlackCamera(), nullptr);
    cam_->clearFlags = engine::CameraClearFlags::SolidColor;
    cam_->backgroundColor = background;
    const engine::Transform* view = cam_->transform();
    scenery_["Arena"] = GameObject::Create("Arena");
    arenaBox_ = Box("Wall", view->position() + view->forward() * 10.0f - view->right() * 2.5f, {0.9f, 0.1f, 0.1f, 1});
    arenaBox_->transform()->SetParent(scenery_["Arena"]->transform(), true);
    body_ = Box("Body", view->position() + view->forward() * 10.0f + view->right() * 2.5f, {0.1f, 0.8f, 0.2f, 1});
    body_->transform()->SetParent(bear_->transform(), true);
    body_->SetLayer(engine::LayerMask::NameToLayer("Character"));
  }
  static GameObject* Box(const char* name, const engine::Vector3& at, const engine::Color& color) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Cube"));
    auto m = std::make_shared<engine::Material>(name, "Unlit/Color");
    m->SetColor("_Color", color);
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(m);
    return go;
  }
  // The screen's pixel where `go` stands, and one of the background's.
  engine::Color32 At(const GameObject* go) const {
    const engine::Vector3 p = cam_->WorldToScreenPoint(go->transform()->position());
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  static engine::Color32 Corner() { return engine::RenderTargets::Screen().GetPixel(4, 4); }
  // A colour of 0..1 as the screen holds it.
  static engine::Color32 Bytes(const engine::Color& c) { return engine::Color32::FromColor(c); }
  static bool Near(engine::Color32 a, engine::Color32 b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
  }
  static std::string Str(engine::Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }

  static json HideScene(float start, float end, float fade) {
    return {{"type", "KyrelCmtHideScene"}, {"Start", start}, {"End", end}, {"FadeTime", fade}};
  }

  std::map<std::string, GameObject*> scenery_;
  engine::MeshRenderer* plane_ = nullptr;
  GameObject* arenaBox_ = nullptr;
  GameObject* body_ = nullptr;
  std::map<std::string, std::string> files_;
};

TEST_F(HideCommandsTest, TheSceneFadesToFullBlackItsActiveRootsGoOffAndAllComesBackAtTheStop) {
  templates_["Hide_Fade"] = CommandTimeline("Hide_Fade", 60, {{"Hide", HideScene(0, 1.5, 0.5)}});
  BootScene();
  const std::string all = "Arena Editor Marker Props ";
  ASSERT_EQ(On(), all);
  KyrelCmtTimeLineCtrl* t = Play("Hide_Fade");
  auto* hide = Cmd<KyrelCmtHideScene>(t, "Hide");
  ASSERT_NE(hide, nullptr);
  EXPECT_TRUE(Black());
  EXPECT_FLOAT_EQ(Tint().w, 0.0f);
  // The fade: about 1/30 more a frame at 60 frames a second, below 1 throughout.
  Frames(1);
  EXPECT_NEAR(Tint().w, 0.0f, 1e-6f);
  Frames(1);
  EXPECT_NEAR(Tint().w, 1.0f / 30.0f, 1e-4f);
  Frames(28);
  EXPECT_NEAR(Tint().w, 29.0f / 30.0f, 1e-3f);
  EXPECT_EQ(On(), all);
  // The first frame after the fade (the 31st, or the 32nd as the frame
  // times round): a fully black plane (its colour kept) and the active
  // roots off; the already inactive, the hidden-and-unsaved roots, the
  // camera's rig and the battle's own roots stay as they are.
  for (int i = 0; i < 2 && On() == all; ++i) {
    Frames(1);
    if (On() == all) {
      EXPECT_LT(Tint().w, 1.0f);
    }
  }
  EXPECT_EQ(Tint(), engine::Vector4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(On(), "Editor ");
  EXPECT_TRUE(GameObject::Find("BattleCamera"));
  EXPECT_TRUE(KyrelBattleEngine::GetSkillRoot()->activeInHierarchy());
  EXPECT_TRUE(bear_->gameObject()->activeInHierarchy());
  EXPECT_EQ(KyrelCmtHideScene::HolderCount(), 1);
  Frames(10);
  EXPECT_FLOAT_EQ(Tint().w, 1.0f);
  RunOut(t);
  EXPECT_FALSE(Black());
  EXPECT_EQ(Tint(), engine::Vector4(0.1f, 0.2f, 0.3f, 0.0f));
  EXPECT_EQ(On(), all);
  EXPECT_FALSE(scenery_["Ruins"]->activeSelf());
  EXPECT_EQ(KyrelCmtHideScene::HolderCount(), 0);
}

// What the player sees of the fade: the shipped plane drawn over the scene
// at the alpha the command gives it, each pixel the blend of black over what
// was there (c (1 - a)), the screen black once the scenery is off, and the
// owner's model, which the black camera draws, in its own colour throughout.
TEST_F(HideCommandsTest, TheShippedBlackPlaneFadesTheScreenToBlackAndTheActorsStayOverIt) {
  ZQ_REQUIRE_GPU();
  templates_["Hide_Fade"] = CommandTimeline("Hide_Fade", 60, {{"Hide", HideScene(0, 1.5, 0.5)}});
  const engine::Color background(0.2f, 0.6f, 1.0f, 1.0f), wall(0.9f, 0.1f, 0.1f, 1.0f), body(0.1f, 0.8f, 0.2f, 1.0f);
  BootShippedScene(background);
  if (HasFatalFailure()) return;
  Frames(1);
  ASSERT_TRUE(Near(Corner(), Bytes(background))) << Str(Corner());
  ASSERT_TRUE(Near(At(arenaBox_), Bytes(wall))) << Str(At(arenaBox_));
  ASSERT_TRUE(Near(At(body_), Bytes(body))) << Str(At(body_));
  KyrelCmtTimeLineCtrl* t = Play("Hide_Fade");
  ASSERT_NE(Cmd<KyrelCmtHideScene>(t, "Hide"), nullptr);
  int faded = 0;
  for (int i = 0; i < 40 && scenery_["Arena"]->activeSelf(); ++i) {
    Frames(1);
    const float a = Tint().w;
    const engine::Color keep(1.0f - a, 1.0f - a, 1.0f - a, 1.0f);
    const std::string at = "alpha " + std::to_string(a);
    EXPECT_TRUE(Near(Corner(), Bytes(background * keep))) << at << ": " << Str(Corner());
    if (scenery_["Arena"]->activeSelf()) {
      EXPECT_TRUE(Near(At(arenaBox_), Bytes(wall * keep))) << at << ": " << Str(At(arenaBox_));
    }
    EXPECT_TRUE(Near(At(body_), Bytes(body))) << at << ": " << Str(At(body_));
    if (a > 0.3f && a < 0.7f) ++faded;
  }
  EXPECT_GT(faded, 5);
  ASSERT_FALSE(scenery_["Arena"]->activeSelf());
  Frames(5);
  EXPECT_TRUE(Near(Corner(), Bytes(engine::Color(0, 0, 0, 1)))) << Str(Corner());
  EXPECT_TRUE(Near(At(body_), Bytes(body))) << Str(At(body_));
  // Back: the plane clear again and the scenery drawn as before.
  RunOut(t);
  Frames(1);
  EXPECT_TRUE(Near(Corner(), Bytes(background))) << Str(Corner());
  EXPECT_TRUE(Near(At(arenaBox_), Bytes(wall))) << Str(At(arenaBox_));
}

TEST_F(HideCommandsTest, WithoutAFadeTheRootsGoOffInTheFirstPlayingFrameAndAPauseBringsTheSceneBack) {
  templates_["Hide_Now"] = CommandTimeline("Hide_Now", 60, {{"Hide", HideScene(0, 1.5, 0)}});
  BootScene();
  KyrelCmtTimeLineCtrl* t = Play("Hide_Now");
  Frames(1);
  EXPECT_EQ(On(), "Editor ");
  EXPECT_FLOAT_EQ(Tint().w, 1.0f);
  // A pause shows the scene; a second pause changes nothing.
  KyrelBattleEngine::Pause(true);
  EXPECT_EQ(On(), "Arena Editor Marker Props ");
  EXPECT_FALSE(Black());
  EXPECT_FLOAT_EQ(Tint().w, 0.0f);
  KyrelBattleEngine::Pause(true);
  Frames(3);
  EXPECT_EQ(On(), "Arena Editor Marker Props ");
  // The resume hides it again at once, without a new fade.
  KyrelBattleEngine::Pause(false);
  EXPECT_TRUE(Black());
  Frames(1);
  EXPECT_EQ(On(), "Editor ");
  EXPECT_FLOAT_EQ(Tint().w, 1.0f);
  RunOut(t);
  EXPECT_EQ(On(), "Arena Editor Marker Props ");
}

TEST_F(HideCommandsTest, OfTwoOverlappingHideScenesTheSceneComesBackOnlyWhenTheLastStops) {
  // A from 0 to 1 s with a fade, B from 0.5 to 1.5 s without; and a second
  // timeline's command over the same stretch as B.
  templates_["Hide_Two"] =
      CommandTimeline("Hide_Two", 60, {{"A", HideScene(0, 1.0, 0.2)}, {"B", HideScene(0.5, 1.5, 0)}});
  templates_["Hide_Other"] = CommandTimeline("Hide_Other", 40, {{"C", HideScene(0.4, 1.2, 0)}});
  BootScene();
  KyrelCmtTimeLineCtrl* t = Play("Hide_Two");
  auto* a = Cmd<KyrelCmtHideScene>(t, "A");
  auto* b = Cmd<KyrelCmtHideScene>(t, "B");
  KyrelCmtTimeLineCtrl* other = Play("Hide_Other");
  auto* c = Cmd<KyrelCmtHideScene>(other, "C");
  Until(b, 0.1f);
  ASSERT_TRUE(b->IsPlaying());
  EXPECT_EQ(KyrelCmtHideScene::HolderCount(), 3);
  // B's start leaves the plane as black as A made it.
  EXPECT_FLOAT_EQ(Tint().w, 1.0f);
  EXPECT_EQ(On(), "Editor ");
  for (int i = 0; i < 200 && a->IsPlaying(); ++i) Frames(1);
  // A has stopped: the others still black the scene out.
  EXPECT_FALSE(a->Holds());
  EXPECT_TRUE(Black());
  EXPECT_FLOAT_EQ(Tint().w, 1.0f);
  EXPECT_EQ(On(), "Editor ");
  RunOut(other);
  EXPECT_FALSE(c->Holds());
  EXPECT_TRUE(Black());
  EXPECT_EQ(On(), "Editor ");
  RunOut(t);
  EXPECT_FALSE(Black());
  EXPECT_FLOAT_EQ(Tint().w, 0.0f);
  EXPECT_EQ(On(), "Arena Editor Marker Props ");
  EXPECT_EQ(KyrelCmtHideScene::HolderCount(), 0);
}

TEST_F(HideCommandsTest, WithoutThePlaneTheErrorIsLoggedAndTheRootsStillGoOffAndComeBack) {
  templates_["Hide_NoPlane"] = CommandTimeline(
      "Hide_NoPlane", 40, {{"Short", HideScene(0.5, 0.51f, 0)}, {"Hide", HideScene(0, 1.0, 0.1f)}});
  BootScene(/*withPlane=*/false);
  KyrelCmtTimeLineCtrl* t = Play("Hide_NoPlane");
  EXPECT_TRUE(log_.Contains("KyrelCmtHideScene can't find Plane001."));
  Frames(12);
  EXPECT_EQ(On(), "Editor ");
  // The span shorter than a frame never plays; its stop at its end frame
  // leaves the other command's hold alone.
  Frames(20);
  EXPECT_TRUE(Black());
  EXPECT_EQ(On(), "Editor ");
  RunOut(t);
  EXPECT_FALSE(Black());
  EXPECT_EQ(On(), "Arena Editor Marker Props ");
}

TEST_F(HideCommandsTest, ATimelineDestroyedWhileItBlacksTheSceneOutLetsGoOfIt) {
  templates_["Hide_Gone"] = CommandTimeline("Hide_Gone", 60, {{"Hide", HideScene(0, 1.5, 0)}});
  BootScene();
  KyrelCmtTimeLineCtrl* t = Play("Hide_Gone");
  Frames(1);
  ASSERT_EQ(On(), "Editor ");
  engine::Object::DestroyImmediate(t->gameObject());
  EXPECT_EQ(KyrelCmtHideScene::HolderCount(), 0);
  EXPECT_FALSE(Black());
  EXPECT_FLOAT_EQ(Tint().w, 0.0f);
  EXPECT_EQ(On(), "Arena Editor Marker Props ");
}

// ---- hide creatures ------------------------------------------------------------

class HideCreaturesTest : public HideCommandsTest {
 protected:
  void SetUp() override {
    HideCommandsTest::SetUp();
    // Bear (force 1, slot 1) hits Wolf (force 2), on the second row of a 2 x 2 grid.
    KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  }
  void Boot2() {
    BootScene();
    StartScripts();
    wolf_->FormationID = 3;
  }
  bool Down(const KyrelActorCtrl* a) const { return !a->IsShow(); }
};

TEST_F(HideCreaturesTest, EveryHideTypeHidesWhatItNamesAndShowsItAgainAtTheStop) {
  struct Row {
    int type;
    std::vector<std::string> hideCalls;
    bool bearDown, wolfDown;  // while the command plays
    std::vector<std::string> showCalls;
  };
  const std::vector<Row> rows = {
      {0, {"1 hide"}, false, false, {"1 show"}},                    // SELF_OTHER
      {1, {"2 hide"}, false, true, {"2 show"}},                     // TARGET_FORCE
      {2, {"1 hide", "2 hide"}, false, true, {"1 show", "2 show"}},  // BOTH
      {3, {"2 hide"}, false, false, {"2 show"}},                    // TARGET_OTHER
      {4, {}, true, false, {}},                                     // SELF
      {5, {}, false, true, {}},                                     // TARGET
      {6, {"2 hide 3,4"}, false, true, {"2 show"}},                 // TARGET_OTHER_ROW
      {7, {"2 hide 1,3"}, false, true, {"2 show"}},                 // TARGET_OTHER_COL
      {9, {}, false, false, {}},                                    // no such type
  };
  for (const Row& r : rows) {
    templates_["Hide_" + std::to_string(r.type)] = CommandTimeline(
        "Hide_" + std::to_string(r.type), 20,
        {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 0.5}, {"HideType", r.type}}}});
  }
  Boot2();
  for (const Row& r : rows) {
    SCOPED_TRACE("HideType " + std::to_string(r.type));
    KyrelCmtTimeLineCtrl* t = Play("Hide_" + std::to_string(r.type));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Calls(), r.hideCalls);
    EXPECT_EQ(Down(bear_), r.bearDown);
    EXPECT_EQ(Down(wolf_), r.wolfDown);
    RunOut(t);
    EXPECT_EQ(Calls(), r.showCalls);
    EXPECT_FALSE(Down(bear_));
    EXPECT_FALSE(Down(wolf_));
  }
}

TEST_F(HideCreaturesTest, ASkippedCameraLeavesTheOwnersSideButNotASingleActor) {
  templates_["Hide_Side"] = CommandTimeline(
      "Hide_Side", 20, {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 0.5}, {"HideType", 0}}}});
  templates_["Hide_Self"] = CommandTimeline(
      "Hide_Self", 20, {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 0.5}, {"HideType", 4}}}});
  Boot2();
  auto skip = [&](const std::string& name) {
    return KyrelBattleEngine::PlayTimeLine(name, bear_->gameObject(), wolf_->gameObject(),
                                           PlayTimeLineMode::DEFAULT_MODE, false, CameraAnimMode::SKIP);
  };
  KyrelCmtTimeLineCtrl* t = skip("Hide_Side");
  EXPECT_FALSE(Cmd<battle::KyrelCmtHideZorviks>(t, "Hide")->IsPlaying());
  RunOut(t);
  EXPECT_TRUE(Calls().empty());
  t = skip("Hide_Self");
  EXPECT_TRUE(Down(bear_));
  RunOut(t);
  EXPECT_FALSE(Down(bear_));
}

TEST_F(HideCreaturesTest, APauseBringsTheCreaturesBackAndTheResumeHidesThemAgain) {
  templates_["Hide_Target"] = CommandTimeline(
      "Hide_Target", 40, {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 1}}}});
  Boot2();
  KyrelCmtTimeLineCtrl* t = Play("Hide_Target");
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 hide"});
  KyrelBattleEngine::Pause(true);
  EXPECT_FALSE(Down(wolf_));
  KyrelBattleEngine::Pause(true);
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 show"});
  KyrelBattleEngine::Pause(false);
  EXPECT_TRUE(Down(wolf_));
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 hide"});
  RunOut(t);
  EXPECT_FALSE(Down(wolf_));
}

TEST_F(HideCreaturesTest, ATimelineReleasedWhileItHidesASideShowsItAgain) {
  templates_["Hide_Released"] = CommandTimeline(
      "Hide_Released", 40, {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 1}}}});
  Boot2();
  ASSERT_NE(Play("Hide_Released"), nullptr);
  ASSERT_EQ(Calls(), std::vector<std::string>{"2 hide"});
  ASSERT_TRUE(Down(wolf_));
  // The battle script gives the timeline's resource back while it plays: its
  // pool goes at once, and the command with it, before its End.
  assets::ResourceManager::ReleaseResource("Hide_Released");
  ASSERT_EQ(Pool("Hide_Released"), nullptr);
  Frames(10);
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 show"});
  EXPECT_FALSE(Down(wolf_));
}

// Two skills whose timelines overlap may each hide the target: the first to
// end (run out or released with its pool) leaves hidden what the other still
// hides, and the last to end brings it all back.
TEST_F(HideCreaturesTest, OfTwoOverlappingHidesTheTargetComesBackOnlyWhenTheLastEnds) {
  struct Row {
    int longType, shortType;
    bool released;  // the short one's pool goes mid-span
  };
  const std::vector<Row> rows = {
      {1, 1, false},  // both hide the target's side
      {1, 5, false},  // the side, then the target alone
      {1, 2, false},  // the side, then both sides
      {5, 1, false},  // the target alone, then its side
      {1, 1, true},
      {5, 2, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string n = std::to_string(i);
    templates_["Hide_Long" + n] = CommandTimeline(
        "Hide_Long" + n, 60,
        {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1.5}, {"HideType", r.longType}}}});
    templates_["Hide_Short" + n] = CommandTimeline(
        "Hide_Short" + n, 20,
        {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 0.5}, {"HideType", r.shortType}}}});
  }
  Boot2();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string n = std::to_string(i);
    SCOPED_TRACE("row " + n);
    KyrelCmtTimeLineCtrl* l = Play("Hide_Long" + n);
    ASSERT_NE(l, nullptr);
    Frames(4);
    KyrelCmtTimeLineCtrl* s = Play("Hide_Short" + n);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Down(wolf_));
    if (r.released) {
      assets::ResourceManager::ReleaseResource("Hide_Short" + n);
      ASSERT_EQ(Pool("Hide_Short" + n), nullptr);
      Frames(2);
    } else {
      RunOut(s);
    }
    ASSERT_TRUE(l->IsPlaying());
    EXPECT_TRUE(Down(wolf_));
    EXPECT_FALSE(Down(bear_));
    RunOut(l);
    EXPECT_FALSE(Down(wolf_));
    EXPECT_FALSE(Down(bear_));
    Calls();
  }
}

// The battle script may end the battle from inside the call that hides a
// side (every timeline stopped there): the commands after it in the list
// that would have started in the same frame start no more, as the timeline
// that would stop them is over.
TEST_F(HideCreaturesTest, ABattleEndedFromTheHideCallStartsNoLaterCommandOfThatFrame) {
  templates_["Hide_Ended"] = CommandTimeline(
      "Hide_Ended", 40,
      {{"Side", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 1}}},
       {"Self", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 4}}}});
  Boot2();
  ASSERT_TRUE(script::LuaManager::Find()->state()->DoString(R"(
    local show = Battle.ShowZorvik
    function Battle.ShowZorvik(force, shown, ids)
      show(force, shown, ids)
      if not shown then KyrelBattleEngine.StopAllTimeLine() end
    end
  )", "end"));
  KyrelCmtTimeLineCtrl* t = Play("Hide_Ended");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2 hide", "2 show"}));
  EXPECT_FALSE(Cmd<battle::KyrelCmtHideZorviks>(t, "Self")->IsPlaying());
  Frames(60);
  EXPECT_FALSE(Down(bear_));
  EXPECT_FALSE(Down(wolf_));
}

// The battle script may also start the timeline again from the call that
// shows a side at its end: the run started there plays on to its own end,
// and what it hides comes back then, not the run it replaced cut short
// with a command left playing on a timeline that had stopped.
TEST_F(HideCreaturesTest, ATimelineStartedAgainFromTheShowCallAtItsEndPlaysThatRunOut) {
  templates_["Hide_Again"] = CommandTimeline(
      "Hide_Again", 20,
      {{"Side", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 1}}},
       {"Self", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 4}}}});
  Boot2();
  KyrelCmtTimeLineCtrl* t = Play("Hide_Again");
  ASSERT_NE(t, nullptr);
  lua::State& s = *script::LuaManager::Find()->state();
  s.SetGlobal("tl", t);
  ASSERT_TRUE(s.DoString(R"(
    again = true
    local show = Battle.ShowZorvik
    function Battle.ShowZorvik(force, shown, ids)
      show(force, shown, ids)
      if shown and again then
        again = false
        tl:Initialize(GameObject.Find("Bear"), GameObject.Find("Wolf"), 0, false, 0)
      end
    end
  )", "again"));
  ASSERT_EQ(Calls(), std::vector<std::string>{"2 hide"});
  ASSERT_TRUE(Down(bear_));
  for (int i = 0; i < 100 && s.GetGlobal("again").AsBool(); ++i) Frames(1);
  ASSERT_FALSE(s.GetGlobal("again").AsBool());
  // The run started from the show call: both commands hide again.
  EXPECT_TRUE(t->IsPlaying());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2 show", "2 hide"}));
  EXPECT_TRUE(Down(bear_));
  EXPECT_TRUE(Down(wolf_));
  RunOut(t);
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 show"});
  EXPECT_FALSE(Cmd<battle::KyrelCmtHideZorviks>(t, "Side")->IsPlaying());
  EXPECT_FALSE(Cmd<battle::KyrelCmtHideZorviks>(t, "Self")->IsPlaying());
  EXPECT_FALSE(Down(bear_));
  EXPECT_FALSE(Down(wolf_));
}

// The battle script may give the timeline a new list of commands from the
// call that shows a side at the battle's pause: the rest of the pause walks
// the list given, and a command it left out is not the timeline's to pause.
// The walk went on over the list it replaced, from its freed room.
TEST_F(HideCreaturesTest, AListGivenFromThePauseCallIsTheListThePauseWalks) {
  templates_["Hide_Relisted"] = CommandTimeline(
      "Hide_Relisted", 40,
      {{"Side", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 1}}},
       {"Self", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 4}}}});
  Boot2();
  KyrelCmtTimeLineCtrl* t = Play("Hide_Relisted");
  ASSERT_NE(t, nullptr);
  lua::State& s = *script::LuaManager::Find()->state();
  s.SetGlobal("tl", t);
  ASSERT_TRUE(s.DoString(R"(
    relist = true
    local show = Battle.ShowZorvik
    function Battle.ShowZorvik(force, shown, ids)
      show(force, shown, ids)
      if shown and relist then
        relist = false
        local side = tl.TimeLines[1]
        tl.TimeLines = {side, side, side}
      end
    end
  )", "relist"));
  ASSERT_EQ(Calls(), std::vector<std::string>{"2 hide"});
  ASSERT_TRUE(Down(bear_));
  KyrelBattleEngine::Pause(true);
  ASSERT_FALSE(s.GetGlobal("relist").AsBool());
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 show"});
  EXPECT_FALSE(Down(wolf_));
  EXPECT_TRUE(Down(bear_)) << "the command left out of the list was paused";
  KyrelBattleEngine::Pause(false);
  EXPECT_EQ(Calls(), std::vector<std::string>{"2 hide"});
  EXPECT_TRUE(Down(wolf_));
  EXPECT_TRUE(Down(bear_));
}

// The actors may go before the timeline (the battle's scene unloaded in one
// pass): the command then has nothing to show and nothing to report.
TEST_F(HideCreaturesTest, ATimelineReleasedAfterItsActorsWentLogsNoError) {
  templates_["Hide_Released"] = CommandTimeline(
      "Hide_Released", 40, {{"Hide", {{"type", "KyrelCmtHideZorviks"}, {"Start", 0}, {"End", 1}, {"HideType", 2}}}});
  Boot2();
  ASSERT_NE(Play("Hide_Released"), nullptr);
  engine::Object::DestroyImmediate(wolf_->gameObject());
  engine::LogCapture log;
  assets::ResourceManager::ReleaseResource("Hide_Released");
  Frames(3);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

}  // namespace
}  // namespace battle_test
