// The island's scripts on the real script state: the class-wide instance and
// Lua_ entry points, gesture functions subscribed and cleared by
// registration (a second one replaces the first, slots kept per controller),
// the bound and random heights, the per-frame function, the pointer
// operations and the screen's pool and scroll report, and the clear errors
// scripts get for bad calls.
#include "island_fixture.h"

namespace island_test {
namespace {

class IslandScript : public IslandFixture {
 protected:
  void SetUp() override {
    IslandFixture::SetUp();
    LoadIsland();
    Scripts();
    ASSERT_TRUE(Run(R"(
      C = IsleOfConquestSceneControl
      log = {}
      function Say(s) log[#log + 1] = s end
      function OnTap(go) Say("tap " .. (go and go.name or "nil")) end
      function OnPan(x, z) Say(string.format("pan %.2f %.2f", x, z)) end
      function OnPanEnd(x, y) Say(string.format("end %d %d", x, y)) end
      function Log() local s = table.concat(log, ", ") log = {} return s end
    )"));
  }
  std::string Log() {
    EXPECT_TRUE(Run("last = Log()"));
    return Global("last").AsString();
  }
  void TapOn(const Vector3& world) {
    const Vector3 s = camera_->WorldToScreenPoint(world);
    TapAt(s.x, s.y);
  }
  // Runs a call in a protected call; the error text (empty when it worked).
  std::string Fails(const std::string& call) {
    EXPECT_TRUE(Run("ok, err = pcall(function() " + call + " end)"));
    return Global("ok").AsBool() ? std::string() : Global("err").AsString();
  }
};

TEST_F(IslandScript, ScriptsFindTheControllerAndItsUICamera) {
  ASSERT_TRUE(Run("same = C.Instance ~= nil and C.Instance.UiCamera ~= nil"));
  EXPECT_TRUE(Global("same").AsBool());
  ASSERT_TRUE(Run("name = C.Instance.gameObject.name"));
  EXPECT_EQ(Global("name").AsString(), "IsleCtrl");
}

TEST_F(IslandScript, TapFunctionsHearEveryTapOncePerRegistration) {
  ASSERT_TRUE(Run("C.Lua_RegisterGestureEventHandlers(OnTap, OnPan, OnPanEnd)"));
  TapOn({0, 0, 10});
  TapOn({-10, 0, 10});
  EXPECT_EQ(Log(), "tap Rock, tap nil");
  // A second registration without a clear takes the first one's place: one tap, one call.
  ASSERT_TRUE(Run("C.Lua_RegisterGestureEventHandlers(OnTap, nil, nil)"));
  TapOn({0, 0, 10});
  EXPECT_EQ(Log(), "tap Rock");
  // A clear drops every slot's forwarder: the first tap function is gone too.
  ASSERT_TRUE(Run("C.Lua_ClearGestureEventHandlers()"));
  TapOn({0, 0, 10});
  EXPECT_EQ(Log(), "");
  bool tap = true, pan = true, end = true;
  EXPECT_FALSE(ctrl_->HasScriptHandlers(tap, pan, end));
}

TEST_F(IslandScript, TheRegistrationSlotsBelongToTheControllerTheyWereMadeOn) {
  ASSERT_TRUE(Run("C.Lua_RegisterGestureEventHandlers(OnTap, OnPan, OnPanEnd)"));
  bool tap = false, pan = false, end = false;
  EXPECT_TRUE(ctrl_->HasScriptHandlers(tap, pan, end));
  // The next island's controller starts with empty slots.
  engine::GameObject* next = GameObject::Create("NextIsle");
  auto* other = next->AddComponent<IsleOfConquestSceneControl>();
  ASSERT_EQ(IsleOfConquestSceneControl::Instance, other);
  EXPECT_FALSE(other->HasScriptHandlers(tap, pan, end));
  EXPECT_TRUE(ctrl_->HasScriptHandlers(tap, pan, end));
  // Registered on the new one, the old one's forwarders stay where they are.
  ASSERT_TRUE(Run("C.Lua_RegisterGestureEventHandlers(OnTap, nil, nil)"));
  EXPECT_TRUE(other->HasScriptHandlers(tap, pan, end));
  EXPECT_TRUE(tap && !pan && !end);
  EXPECT_TRUE(ctrl_->HasScriptHandlers(tap, pan, end));
  EXPECT_TRUE(tap && pan && end);
}

TEST_F(IslandScript, ARegistrationOfATapAloneLeavesTheEarlierDragFunctionsInPlace) {
  ASSERT_TRUE(Run("C.Lua_InitSceneBound({-100, -100, 100, -100, 100, 100, -100, 100})"));
  ASSERT_TRUE(Run("C.Lua_RegisterGestureEventHandlers(nil, OnPan, OnPanEnd)"));
  ASSERT_TRUE(Run("C.Lua_RegisterGestureEventHandlers(function(go) Say('second tap') end)"));
  bool tap = false, pan = false, end = false;
  EXPECT_TRUE(ctrl_->HasScriptHandlers(tap, pan, end));
  EXPECT_TRUE(tap && pan && end);
  Drag({600, 300}, {0, 0}, 0);  // a touch that does not move: a tap
  Drag({600, 300}, {-10, 0}, 8);
  const std::string log = Log();
  EXPECT_EQ(log.rfind("second tap, pan ", 0), 0u) << log;
  EXPECT_NE(log.find("pan 0.08 0.00"), std::string::npos) << log;
  EXPECT_NE(log.find("end 520 300"), std::string::npos) << log;
}

TEST_F(IslandScript, TheBoundAndRandomHeightsFromScripts) {
  EXPECT_EQ(Fails("C.Lua_InitSceneBound({1, 2, 3})").find("do not make (x, z) pairs") != std::string::npos, true);
  ASSERT_TRUE(Run("C.Lua_InitSceneBound({-5, -5, 5, 5})"));
  EXPECT_NEAR(ctrl_->BoundNearRight().x, 5.0f, 1e-4f);
  ASSERT_TRUE(Run("h = C.Lua_GetRandomHeight()"));
  const double h = Global("h").AsNumber();
  EXPECT_TRUE(h == 0.5 || h == 1.5 || h == 2.5) << h;
  ctrl_->RandomHeightList.clear();
  ASSERT_TRUE(Run("h = C.Lua_GetRandomHeight()"));
  EXPECT_EQ(Global("h").AsNumber(), 0.0);
}

TEST_F(IslandScript, ThePerFrameFunctionRunsEveryFrame) {
  ASSERT_TRUE(Run("frames = 0; C.Instance.UpdateFun = function() frames = frames + 1 end"));
  Frames(3);
  EXPECT_EQ(Global("frames").AsNumber(), 3.0);
  ASSERT_TRUE(Run("C.Instance.UpdateFun = nil"));
  Frames(2);
  EXPECT_EQ(Global("frames").AsNumber(), 3.0);
}

TEST_F(IslandScript, PointersFromScripts) {
  GameObject::Create("FarRight")->transform()->SetPosition(cam_->transform()->TransformPoint({50, 0, 10}));
  ASSERT_TRUE(Run(R"(
    local screen = GameObject.Find("UIIsle"):GetComponent("UIIsleCtrl")
    scrolled = 0
    screen.CellScrolledAction = function() scrolled = scrolled + 1 end
    local target = GameObject.Find("FarRight").transform
    p = screen:GetPointer()
    inView = C.Instance:IsInFrustum(target)
    C.Instance:SetPointerRot(target, p.transform)
    q = screen:GetPointer()
    r = screen:GetPointer()
    screen:ReleasePointer(q)
  )"));
  EXPECT_FALSE(Global("inView").AsBool());
  GameObject* p = Global("p").AsObject<GameObject>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Near(p->transform()->position(), {edge_.right, uiCentre_.y, 0}, 1e-3f));
  EXPECT_EQ(screen_->PointerPool()->GetAllCount(), 3);
  EXPECT_EQ(screen_->PointerPool()->GetAvailableCount(), 1);
  screen_->transform()->Find("CellScroll")->gameObject()->GetComponent<engine::ScrollRect>()->set_verticalNormalizedPosition(1.0f);
  EXPECT_EQ(Global("scrolled").AsNumber(), 1.0);
}

TEST_F(IslandScript, BadCallsGetClearErrors) {
  EXPECT_NE(Fails("C.Instance:PlayPlayerAnime('x')").find(
                "invalid arguments to method: IsleOfConquestSceneControl.PlayPlayerAnime"),
            std::string::npos);
  EXPECT_EQ(Fails("C.Instance:PlayPlayerAnime(5, 3)"), "");
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "Can't find player Doll for id=5"));
  EXPECT_EQ(Fails("C.Instance:PlayPlayerAnime(5, 3, true)"), "");
  // A walk for a player without a doll: done is called, then the error.
  ASSERT_TRUE(Run("C.Instance:MovePlayer('9', {1, 0, 1}, function() Say('done') end)"));
  EXPECT_EQ(Log(), "done");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, std::string(IsleOfConquestSceneControl::kMissingWalkDoll) + "9"));
  EXPECT_TRUE(ctrl_->HasWalkEntry("9"));
  // Without a live controller the class-wide entries fail with a clear error.
  engine::Object::DestroyImmediate(ctrl_->gameObject());
  ctrl_ = nullptr;
  for (const char* call : {"C.Lua_GetRandomHeight()", "C.Lua_InitSceneBound({})", "C.Lua_ClearGestureEventHandlers()",
                           "C.Lua_RegisterGestureEventHandlers(OnTap)", "C.Lua_CameraFollowTarget(GameObject.Find('Rock').transform)"}) {
    SCOPED_TRACE(call);
    EXPECT_NE(Fails(call).find("no island scene controller is alive"), std::string::npos);
  }
  ASSERT_TRUE(Run("gone = C.Instance == nil"));
  EXPECT_TRUE(Global("gone").AsBool());
}

}  // namespace
}  // namespace island_test
