// The screen scripts' path: a real script state started by the script
// state manager, with the characters' names bound, creating, animating and
// removing models shown inside the UI and the player's model.
#include "characters/doll_control.h"
#include "characters/install_shadows.h"
#include "characters/show_character_model.h"
#include "engine/objects/template.h"
#include "engine/physics/physics.h"
#include "ui_model_fixture.h"

namespace {

using characters_test::UIModelFixture;

class UIModelScripts : public UIModelFixture {
 protected:
  std::string Str(const std::string& g) { return script::LuaManager::Find()->state()->GetGlobal(g).AsString(); }
  double Num(const std::string& g) { return script::LuaManager::Find()->state()->GetGlobal(g).AsNumber(); }
};

TEST_F(UIModelScripts, ScreensCreateAnimateAndRemoveTheirModels) {
  Image("Img");
  Scripts();
  ASSERT_TRUE(Run(R"(
    local show = ShowUIModel.GetInst()
    ClientFramework.LuaHelper.GetShowUIModel().ModelScaleSize = 6
    SCALE = show.ModelScaleSize
    local parent = GameObject.Find("Panel_Bag").transform
    A = show:CreateUIModel(1, "Monster_Bear", 100, 0, 0, parent)
    B = show:CreateUIModel(2, "Monster_Bear", 100, 0, 20, parent, 5)
    C = show:CreateUIModel(0, "Monster_Bear", 100, 0, 0, parent, Vector3.New(0, 45, 0))
    D = show:CreateUIModel(3, "Monster_Bear", 100, 0, 0, parent, Vector3.New(0, 10, 0), 7)
    local ok, err = pcall(function() show:CreateUIModel(1, "Monster_Bear", 100, 0, 0, parent, "x") end)
    BAD = tostring(ok) .. " " .. tostring(err)
    local image = GameObject.Find("Img"):GetComponent("RawImage")
    RT = show:CreateUIModelRT(1, "Monster_Wolf", true, 100, Vector3.New(0, 0, 5), Vector3.New(0, 180, 0), nil,
                              64, 64, image, true, function(go) LOADED = go.name end)
    OTHER = tostring(ShowUIModel.New():GetModelObj(A))
  )"));
  EXPECT_EQ(Num("SCALE"), 6);
  EXPECT_EQ(Str("BAD").rfind("false ", 0), 0u);
  EXPECT_NE(Str("BAD").find("invalid arguments to method: ShowUIModel.CreateUIModel"), std::string::npos);
  EXPECT_EQ(Str("OTHER"), "nil");
  const int a = static_cast<int>(Num("A")), rt = static_cast<int>(Num("RT"));
  ASSERT_TRUE(Show().Doll(a));
  EXPECT_EQ(Show().m_DollDic().size(), 4u);
  ASSERT_TRUE(Loaded(rt));
  EXPECT_EQ(Str("LOADED"), "Monster_Wolf_101_uidoll_rt");
  ASSERT_TRUE(Loaded(a));
  ASSERT_TRUE(Run(R"(
    local show = ClientFramework.LuaHelper.GetShowUIModel()
    HURT = show:GetModelAnimationLength(A, AnimType.HURT)
    show:ModelPlayAnimation(A, AnimType.HURT)
    show:SetRot(A, 90)
    MODEL = show:GetModelObj(RT).name
    IMAGE = show:GetTextureRTObj(RT).name
    NONE = show:GetModelAnimationLength(424242, AnimType.IDLE)
    local ok = pcall(function() show:ModelPlayAnimation(A, 99) end)
    BADTYPE = tostring(ok)
    show:ModifyLight(101, 0.5, 0)
    show:SetLightOn(1, false)
  )"));
  EXPECT_FLOAT_EQ(static_cast<float>(Num("HURT")), 0.5f);
  EXPECT_EQ(Str("MODEL"), Show().Doll(rt)->ModelObj()->name());
  EXPECT_EQ(Str("IMAGE"), "Img");
  EXPECT_EQ(Num("NONE"), -1);
  EXPECT_EQ(Str("BADTYPE"), "false");
  EXPECT_FLOAT_EQ(Show().m_LightDic().at(101).m_Light->intensity, 0.5f);
  EXPECT_FALSE(Show().m_LightDic().at(1).m_Light->gameObject()->activeSelf());
  EXPECT_TRUE(Show().Doll(a)->ActorCtrl()->IsPlayingAnim(characters::AnimType::HURT));
  ASSERT_TRUE(Run("ShowUIModel.GetInst():RemoveModelDoll(RT) ShowUIModel.GetInst():ClearAllModeDoll()"));
  Frames(2);
  EXPECT_TRUE(Show().m_DollDic().empty());
  EXPECT_TRUE(Show().m_LightDic().empty());
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
}

TEST_F(UIModelScripts, ScreensShowAndHideThePlayersModel) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    local shown = ClientFramework.LuaHelper.GetShowCharacterModel()
    local node = GameObject.Find("Panel_Bag").transform
    shown:ShowPlayerModel("Monster_Bear", 100, "PlayerDoll", node)
    shown:ShowPlayerModel("Monster_Bear", 100, "PlayerDoll", node)
    SAME = tostring(ShowCharacterModel.GetInst() ~= nil)
  )"));
  EXPECT_EQ(Str("SAME"), "true");
  characters::DollControl* doll = characters::ShowCharacterModel::GetInst()->PlayerDoll();
  ASSERT_TRUE(doll);
  ASSERT_TRUE(FramesUntil([&] { return doll->ModelObj() != nullptr; }));
  ASSERT_TRUE(Run("ShowCharacterModel.GetInst():HidePlayerModel()"));
  Frames(1);
  EXPECT_FALSE(characters::ShowCharacterModel::GetInst()->PlayerDoll());
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

// A screen that closes and opens the next one in the same call (the bag to
// the equipment, both showing the player): the first screen's element, and
// the doll in it, go only at the end of the frame. The player's model asked
// for in the next screen meanwhile is shown there, whether the script hid
// the model first or not; nothing is left of the first screen's doll.
TEST_F(UIModelScripts, ThePlayersModelShownByAScreenOpenedAsTheLastClosesIsShown) {
  Scripts();
  for (const bool hideFirst : {false, true}) {
    SCOPED_TRACE(hideFirst ? "hidden first" : "not hidden");
    for (const char* name : {"Panel_Old", "Panel_New"}) {
      engine::GameObject* panel = engine::GameObject::Create(name, true);
      panel->transform()->SetParent(screen_->transform(), false);
    }
    ASSERT_TRUE(Run(R"(ShowCharacterModel.GetInst():ShowPlayerModel("Monster_Bear", 100, "PlayerDoll",
                                                                   GameObject.Find("Panel_Old").transform))"));
    ASSERT_TRUE(FramesUntil([] {
      characters::DollControl* d = characters::ShowCharacterModel::GetInst()->PlayerDoll();
      return d && d->ModelObj();
    }));
    ASSERT_TRUE(Run(std::string(R"(
      local shown = ShowCharacterModel.GetInst()
      GameObject.Destroy(GameObject.Find("Panel_Old"))
      )") + (hideFirst ? "shown:HidePlayerModel()" : "") + R"(
      shown:ShowPlayerModel("Monster_Bear", 100, "PlayerDoll", GameObject.Find("Panel_New").transform)
    )"));
    Frames(2);
    characters::DollControl* doll = characters::ShowCharacterModel::GetInst()->PlayerDoll();
    ASSERT_TRUE(doll);
    engine::GameObject* next = engine::GameObject::Find("Panel_New");
    ASSERT_TRUE(next);
    EXPECT_EQ(doll->transform()->parent(), next->transform());
    ASSERT_TRUE(FramesUntil([&] { return doll->ModelObj() != nullptr; }));
    EXPECT_EQ(doll->ModelObj()->layer(), engine::LayerMask::NameToLayer("UI"));
    EXPECT_TRUE(doll->ModelObj()->activeInHierarchy());
    EXPECT_EQ(Uses("Monster_Bear"), 1);
    ASSERT_TRUE(Run("ShowCharacterModel.GetInst():HidePlayerModel() "
                    "GameObject.Destroy(GameObject.Find('Panel_New'))"));
    Frames(2);
    EXPECT_FALSE(characters::ShowCharacterModel::GetInst()->PlayerDoll());
    EXPECT_EQ(Uses("Monster_Bear"), 0);
  }
}

// A size whose model scale no doll can hold is refused with an error; no
// doll is made for it, and a usual size still makes its model.
TEST_F(UIModelScripts, AModelSizePastAnyScaleIsRefused) {
  Scripts();
  for (const char* size : {"2147483647", "-2147483648", "2000000000"}) {
    ASSERT_TRUE(Run("local parent = GameObject.Find('Panel_Bag').transform "
                    "local ok, err = pcall(function() return ShowUIModel.GetInst():CreateUIModel(1, 'Monster_Bear', " +
                    std::string(size) + ", 0, 0, parent) end) BAD = tostring(ok) .. ' ' .. tostring(err)"))
        << size;
    EXPECT_EQ(Str("BAD").rfind("false ", 0), 0u) << size;
    EXPECT_NE(Str("BAD").find("no model of size"), std::string::npos) << size << ": " << Str("BAD");
    EXPECT_TRUE(Show().m_DollDic().empty()) << size;
  }
  ASSERT_TRUE(Run(R"(A = ShowUIModel.GetInst():CreateUIModel(1, "Monster_Bear", 100, 0, 0,
                                                             GameObject.Find("Panel_Bag").transform))"));
  EXPECT_EQ(Show().m_DollDic().size(), 1u);
  ASSERT_TRUE(Run("ShowUIModel.GetInst():ClearAllModeDoll()"));
  Frames(2);
}

// A render-texture model's texture size is a size a texture can have: each
// side 1 to 8192 pixels. Any other is refused with an error, by
// CreateUIModelRT and CreateDollAsync before any doll is made and by a
// doll's SetRTWidthAndHeight before it is kept; a usual size still makes
// its model.
TEST_F(UIModelScripts, ARenderTextureSizePastAnyTextureIsRefused) {
  Image("Img");
  Scripts();
  const char* sizes[] = {"8193, 64", "64, 8193", "2147483647, 2147483647", "0, 64", "64, -1", "-2147483648, 64"};
  for (const char* size : sizes) {
    ASSERT_TRUE(Run("local ok, err = pcall(function() return ShowUIModel.GetInst():CreateUIModelRT(1, 'Monster_Bear', "
                    "true, 100, Vector3.New(0, 0, 5), Vector3.New(0, 180, 0), nil, " +
                    std::string(size) + ", GameObject.Find('Img'):GetComponent('RawImage'), true, nil) end) "
                    "BAD = tostring(ok) .. ' ' .. tostring(err)"))
        << size;
    EXPECT_EQ(Str("BAD").rfind("false ", 0), 0u) << size << ": " << Str("BAD");
    EXPECT_NE(Str("BAD").find("no render texture of"), std::string::npos) << size << ": " << Str("BAD");
    EXPECT_TRUE(Show().LoadingDolls().empty()) << size;
    EXPECT_TRUE(Show().m_DollDic().empty()) << size;
  }
  ASSERT_TRUE(Run("local ok, err = pcall(function() return DollControl.CreateDollAsync('Monster_Bear', 100, 'Probe_RT', "
                  "nil, Vector3.New(0, 0, 5), Vector3.New(0, 0, 0), 0, false, false, false, nil, true, 8193, 64) end) "
                  "BAD = tostring(ok) .. ' ' .. tostring(err)"));
  EXPECT_NE(Str("BAD").find("false DollControl.CreateDollAsync: no render texture of 8193x64"), std::string::npos)
      << Str("BAD");
  EXPECT_EQ(engine::GameObject::Find("Probe_RT"), nullptr);
  ASSERT_TRUE(Run(R"(
    RID = ShowUIModel.GetInst():CreateUIModelRT(1, "Monster_Bear", true, 100, Vector3.New(0, 0, 5),
                                                Vector3.New(0, 180, 0), nil, 8192, 1,
                                                GameObject.Find("Img"):GetComponent("RawImage"), true, nil)
  )"));
  const int id = static_cast<int>(Num("RID"));
  ASSERT_TRUE(Loaded(id));
  for (const char* size : sizes) {
    ASSERT_TRUE(Run("local d = GameObject.Find('Monster_Bear_101_uidoll_rt'):GetComponent('DollControl') "
                    "local ok, err = pcall(function() d:SetRTWidthAndHeight(" +
                    std::string(size) + ") end) BAD = tostring(ok) .. ' ' .. tostring(err)"))
        << size;
    EXPECT_EQ(Str("BAD").rfind("false ", 0), 0u) << size << ": " << Str("BAD");
    EXPECT_NE(Str("BAD").find("no render texture of"), std::string::npos) << size << ": " << Str("BAD");
    EXPECT_EQ(Show().Doll(id)->RTWidth(), 8192) << size;
  }
  ASSERT_TRUE(Run("GameObject.Find('Monster_Bear_101_uidoll_rt'):GetComponent('DollControl'):SetRTWidthAndHeight(128, 96)"));
  EXPECT_EQ(Show().Doll(id)->RTWidth(), 128);
  ASSERT_TRUE(Run("ShowUIModel.GetInst():ClearAllModeDoll()"));
  Frames(2);
}

// A render-texture model whose pool is at hand: the screen's callback runs
// after CreateUIModelRT has returned the id, in a later frame, and the doll
// moves from the loading list into the table.
TEST_F(UIModelScripts, AModelAtHandCallsBackAfterTheIdWasReturned) {
  Image("Img");
  Scripts();
  Preload("Monster_Bear");
  ASSERT_TRUE(Run(R"(
    local show = ShowUIModel.GetInst()
    local image = GameObject.Find("Img"):GetComponent("RawImage")
    made = Time.frameCount
    RID = nil
    RID = show:CreateUIModelRT(1, "Monster_Bear", true, 100, Vector3.New(0, 0, 5), Vector3.New(0, 180, 0), nil,
                               64, 64, image, true, function(go)
                                 SEEN, LATER, NAME = RID, Time.frameCount > made, go.name
                               end)
    BEFORE = tostring(SEEN)
  )"));
  EXPECT_EQ(Str("BEFORE"), "nil");
  const int id = static_cast<int>(Num("RID"));
  EXPECT_FALSE(Show().Doll(id));
  ASSERT_EQ(Show().LoadingDolls().size(), 1u);
  EXPECT_EQ(Show().LoadingDolls().front().first, id);
  Frames(1);
  EXPECT_EQ(Num("SEEN"), id);
  EXPECT_TRUE(script::LuaManager::Find()->state()->GetGlobal("LATER").AsBool());
  EXPECT_EQ(Str("NAME"), "Monster_Bear_101_uidoll_rt");
  ASSERT_TRUE(Show().Doll(id));
  EXPECT_TRUE(Show().LoadingDolls().empty());
  ASSERT_TRUE(Run("ShowUIModel.GetInst():RemoveModelDoll(RID)"));
  Frames(1);
  EXPECT_FALSE(Show().Doll(id));
  EXPECT_TRUE(Show().LoadingDolls().empty());
  EXPECT_EQ(Uses("Monster_Bear"), 1);
}

// Screens that close with their models still in them, a hundred times, the
// models loaded or still loading: the models go with their screens, and
// nothing of them stays behind (no table entry, light, camera, texture or
// model use), so that nothing grows round after round.
TEST_F(UIModelScripts, ScreensClosedWithTheirModelsLeaveNothingBehind) {
  Scripts();
  std::vector<std::weak_ptr<engine::RenderTexture>> textures;
  for (int round = 0; round < 100; ++round) {
    const bool midLoad = round % 2 == 1;
    engine::GameObject* panel = engine::GameObject::Create("Panel_Round", true);
    panel->transform()->SetParent(screen_->transform(), false);
    Image("Img_Round")->transform()->SetParent(panel->transform(), false);
    ASSERT_TRUE(Run(R"(
      local show = ShowUIModel.GetInst()
      local panel = GameObject.Find("Panel_Round").transform
      A = show:CreateUIModel(1, "Monster_Bear", 100, 0, 0, panel)
      RT = show:CreateUIModelRT(1, "Monster_Wolf", true, 100, Vector3.New(0, 0, 5), Vector3.New(0, 180, 0),
                                panel, 64, 64, GameObject.Find("Img_Round"):GetComponent("RawImage"), true, nil)
    )")) << round;
    if (!midLoad) {
      ASSERT_TRUE(Loaded(static_cast<int>(Num("A")))) << round;
      ASSERT_TRUE(Loaded(static_cast<int>(Num("RT")))) << round;
      Frames(1);
      textures.push_back(Show().Doll(static_cast<int>(Num("RT")))->RenderTexture()->weak_from_this());
    }
    ASSERT_TRUE(Run("GameObject.Destroy(GameObject.Find('Panel_Round'))")) << round;
    Frames(2);
  }
  EXPECT_EQ(Show().m_DollDic().size(), 0u);
  EXPECT_EQ(Show().LoadingDolls().size(), 0u);
  EXPECT_TRUE(Show().m_LightDic().empty());
  EXPECT_EQ(LightsNamed("UILight_1"), 0);
  EXPECT_EQ(LightsNamed("UIModelRTLight"), 0);
  EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
  for (const auto& t : textures) EXPECT_TRUE(t.expired());
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
}

// A screen that made its own ShowUIModel and let go of it, loaded, still
// loading or in its model's loaded callback: its models, cameras and lights
// go with the instance's collection (a render-texture model before its
// camera would stay for the run, and each round's side light would add to
// the last), while the shared instance's model stays.
TEST_F(UIModelScripts, AnInstanceTheScriptLetGoOfTakesItsModelsAndLightsWithIt) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    SHARED = ShowUIModel.GetInst():CreateUIModel(1, "Monster_Bear", 100, 0, 0, GameObject.Find("Panel_Bag").transform)
  )"));
  ASSERT_TRUE(Loaded(static_cast<int>(Num("SHARED"))));
  for (int round = 0; round < 30; ++round) {
    const int how = round % 3;  // 0 loaded, 1 still loading, 2 in the loaded callback
    Image("Img_Round");
    ASSERT_TRUE(Run(std::string("WHEN_LOADED = ") + (how == 2 ? "true" : "false") + R"(
      MINE = ShowUIModel.New()
      A = MINE:CreateUIModel(1, "Monster_Bear", 100, 0, 0, GameObject.Find("Panel_Bag").transform)
      RT = MINE:CreateUIModelRT(2, "Monster_Wolf", true, 100, Vector3.New(0, 0, 5), Vector3.New(0, 180, 0), nil,
                                64, 64, GameObject.Find("Img_Round"):GetComponent("RawImage"), true,
                                function(go)
                                  if WHEN_LOADED then MINE = nil; collectgarbage('collect'); collectgarbage('collect') end
                                end)
    )")) << round;
    if (how != 1) Frames(5);
    if (how == 2) { EXPECT_EQ(LightsNamed("UIModelRTLight"), 0) << round; }  // gone in the callback
    ASSERT_TRUE(Run("MINE = nil; collectgarbage('collect'); collectgarbage('collect')")) << round;
    ASSERT_TRUE(Run("GameObject.Destroy(GameObject.Find('Img_Round'))")) << round;
    Frames(3);
  }
  EXPECT_EQ(LightsNamed("UILight_1"), 1);
  EXPECT_EQ(LightsNamed("UIModelRTLight"), 0);
  EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
  EXPECT_EQ(Uses("Monster_Bear"), 1);
  ASSERT_TRUE(Show().Doll(static_cast<int>(Num("SHARED"))));
  EXPECT_TRUE(Show().Doll(static_cast<int>(Num("SHARED")))->ModelObj());
  ASSERT_TRUE(Light(1));
  EXPECT_EQ(Light(1)->m_UseCount, 1);
}

// A scene model that cast a projected shadow went back to its pool, and a
// screen then showed the same model in the UI (the pool handed the same
// object over). The scene taking its shadow casters away later leaves that
// UI model alone: it stays on the UI layer, its ground shadow as it was.
TEST_F(UIModelScripts, RemovingShadowCastersLeavesAModelNowShownInTheUIAlone) {
  characters::InstallShadows();
  auto scene = engine::Template::Parse(R"({"name": "Scene", "children": [
    {"name": "ShadowProjector", "components": [
       {"type": "Projector", "orthographic": true, "material": "ShadowProjectorMat", "shader": "Shadow/Projector"},
       {"type": "ShadowProjector", "shadowReplaceShader": "Shadow/Replace"}]}]})");
  ASSERT_TRUE(scene);
  engine::Object::Instantiate(*scene);
  Scripts();
  Frames(1);
  ASSERT_TRUE(Run(R"(
    local function doll(name)
      return DollControl.CreateDollAsync("Monster_Bear", 100, name, nil, Vector3.New(0, 0, 0), Vector3.New(0, 0, 0),
                                         DollTypeEnum.Player, false, false, false, nil)
    end
    HERO, OTHER = doll("Hero"), doll("Other")
  )"));
  auto* hero = engine::GameObject::Find("Hero")->GetComponent<characters::DollControl>();
  ASSERT_TRUE(FramesUntil([&] { return hero->ModelObj() != nullptr; }));
  const engine::Ref<engine::GameObject> model(hero->ModelObj());
  ASSERT_TRUE(Run(R"(
    ADDED = tostring(ShadowProjector.AddShadowCasterList(HERO.ModelObj, true, true))
    HERO:Release()
  )"));
  EXPECT_EQ(Str("ADDED"), "true");
  Frames(1);
  ASSERT_TRUE(Run(R"(A = ShowUIModel.GetInst():CreateUIModel(1, "Monster_Bear", 100, 0, 0,
                                                             GameObject.Find("Panel_Bag").transform))"));
  const int a = static_cast<int>(Num("A"));
  ASSERT_TRUE(Loaded(a));
  ASSERT_EQ(Show().Doll(a)->ModelObj(), model.get());
  const int ui = engine::LayerMask::NameToLayer("UI");
  ASSERT_EQ(model->layer(), ui);
  const bool shadowShown = model->transform()->Find("Shadow")->gameObject()->activeSelf();
  ASSERT_TRUE(Run("ShadowProjector.RemoveAllShadowCasterList()"));
  EXPECT_EQ(model->layer(), ui);
  EXPECT_EQ(model->transform()->Find("Body")->gameObject()->layer(), ui);
  EXPECT_EQ(model->transform()->Find("Shadow")->gameObject()->activeSelf(), shadowShown);
  ASSERT_TRUE(Run("ShowUIModel.GetInst():ClearAllModeDoll() OTHER:Release()"));
  Frames(2);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

// A screen that did away with its side's shared light while two of its
// models showed by it (destroyed it, or took it off the canvas into a panel
// of its own), and then showed a third model: the light made again for the
// third holds the two older models too, so it stays while any of the three
// shows and goes with the last; the light taken away stays gone, not lit
// beside the new one for the run.
TEST_F(UIModelScripts, ASideLightMadeAgainHoldsTheModelsThatShowedByTheOldOne) {
  Scripts();
  struct Row {
    const char* how;
    const char* takeAway;  // what the screen does with the side's light
  };
  const Row rows[] = {
      {"destroyed", "GameObject.Destroy(GameObject.Find('UILight_1'))"},
      {"moved", "GameObject.Find('UILight_1').transform:SetParent(GameObject.Find('Panel_Bag').transform)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    ASSERT_TRUE(Run(R"(
      local show = ShowUIModel.GetInst()
      local parent = GameObject.Find("Panel_Bag").transform
      A = show:CreateUIModel(1, "Monster_Bear", 100, 0, 0, parent)
      B = show:CreateUIModel(0, "Monster_Bear", 100, 0, 0, parent)
    )"));
    const int a = static_cast<int>(Num("A")), b = static_cast<int>(Num("B"));
    ASSERT_TRUE(Loaded(a));
    ASSERT_TRUE(Loaded(b));
    ASSERT_TRUE(Light(1));
    EXPECT_EQ(Light(1)->m_UseCount, 2);
    ASSERT_TRUE(Run(row.takeAway));
    Frames(1);
    ASSERT_TRUE(Run(R"(C = ShowUIModel.GetInst():CreateUIModel(1, "Monster_Bear", 100, 0, 0, GameObject.Find("Panel_Bag").transform))"));
    const int c = static_cast<int>(Num("C"));
    ASSERT_TRUE(Loaded(c));
    Frames(1);
    EXPECT_EQ(LightsNamed("UILight_1"), 1);
    ASSERT_TRUE(Light(1));
    EXPECT_EQ(Light(1)->m_UseCount, 3);
    EXPECT_EQ(Light(1)->m_IDList, (std::vector<int>{a, b, c}));

    // The newest model goes first: the older two still show by the light.
    ASSERT_TRUE(Run("ShowUIModel.GetInst():RemoveModelDoll(C)"));
    Frames(1);
    ASSERT_TRUE(Light(1));
    ASSERT_TRUE(Light(1)->m_Light);
    EXPECT_TRUE(Light(1)->m_Light->gameObject()->activeInHierarchy());
    EXPECT_EQ(Light(1)->m_UseCount, 2);
    EXPECT_EQ(LightsNamed("UILight_1"), 1);
    ASSERT_TRUE(Run("ShowUIModel.GetInst():RemoveModelDoll(A)"));
    Frames(1);
    EXPECT_EQ(LightsNamed("UILight_1"), 1);
    // With the last, the light goes.
    ASSERT_TRUE(Run("ShowUIModel.GetInst():RemoveModelDoll(B)"));
    Frames(1);
    EXPECT_FALSE(Light(1));
    EXPECT_EQ(LightsNamed("UILight_1"), 0);
    EXPECT_TRUE(Show().m_DollDic().empty());
    EXPECT_EQ(Uses("Monster_Bear"), 0);
  }
}

}  // namespace
