// The engine's input as the scripts see it: touches they inject and read,
// the screen settings and the sensor feed.
#include <gtest/gtest.h>

#include <chrono>

#include "core/pools/pool_module.h"
#include "engine/input/input.h"
#include "engine/ui/graphics.h"
#include "engine/ui/input_field.h"
#include "script_fixture.h"
#include "support/watchdog.h"

namespace {

using script_test::ScriptFixture;

// A pooled object's own behaviour, as a battle actor or text derives it.
class DerivedPoolCtrl : public core::PoolCtrl {};

TEST_F(ScriptFixture, ScriptsFindAndAddThePooledObjectsBehaviourByName) {
  Start();
  core::PoolModule pools;
  engine::GameObject* prefab = engine::GameObject::Create("Bullet");
  engine::GameObject* spawned =
      pools.CreateObject("bullets", prefab, false, engine::vec::zero, engine::Quaternion(1, 0, 0, 0));
  ASSERT_NE(spawned, nullptr);
  engine::GameObject* derived = engine::GameObject::Create("Actor");
  auto* derivedCtrl = derived->AddComponent<DerivedPoolCtrl>();
  S().SetGlobal("SPAWNED", spawned);
  S().SetGlobal("DERIVED", derived);
  ASSERT_TRUE(Run(R"(
    local c = SPAWNED:GetComponent("PoolCtrl")
    SAME = rawequal(c, SPAWNED:GetComponent("GameBase.PoolCtrl"))
    INIT = c:IsInitialized()
    c:Release()  -- the release callback CreateObject set gives it back
    BACK = not SPAWNED.activeSelf and not c:IsInitialized()

    local plain = GameObject.New("Plain")
    NONE = plain:GetComponent("PoolCtrl") == nil
    local added = plain:AddComponent("GameBase.PoolCtrl")
    added:SetReleaseFunc(function(go) RELEASED = go.name; return true end)
    added:Initialize()
    added:Release()
    FOUND_ADDED = rawequal(ClientFramework.Util.GetOrAddComponent(plain, "PoolCtrl"), added)
    DERIVED_CTRL = DERIVED:GetComponent("PoolCtrl")
  )"));
  EXPECT_TRUE(S().GetGlobal("SAME").AsBool());
  EXPECT_TRUE(S().GetGlobal("INIT").AsBool());
  EXPECT_TRUE(S().GetGlobal("BACK").AsBool());
  EXPECT_EQ(pools.GetPool("bullets")->GetAvailableCount(), 1);
  EXPECT_TRUE(S().GetGlobal("NONE").AsBool());
  EXPECT_EQ(Str("RELEASED"), "Plain");
  EXPECT_TRUE(S().GetGlobal("FOUND_ADDED").AsBool());
  EXPECT_EQ(S().GetGlobal("DERIVED_CTRL").AsObject<engine::Component>(), static_cast<engine::Component*>(derivedCtrl));
}

TEST_F(ScriptFixture, ScriptsInjectAndReadTouchesAndSensors) {
  Start();
  engine::Screen::SetResolution(1920, 1080);
  engine::Screen::SetDpi(320.0f);
  ASSERT_TRUE(Run(R"(
    SCREEN = Screen.width .. "x" .. Screen.height .. "@" .. Screen.dpi
    Input.InjectTouch(0, Input.TouchPhase.Began, 100, 200)
    Input.SetAcceleration(0.5, -0.25, -1)
  )"));
  EXPECT_EQ(Str("SCREEN"), "1920x1080@320");
  Step(0.1f);
  ASSERT_TRUE(Run(R"(
    local t = Input.GetTouch(0)
    FIRST = Input.touchCount .. " " .. t.fingerId .. " " .. t.phase .. " " .. t.x .. "," .. t.y .. " n=" .. t.tapCount
    Input.InjectTouch(0, Input.TouchPhase.Moved, 110, 195)
    local x, y, z = Input.GetAcceleration()
    ACC = x .. "," .. y .. "," .. z
  )"));
  EXPECT_EQ(Str("FIRST"), "1 0 0 100,200 n=1");
  EXPECT_EQ(Str("ACC"), "0.5,-0.25,-1");
  Step(0.1f);
  ASSERT_TRUE(Run(R"(
    local t = Input.GetTouch(0)
    MOVED = t.phase .. " " .. t.deltaX .. "," .. t.deltaY
    ok, err = pcall(Input.InjectTouch, 0, 9, 0, 0)
  )"));
  EXPECT_EQ(Str("MOVED"), "1 10,-5");
  EXPECT_NE(Str("err").find("no touch phase 9"), std::string::npos);
}

// A key event's character from a script is a code point: one past them (or no
// number at all) is refused with an error and queues no event.
TEST_F(ScriptFixture, AKeyEventsCharacterThatIsNoCodePointIsRefused) {
  Start();
  ASSERT_TRUE(Run("Input.InjectKeyEvent(0, 0, 0x263A)"));
  engine::KeyEvent e;
  ASSERT_TRUE(engine::Input::PopKeyEvent(e));
  EXPECT_EQ(e.character, U'\x263A');
  for (const char* bad : {"1e20", "-1", "0/0", "math.huge", "0x110000"}) {
    ASSERT_TRUE(Run(std::string("ok, err = pcall(Input.InjectKeyEvent, 0, 0, ") + bad + ")")) << bad;
    EXPECT_FALSE(S().GetGlobal("ok").AsBool()) << bad;
    EXPECT_NE(Str("err").find("is no code point"), std::string::npos) << bad << ": " << Str("err");
    EXPECT_FALSE(engine::Input::PopKeyEvent(e)) << bad;
  }
}

// An id no listener was given (a number past any id, below them, or none)
// removes nothing, and the listener the script added stays and runs.
TEST_F(ScriptFixture, RemovingAListenerByAnIdNoListenerHasRemovesNothing) {
  Start();
  ASSERT_TRUE(Run(R"(
    RAN = 0
    TRIGGER = GameObject.New("Probe_Hold"):AddComponent("LongPressEventTrigger")
    ID = TRIGGER.OnUp:AddListener(function() RAN = RAN + 1 end)
    REMOVED = ""
    for _, bad in ipairs({1e30, -1, 0/0, math.huge, -math.huge, 2^64}) do
      REMOVED = REMOVED .. tostring(TRIGGER.OnUp:RemoveListener(bad))
    end
    TRIGGER.OnUp:Invoke()
    REMOVED = REMOVED .. " " .. tostring(TRIGGER.OnUp:RemoveListener(ID))
    TRIGGER.OnUp:Invoke()
  )"));
  EXPECT_EQ(Str("REMOVED"), "falsefalsefalsefalsefalsefalse true");
  EXPECT_EQ(Num("RAN"), 1);
}

}  // namespace

#include "engine/render/camera.h"
#include "engine/physics/physics.h"

namespace {

// A main camera at the origin looking along +z, on an 800 x 600 screen.
engine::Camera* MainCamera() {
  engine::Screen::SetResolution(800, 600);
  engine::GameObject* go = engine::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  return go->AddComponent<engine::Camera>();
}

engine::GameObject* Ball(const std::string& name, engine::Vector3 at, int layer = 0) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(at);
  go->SetLayer(layer);
  go->AddComponent<engine::SphereCollider>()->set_radius(1.0f);
  return go;
}

// A falling ball of radius 0.5 at (0, 4, 0) over a ground whose top is at
// y = 0.5: at rest it stands at y = 1.
engine::GameObject* BallOverGround(const std::string& name) {
  engine::GameObject* ground = engine::GameObject::Create("Ground");
  ground->AddComponent<engine::BoxCollider>()->set_size({20, 1, 20});
  engine::GameObject* ball = Ball(name, {0, 4, 0});
  ball->GetComponent<engine::SphereCollider>()->set_radius(0.5f);
  ball->AddComponent<engine::Rigidbody>();
  return ball;
}

TEST_F(ScriptFixture, ScriptsCastRaysThroughTheCameraAndTestLayers) {
  Start();
  MainCamera();
  Ball("Near", {0, 0, 5});
  Ball("Far", {0, 0, 10}, engine::LayerMask::NameToLayer("Character"));
  ASSERT_TRUE(Run(R"(
    local cam = Camera.main
    local c, d, px, py, pz = Physics.Raycast(cam:ScreenPointToRay(400, 300))
    NEAREST = c.gameObject.name .. " " .. string.format("%.2f", d) .. " z=" .. string.format("%.2f", pz)
    local names = {}
    local ox, oy, oz, dx, dy, dz = cam:ScreenPointToRay(400, 300)
    for _, col in ipairs(Physics.RaycastAll(ox, oy, oz, dx, dy, dz)) do names[#names + 1] = col.gameObject.name end
    ALL = table.concat(names, ",")
    local only = Physics.RaycastAll(ox, oy, oz, dx, dy, dz, -1, LayerMask.GetMask("Character"))
    MASKED = #only .. " " .. only[1].gameObject.name
    SHORT = #Physics.RaycastAll(ox, oy, oz, dx, dy, dz, 3.6)
    LAYER = LayerMask.NameToLayer("SceneObstacle") .. " " .. LayerMask.LayerToName(5) .. " " .. LayerMask.NameToLayer("Nope")
    local hit = Physics.Linecast(0, 0, 0, 0, 0, 3.5)
    LINE = tostring(hit)
    MISS = tostring(Physics.Raycast(0, 0, 0, 0, 0, -1))
    OVER = #Physics.OverlapSphere(0, 0, 7.5, 2)
    -- A collider added by name from a script.
    local go = GameObject.New("Added")
    go:AddComponent("BoxCollider")
    ADDED = tostring(go:GetComponent("BoxCollider") ~= nil)
  )"));
  EXPECT_EQ(Str("NEAREST"), "Near 3.70 z=4.00");  // the ray starts on the near plane
  EXPECT_EQ(Str("ALL"), "Near,Far");
  EXPECT_EQ(Str("MASKED"), "1 Far");
  EXPECT_EQ(Num("SHORT"), 0);
  EXPECT_EQ(Str("LAYER"), "12 UI -1");
  EXPECT_EQ(Str("LINE"), "nil");
  EXPECT_EQ(Str("MISS"), "nil");
  EXPECT_EQ(Num("OVER"), 2);
  EXPECT_EQ(Str("ADDED"), "true");
}

// A screen point far off the screen still gives a script a ray of length 1
// towards it, as one on the screen does: the ray through (1e20, 300) runs
// right, the one through (400, -1e20) down.
TEST_F(ScriptFixture, AScreenPointFarOffTheScreenGivesARayOfLengthOne) {
  Start();
  MainCamera();
  struct Case {
    const char* at;
    engine::Vector3 towards;
  };
  const Case cases[] = {{"400, 300", {0, 0, 1}}, {"1e20, 300", {1, 0, 0}}, {"-1e20, 300", {-1, 0, 0}},
                        {"400, -1e20", {0, -1, 0}}, {"1e30, 1e30", {0.7071f, 0.7071f, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.at);
    ASSERT_TRUE(Run(std::string("local ox, oy, oz, dx, dy, dz = Camera.main:ScreenPointToRay(") + k.at +
                    ") DX, DY, DZ = dx, dy, dz"));
    const engine::Vector3 d(static_cast<float>(Num("DX")), static_cast<float>(Num("DY")), static_cast<float>(Num("DZ")));
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-4f);
    EXPECT_GT(glm::dot(d, k.towards), 0.999f) << d.x << " " << d.y << " " << d.z;
  }
}

// A direction is a direction whatever its length: a ray or a line a script
// casts along a huge or a tiny one meets the ball lying on it, as along one
// of length 1.
TEST_F(ScriptFixture, ARayAlongAHugeOrTinyDirectionHitsWhatLiesOnIt) {
  Start();
  Ball("OnTheWay", {0, 0, 5});
  const char* casts[] = {
      "Physics.Raycast(0, 0, 0, 0, 0, 1)",
      "Physics.Raycast(0, 0, 0, 0, 0, 1e30)",
      "Physics.Raycast(0, 0, 0, 0, 0, 1e-30)",
      "Physics.Raycast(0, 0, 0, 0, 0, 1e-44)",
      "Physics.Raycast(0, -4, 0, 0, 1e25, 1.25e25)",
      "Physics.Linecast(0, 0, 0, 0, 0, 1e30)",
      "Physics.Linecast(0, 0, 0, 0, 0, 3e38)",
  };
  for (const char* cast : casts) {
    SCOPED_TRACE(cast);
    ASSERT_TRUE(Run(std::string("local c, d = ") + cast +
                    " HIT = c and (c.gameObject.name .. ' ' .. string.format('%.2f', d)) or 'nothing'"));
    const std::string hit = Str("HIT");
    EXPECT_EQ(hit.substr(0, 8), "OnTheWay") << hit;
  }
  ASSERT_TRUE(Run("ALL = #Physics.RaycastAll(0, 0, 0, 0, 0, 1e30) .. ' ' .. #Physics.RaycastAll(0, 0, 0, 0, 0, 1e-30)"));
  EXPECT_EQ(Str("ALL"), "1 1");
  ASSERT_TRUE(Run("local c, d = Physics.Raycast(0, 0, 0, 0, 0, 1e30) DIST = d"));
  EXPECT_NEAR(Num("DIST"), 4.0, 1e-4);
}

// A ray without a limit reaches as far as one with the longest limit: cast
// at a ball from two million or ten million units off, it meets it.
TEST_F(ScriptFixture, ARayWithoutALimitMeetsABallFarAhead) {
  Start();
  Ball("FarAhead", {0, 0, 5});
  for (const char* cast : {"Physics.Raycast(0, 0, -2e6, 0, 0, 1, 1e30)", "Physics.Raycast(0, 0, -2e6, 0, 0, 1)",
                           "Physics.Raycast(0, 0, -2e6, 0, 0, 1, -1)", "Physics.Raycast(-1e7, 0, 5, 1, 0, 0)",
                           "Physics.RaycastAll(0, -2e6, 5, 0, 1, 0)[1]"}) {
    SCOPED_TRACE(cast);
    ASSERT_TRUE(Run(std::string("local c = ") + cast + " HIT = c and c.gameObject.name or 'nothing'"));
    EXPECT_EQ(Str("HIT"), "FarAhead");
  }
}

// An overlap test finds every collider in it whatever its size: a box or a
// sphere a script makes wide enough to hold the whole scene finds all three
// colliders of it, and one a length of 1 across along x the two on that line.
TEST_F(ScriptFixture, AnOverlapOfAnySizeFindsTheCollidersInIt) {
  Start();
  Ball("Ball", {0, 0, 5});
  engine::GameObject* box = engine::GameObject::Create("Box");
  box->transform()->SetPosition({8, 0, 0});
  box->AddComponent<engine::BoxCollider>();
  engine::GameObject* capsule = engine::GameObject::Create("Capsule");
  capsule->transform()->SetPosition({-8, 0, 0});
  capsule->AddComponent<engine::CapsuleCollider>();
  struct Row {
    const char* query;
    const char* found;
  };
  const Row rows[] = {
      {"Physics.OverlapBox(0, 0, 0, 20, 20, 20)", "Ball,Box,Capsule"},
      {"Physics.OverlapBox(0, 0, 0, 1e7, 1e7, 1e7)", "Ball,Box,Capsule"},
      {"Physics.OverlapBox(0, 0, 0, 1e8, 1e8, 1e8)", "Ball,Box,Capsule"},
      {"Physics.OverlapBox(0, 0, 0, 3e38, 3e38, 3e38)", "Ball,Box,Capsule"},
      {"Physics.OverlapBox(0, 0, 0, 20, 1e20, 20)", "Ball,Box,Capsule"},
      {"Physics.OverlapBox(8, 0, 0, 1e20, 1e20, 1e20)", "Ball,Box,Capsule"},
      {"Physics.OverlapBox(0, 0, 0, 1e20, 0.5, 0.5)", "Box,Capsule"},
      {"Physics.OverlapSphere(0, 0, 0, 3e38)", "Ball,Box,Capsule"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    ASSERT_TRUE(Run(std::string("local names = {} for _, c in ipairs(") + row.query +
                    ") do names[#names + 1] = c.gameObject.name end table.sort(names) FOUND = table.concat(names, ',')"));
    EXPECT_EQ(Str("FOUND"), row.found);
  }
}

// A script's speed or push that is not a number (a direction normalised from
// nothing, say) is an error and leaves the body as it was: the body falls on
// and lands, and a body sent back and stopped by the script moves again.
TEST_F(ScriptFixture, AScriptsSpeedOrPushThatIsNotANumberLeavesTheBodyMoving) {
  Start();
  engine::GameObject* ball = BallOverGround("Falling");
  Step(1.0f / 60.0f);
  for (const char* bad : {"rb.velocity = Vector3.New(0/0, 0, 0)", "rb.angularVelocity = Vector3.New(0, 1/0, 0)",
                          "rb:AddForce(Vector3.New(0, 0/0, 0))", "rb:AddForce(Vector3.New(1/0, 0, 0), ForceMode.Impulse)",
                          "rb:AddTorque(Vector3.New(0, 0, -1/0), ForceMode.VelocityChange)"}) {
    SCOPED_TRACE(bad);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("local rb = GameObject.Find('Falling'):GetComponent('Rigidbody') ") + bad));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is not a number"));
    for (int i = 0; i < 180; ++i) Step(1.0f / 60.0f);
    const engine::Vector3 at = ball->transform()->position();
    EXPECT_NEAR(at.y, 1.0f, 0.05f) << at.x << " " << at.y << " " << at.z;
    ASSERT_TRUE(Run(R"(
      local go = GameObject.Find('Falling')
      go.transform.position = Vector3.New(0, 4, 0)
      local rb = go:GetComponent('Rigidbody')
      rb.velocity = Vector3.New(0, 0, 0)
      rb.angularVelocity = Vector3.New(0, 0, 0)
    )"));
    Step(1.0f / 60.0f);
  }
}

// A speed or a size past what the physics can follow leaves the body where
// it is only while it lasts: given a speed or a size that fits again, it
// falls on and lands.
TEST_F(ScriptFixture, ABodyGivenASpeedOrSizePastAnyBoundMovesAgainOnceItFits) {
  Start();
  engine::GameObject* ball = BallOverGround("Flung");
  struct Row {
    const char* past;
    const char* back;
  };
  const Row rows[] = {
      {"rb.velocity = Vector3.New(1 / 1e-10, 0, 0)", "rb.velocity = Vector3.New(0, 0, 0)"},
      {"rb.velocity = Vector3.New(0, -3e38, 0)", "rb.velocity = Vector3.New(0, 0, 0)"},
      {"rb:AddForce(Vector3.New(0, 0, 1e12), ForceMode.VelocityChange)", "rb.velocity = Vector3.New(0, 0, 0)"},
      {"go:GetComponent('SphereCollider').radius = 1e30", "go:GetComponent('SphereCollider').radius = 0.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.past);
    ball->transform()->SetPosition({0, 4, 0});
    const std::string prefix = "local go = GameObject.Find('Flung') local rb = go:GetComponent('Rigidbody') ";
    ASSERT_TRUE(Run(prefix + "rb.velocity = Vector3.New(0, 0, 0) " + row.past));
    for (int i = 0; i < 30; ++i) Step(1.0f / 60.0f);
    ASSERT_TRUE(Run(prefix + row.back));
    for (int i = 0; i < 180; ++i) Step(1.0f / 60.0f);
    const engine::Vector3 at = ball->transform()->position();
    EXPECT_NEAR(glm::length(at - engine::Vector3(0, 1, 0)), 0.0f, 0.05f) << at.x << " " << at.y << " " << at.z;
  }
}

// A spin or a twist a script gives that is a number but past what the
// physics can follow leaves the body where numbers are: it lands on the
// ground, and the scripts read its place and its spin as numbers; the ball
// beside it lands as well.
TEST_F(ScriptFixture, ABodySpunPastWhatThePhysicsFollowsStaysWhereNumbersAre) {
  Start();
  engine::GameObject* ball = BallOverGround("Spun");
  engine::GameObject* beside = Ball("Beside", {5, 4, 0});
  beside->GetComponent<engine::SphereCollider>()->set_radius(0.5f);
  beside->AddComponent<engine::Rigidbody>();
  for (const char* spin : {"rb.angularVelocity = Vector3.New(0, 3e38, 0)", "rb.angularVelocity = Vector3.New(3e38, 3e38, 0)",
                           "rb:AddTorque(Vector3.New(3e38, 0, 0))",
                           "rb:AddTorque(Vector3.New(0, 0, -3e38), ForceMode.VelocityChange)"}) {
    SCOPED_TRACE(spin);
    ball->transform()->SetPosition({0, 4, 0});
    beside->transform()->SetPosition({5, 4, 0});
    const std::string prefix = "local rb = GameObject.Find('Spun'):GetComponent('Rigidbody') ";
    ASSERT_TRUE(Run(prefix + "rb.velocity = Vector3.New(0, 0, 0) rb.angularVelocity = Vector3.New(0, 0, 0)"));
    ASSERT_TRUE(Run(prefix + spin));
    engine::LogCapture log;
    bool numbers = true;
    for (int i = 0; i < 240 && numbers; ++i) {
      Step(1.0f / 60.0f);
      numbers = engine::Finite(ball->transform()->position());
    }
    const engine::Vector3 at = ball->transform()->position();
    EXPECT_TRUE(numbers) << at.x << " " << at.y << " " << at.z;
    EXPECT_NEAR(at.y, 1.0f, 0.05f) << at.x << " " << at.y << " " << at.z;
    EXPECT_NEAR(beside->transform()->position().y, 1.0f, 0.05f);
    ASSERT_TRUE(Run(prefix + "local w = rb.angularVelocity local p = rb.transform.position "
                             "SPIN = tostring(w.x + w.y + w.z == w.x + w.y + w.z and p.x + p.y + p.z == p.x + p.y + p.z)"));
    EXPECT_EQ(Str("SPIN"), "true");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Rigidbody of 'Spun'"));
  }
}

// A drag that is not a number counts as none: the body falls and lands.
TEST_F(ScriptFixture, ADragThatIsNotANumberCountsAsNone) {
  Start();
  engine::GameObject* ball = BallOverGround("Dragged");
  for (const char* which : {"drag", "angularDrag"}) {
    SCOPED_TRACE(which);
    ball->transform()->SetPosition({0, 4, 0});
    ASSERT_TRUE(Run(std::string("local rb = GameObject.Find('Dragged'):GetComponent('Rigidbody') rb.velocity = "
                                "Vector3.New(0, 0, 0) rb.drag = 0 rb.angularDrag = 0 rb.") + which + " = 0/0"));
    for (int i = 0; i < 180; ++i) Step(1.0f / 60.0f);
    const engine::Vector3 at = ball->transform()->position();
    EXPECT_NEAR(at.y, 1.0f, 0.05f) << at.x << " " << at.y << " " << at.z;
  }
}

// A gravity that is no number is refused: the bodies go on falling under
// the gravity there was.
TEST_F(ScriptFixture, AGravityThatIsNotANumberIsRefused) {
  Start();
  engine::GameObject* ball = BallOverGround("Falling");
  Step(1.0f / 60.0f);
  engine::LogCapture log;
  ASSERT_TRUE(Run("Physics.gravity = Vector3.New(0/0, 0, 0)"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Physics.gravity: the value is not a number"));
  EXPECT_FLOAT_EQ(engine::Physics::gravity().y, -9.81f);
  for (int i = 0; i < 180; ++i) Step(1.0f / 60.0f);
  EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f);
}

// A body a script put where no number is, then back, falls on from there.
TEST_F(ScriptFixture, ABodyPutWhereNoNumberIsAndBackFallsAgain) {
  Start();
  engine::GameObject* ball = BallOverGround("Lost");
  Step(1.0f / 60.0f);
  ASSERT_TRUE(Run("GameObject.Find('Lost').transform.position = Vector3.New(0/0, 4, 0)"));
  for (int i = 0; i < 10; ++i) Step(1.0f / 60.0f);
  ASSERT_TRUE(Run(R"(
    local go = GameObject.Find('Lost')
    go.transform.position = Vector3.New(0, 4, 0)
    go:GetComponent('Rigidbody').velocity = Vector3.New(0, 0, 0)
  )"));
  for (int i = 0; i < 180; ++i) Step(1.0f / 60.0f);
  const engine::Vector3 at = ball->transform()->position();
  EXPECT_NEAR(at.y, 1.0f, 0.05f) << at.x << " " << at.y << " " << at.z;
}

// Crates without bodies that a script puts where no number is take no
// ground from the bodies around them: thirty balls dropped on the ground
// all land on it, whether the crates went there before the first step or
// after it; put back, a crate holds a ball dropped on it again.
TEST_F(ScriptFixture, CratesPutWhereNoNumberIsLeaveEveryBallItsGround) {
  Start();
  for (const bool beforeFirstStep : {true, false}) {
    SCOPED_TRACE(beforeFirstStep ? "moved before the first step" : "moved after it");
    std::vector<engine::GameObject*> made{engine::GameObject::Create("Ground")};
    made[0]->AddComponent<engine::BoxCollider>()->set_size({40, 1, 40});
    std::vector<engine::GameObject*> balls;
    for (int i = 0; i < 30; ++i) {
      engine::GameObject* b = Ball("Ball" + std::to_string(i), {(i % 6) * 3.0f - 8, 4.0f + i * 0.1f, (i / 6) * 3.0f - 8});
      b->GetComponent<engine::SphereCollider>()->set_radius(0.5f);
      b->AddComponent<engine::Rigidbody>();
      balls.push_back(b);
      made.push_back(b);
    }
    for (int i = 0; i < 6; ++i) {
      made.push_back(engine::GameObject::Create("Crate" + std::to_string(i)));
      made.back()->transform()->SetPosition({5.0f + i, 3, 12});
      made.back()->AddComponent<engine::BoxCollider>();
    }
    const std::string lose = "for i = 0, 5 do GameObject.Find('Crate' .. i).transform.position = Vector3.New(0/0, 0, 0) end";
    if (beforeFirstStep) {
      ASSERT_TRUE(Run(lose));
    }
    Step(1.0f / 60.0f);
    if (!beforeFirstStep) {
      ASSERT_TRUE(Run(lose));
    }
    for (int i = 0; i < 240; ++i) Step(1.0f / 60.0f);
    for (engine::GameObject* b : balls) {
      const engine::Vector3 at = b->transform()->position();
      EXPECT_NEAR(at.y, 1.0f, 0.05f) << b->name() << " at " << at.x << " " << at.y << " " << at.z;
    }
    ASSERT_TRUE(Run(R"(
      GameObject.Find('Crate0').transform.position = Vector3.New(12, 3, 12)
      local ball = GameObject.Find('Ball0')
      ball.transform.position = Vector3.New(12, 6, 12)
      ball:GetComponent('Rigidbody').velocity = Vector3.New(0, 0, 0)
    )"));
    for (int i = 0; i < 240; ++i) Step(1.0f / 60.0f);
    EXPECT_NEAR(balls[0]->transform()->position().y, 4.0f, 0.05f);  // on the crate's top
    for (engine::GameObject* go : made) engine::Object::DestroyImmediate(go);
  }
}

// The helper library's touch test casts a real ray from the main camera.
TEST_F(ScriptFixture, UtilTouchObjectByNameCastsFromTheMainCamera) {
  Start();
  Ball("Front", {0, 0, 5});
  Ball("Back", {0, 0, 10});
  Ball("Hidden", {0, 0, 15}, engine::LayerMask::NameToLayer("Ignore Raycast"));
  struct Case {
    const char* name;
    const char* code;
    bool touched;
  };
  const Case before[] = {{"no main camera yet", "return ClientFramework.Util.TouchObjectbyName(400, 300, 'Front')", false}};
  for (const Case& c : before) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(std::string("TOUCHED = (function() ") + c.code + " end)()"));
    EXPECT_EQ(S().GetGlobal("TOUCHED").AsBool(), c.touched);
  }
  MainCamera();
  const Case cases[] = {
      {"the nearest hit", "return ClientFramework.Util.TouchObjectbyName(400, 300, 'Front')", true},
      {"a hit behind another", "return ClientFramework.Util.TouchObjectbyName(400, 300, 'Back')", true},
      {"only the default raycast layers", "return ClientFramework.Util.TouchObjectbyName(400, 300, 'Hidden')", false},
      {"exactly the name", "return ClientFramework.Util.TouchObjectbyName(400, 300, 'front')", false},
      {"another screen point", "return ClientFramework.Util.TouchObjectbyName(10, 10, 'Front')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(std::string("TOUCHED = (function() ") + c.code + " end)()"));
    EXPECT_EQ(S().GetGlobal("TOUCHED").AsBool(), c.touched);
  }
}

}  // namespace

#include "engine/render/render_log.h"

namespace {

// The component switch takes the kind by name: every one on the object and
// its active descendants, none below an inactive child, and a kind that is
// no behaviour or an object that is gone changes nothing.
TEST_F(ScriptFixture, UtilSwitchesTheNamedKindOnTheObjectAndItsActiveDescendants) {
  Start();
  engine::GameObject* root = engine::GameObject::Create("Root", true);
  engine::GameObject* shown = engine::GameObject::Create("Shown", true);
  engine::GameObject* hidden = engine::GameObject::Create("Hidden", true);
  shown->transform()->SetParent(root->transform());
  hidden->transform()->SetParent(root->transform());
  hidden->SetActive(false);
  auto* a = root->AddComponent<engine::Image>();
  auto* b = shown->AddComponent<engine::Image>();
  auto* c = hidden->AddComponent<engine::Image>();
  S().SetGlobal("root", root);
  ASSERT_TRUE(Run(R"(
    ClientFramework.Util.SetAllSubNodeComponentsState(root, false, "Image")
    ClientFramework.Util.SetAllSubNodeComponentsState(root, false, "Transform")
    ClientFramework.Util.SetAllSubNodeComponentsState(nil, true, "Image")
  )"));
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  EXPECT_TRUE(c->enabled());
  ASSERT_TRUE(Run(R"(ClientFramework.Util.SetAllSubNodeComponentsState(root, true, "Image"))"));
  EXPECT_TRUE(a->enabled());
  EXPECT_TRUE(b->enabled());
}

TEST_F(ScriptFixture, ScriptsHandRenderTexturesToCamerasAndDrawOnDemand) {
  Start();
  engine::Camera* cam = MainCamera();
  cam->cullingMask = 1 << 14;
  auto rt = std::make_shared<engine::RenderTexture>(64, 32, 16, engine::RenderTextureFormat::ARGB32, "RT_Preview");
  engine::GameObject::Create("Holder")->AddComponent<engine::Camera>()->set_targetTexture(rt);
  ASSERT_TRUE(Run(R"(
    local holder = GameObject.Find("Holder"):GetComponent("Camera")
    local rt = holder.targetTexture
    SIZE = rt.width .. "x" .. rt.height .. " d" .. rt.depth .. " f" .. rt.format .. " " .. rt.name
    local cam = Camera.main
    cam.targetTexture = rt
    cam.clearFlags = 2
    cam:Render()
    CREATED = tostring(rt:IsCreated())
    cam.targetTexture = nil
    BACK = tostring(cam.targetTexture)
  )"));
  EXPECT_EQ(Str("SIZE"), "64x32 d16 f0 RT_Preview");
  EXPECT_EQ(Str("CREATED"), "true");
  EXPECT_EQ(Str("BACK"), "nil");
  ASSERT_FALSE(engine::RenderLog::draws().empty());
  const engine::CameraDraw& d = engine::RenderLog::draws().back();
  EXPECT_TRUE(d.onDemand);
  EXPECT_EQ(d.targetName, "RT_Preview");
  EXPECT_EQ(d.cullingMask, 1 << 14);
  EXPECT_EQ(d.clearFlags, engine::CameraClearFlags::SolidColor);
}

}  // namespace

#include "engine/animation/animation.h"

namespace {

// The scripts drive a model's clips by name and read the animator's state.
TEST_F(ScriptFixture, ScriptsPlayCrossFadeAndReadAnimations) {
  Start();
  engine::GameObject* go = engine::GameObject::Create("Ani_Bear_Doll");
  auto* anim = go->AddComponent<engine::Animation>();
  anim->playAutomatically = false;
  anim->AddClip("Ani_Bear_Idle_01", 1.0f);
  anim->AddClip("Ani_Bear_Hurt_01", 0.5f);
  auto* animator = go->AddComponent<engine::Animator>();
  animator->AddState("Idle", 1.0f, true);
  animator->AddState("Skill", 2.0f);
  animator->AddTriggerTransition("Idle", "cast", "Skill");
  ASSERT_TRUE(Run(R"(
    local go = GameObject.Find("Ani_Bear_Doll")
    local a = go:GetComponent("Animation")
    a:SetWrapMode("Ani_Bear_Idle_01", 2)
    PLAYED = tostring(a:Play("Ani_Bear_Idle_01")) .. tostring(a:Play("Ani_Bear_Nope_01"))
    local m = go:GetComponent("Animator")
    m:Play("Idle")
    m:SetTrigger("cast")
    ok, err = pcall(a.GetTime, a, "Ani_Bear_Nope_01")
    ok2, err2 = pcall(a.SetWrapMode, a, "Ani_Bear_Idle_01", 3)
  )"));
  EXPECT_EQ(Str("PLAYED"), "truefalse");
  EXPECT_NE(Str("err").find("no clip \"Ani_Bear_Nope_01\""), std::string::npos);
  EXPECT_NE(Str("err2").find("no wrap mode 3"), std::string::npos);
  Step(0.5f);
  ASSERT_TRUE(Run(R"(
    local go = GameObject.Find("Ani_Bear_Doll")
    local a = go:GetComponent("Animation")
    a:CrossFade("Ani_Bear_Hurt_01", 0.2)
    local name, t, len = go:GetComponent("Animator"):GetCurrentAnimatorStateInfo()
    INFO = name .. " " .. t .. " " .. len
  )"));
  EXPECT_EQ(Str("INFO"), "Skill 0.25 2");
  Step(0.1f);
  ASSERT_TRUE(Run(R"(
    local a = GameObject.Find("Ani_Bear_Doll"):GetComponent("Animation")
    FADE = string.format("%s %s %.2f %.2f", tostring(a:IsPlaying("Ani_Bear_Idle_01")), tostring(a:IsPlaying("Ani_Bear_Hurt_01")),
                         a:GetWeight("Ani_Bear_Idle_01"), a:GetTime("Ani_Bear_Hurt_01"))
  )"));
  EXPECT_EQ(Str("FADE"), "true true 0.50 0.10");
  Step(0.1f);
  ASSERT_TRUE(Run(R"(
    local a = GameObject.Find("Ani_Bear_Doll"):GetComponent("Animation")
    DONE = tostring(a:IsPlaying("Ani_Bear_Idle_01")) .. " " .. tostring(a.isPlaying)
    QUEUED = tostring(a:CrossFadeQueued("Ani_Bear_Idle_01", 0, 0, 4))
  )"));
  EXPECT_EQ(Str("DONE"), "false true");
  EXPECT_EQ(Str("QUEUED"), "true");
  Step(0.1f);
  EXPECT_FALSE(anim->IsPlaying("Ani_Bear_Idle_01"));  // waits for the hurt clip to complete
  Step(0.3f);
  EXPECT_TRUE(anim->IsPlaying("Ani_Bear_Idle_01"));
  EXPECT_FALSE(anim->IsPlaying("Ani_Bear_Hurt_01"));
}

}  // namespace

#include "engine/navigation/navigation.h"

namespace {

// A 20 x 20 floor with a wall across x = 0 from z -10 to z 6.
void NavScene() {
  const auto box = [](engine::Vector3 at, engine::Vector3 size, bool walkable) {
    engine::GameObject* go = engine::GameObject::Create("Box");
    go->transform()->SetPosition(at);
    go->AddComponent<engine::BoxCollider>()->set_size(size);
    go->AddComponent<engine::NavMeshSource>()->walkable = walkable;
  };
  box({0, -0.5f, 0}, {20, 1, 20}, true);
  box({0, 1, -2}, {1, 2, 16}, false);
  ASSERT_TRUE(engine::NavMesh::Build());
}

TEST_F(ScriptFixture, ScriptsSampleThePathAndWalkAnAgent) {
  Start();
  NavScene();
  ASSERT_TRUE(Run(R"(
    local ok, x, y, z, d = NavMesh.SamplePosition(-5, 2, -5, 10)
    NEAR = tostring(ok) .. string.format(" %.0f %.0f %.0f %.0f", x, y, z, d)
    FAR = tostring((NavMesh.SamplePosition(60, 0, 60, 10)))
    NAN = tostring((NavMesh.SamplePosition(0 / 0, 0, 0, 10)))
    local pok, status, corners = NavMesh.CalculatePath(-5, 0, -5, 5, 0, -5)
    PATH = tostring(pok) .. " " .. status .. " " .. tostring(#corners >= 9 and #corners % 3 == 0)
    local rok, rx, ry, rz = NavMesh.RandomPoint()
    RANDOM = tostring(rok and math.abs(rx) <= 10 and math.abs(rz) <= 10)
    local go = GameObject.New("Walker")
    AGENT = go:AddComponent("NavMeshAgent")
    AGENT.speed = 5
    AGENT.acceleration = 20
    AGENT.stoppingDistance = 0.5
    WARP = tostring(AGENT:Warp(-5, 0, -5)) .. " " .. tostring(AGENT:Warp(60, 0, 60))
    GO = tostring(AGENT:SetDestination(5, 0, -5)) .. " " .. AGENT.pathStatus
    START = AGENT.remainingDistance
  )"));
  EXPECT_EQ(Str("NEAR"), "true -5 0 -5 2");
  EXPECT_EQ(Str("FAR"), "false");
  EXPECT_EQ(Str("NAN"), "false");
  EXPECT_EQ(Str("PATH"), "true 0 true");
  EXPECT_EQ(Str("RANDOM"), "true");
  EXPECT_EQ(Str("WARP"), "true false");
  EXPECT_EQ(Str("GO"), "true 0");
  EXPECT_GT(Num("START"), 22.0);
  for (int i = 0; i < 200; ++i) Step(0.05f);
  ASSERT_TRUE(Run(R"(
    LEFT = AGENT.remainingDistance
  )"));
  EXPECT_LE(Num("LEFT"), 0.5);
  const engine::Vector3 at = engine::GameObject::Find("Walker")->transform()->position();
  EXPECT_LE(glm::length(at - engine::Vector3(5, 0, -5)), 0.55f);
}

// A script's turn rate below 0 or speed of no number is refused with an
// error and the agent keeps what it had: it walks to its destination and
// ends facing the way it walked, where such a turn rate spun it round (or
// turned it to no number) and such a speed left it standing for good.
TEST_F(ScriptFixture, AnAgentsSteeringNumbersAScriptCannotSteerWithAreRefused) {
  Start();
  NavScene();
  struct Row {
    const char* setting;
    const char* bad;
  };
  const Row rows[] = {{"angularSpeed", "-120"}, {"angularSpeed", "-1 / 0"}, {"speed", "0 / 0"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.setting) + " = " + row.bad);
    ASSERT_TRUE(Run(std::string(R"(
      local agent = GameObject.New("Walker"):AddComponent("NavMeshAgent")
      agent:Warp(-5, 0, -5)
      agent.speed = 5
      agent.acceleration = 20
      agent.stoppingDistance = 0.5
      local before = agent.)") + row.setting + R"(
      OK, ERR = pcall(function() agent.)" + row.setting + " = " + row.bad + R"( end)
      KEPT = agent.)" + row.setting + R"( == before
      agent:SetDestination(-5, 0, 5)
      WALKER = agent
    )"));
    EXPECT_FALSE(S().GetGlobal("OK").AsBool());
    EXPECT_NE(Str("ERR").find(std::string("NavMeshAgent.") + row.setting + ": takes a number of 0 or more"),
              std::string::npos)
        << Str("ERR");
    EXPECT_TRUE(S().GetGlobal("KEPT").AsBool());
    for (int i = 0; i < 100; ++i) Step(0.05f);
    engine::GameObject* walker = engine::GameObject::Find("Walker");
    const engine::Vector3 at = walker->transform()->position();
    EXPECT_LE(glm::length(at - engine::Vector3(-5, 0, 5)), 0.55f) << at.x << " " << at.y << " " << at.z;
    const float yaw = std::remainder(walker->transform()->eulerAngles().y, 360.0f);
    EXPECT_NEAR(yaw, 0.0f, 1.0f);  // facing +z, the way it walked
    engine::Object::DestroyImmediate(walker);
  }
}

// A nearest point asked for without a limit, with a huge one or from a
// point far off finds the mesh's nearest point at once (the whole mesh is
// searched, never every cell of a box a million units wide), and a point
// far off within a short distance finds none; an agent sent or warped there
// stays where it is.
TEST_F(ScriptFixture, ASampleWithoutLimitOrFromFarOffFindsTheNearestPointAtOnce) {
  Start();
  NavScene();
  {
    const test_support::Watchdog watchdog(std::chrono::seconds(10));
    ASSERT_TRUE(Run(R"(
      local rows = {
        {-5, 2, -5, math.huge}, {-5, 2, -5, 1e30}, {-5, 2, -5, 3.4e38},
        {60, 0, 60, math.huge}, {1e30, 0, 0, math.huge}, {1e30, 0, 0, 5}, {-1e30, 1e30, -1e30, 1e6},
      }
      for i, r in ipairs(rows) do
        local ok, x, y, z, d = NavMesh.SamplePosition(r[1], r[2], r[3], r[4])
        _G["SAMPLE" .. i] = ok and string.format("%.0f %.0f %.0f", x, y, z) or "none"
        if i == 1 then FIRST_DISTANCE = d end
        if i == 5 then FAR_DISTANCE = d end
      end
      local agent = GameObject.New("Walker"):AddComponent("NavMeshAgent")
      agent:Warp(-5, 0, -5)
      AGENT = tostring(agent:SetDestination(1e30, 0, 0)) .. " " .. tostring(agent:Warp(0, -1e30, 0)) .. " " ..
              tostring(agent.hasPath)
    )"));
  }
  const auto sample = [this](int i) { return Str("SAMPLE" + std::to_string(i)); };
  EXPECT_EQ(sample(1), "-5 0 -5");
  EXPECT_NEAR(Num("FIRST_DISTANCE"), 2.0, 0.1);
  EXPECT_EQ(sample(2), "-5 0 -5");
  EXPECT_EQ(sample(3), "-5 0 -5");
  EXPECT_EQ(sample(4), "9 0 9");  // the floor's far corner, its edge kept off by the agents' radius
  EXPECT_NE(sample(5), "none");
  EXPECT_NEAR(Num("FAR_DISTANCE"), 1e30, 1e24);
  EXPECT_EQ(sample(6), "none");
  EXPECT_EQ(sample(7), "none");
  EXPECT_EQ(Str("AGENT"), "false false false");
  const engine::Vector3 at = engine::GameObject::Find("Walker")->transform()->position();
  EXPECT_NEAR(at.x, -5.0f, 1e-3f);
  EXPECT_NEAR(at.z, -5.0f, 1e-3f);
}

}  // namespace

#include "engine/audio/audio.h"

namespace {

// Scripts read what a source plays (the audio manager plays it).
TEST_F(ScriptFixture, ScriptsReadWhatAnAudioSourcePlays) {
  Start();
  engine::GameObject* go = engine::GameObject::Create("Voice");
  auto* src = go->AddComponent<engine::AudioSource>();
  src->playOnAwake = false;
  ASSERT_TRUE(Run(R"(
    local s = GameObject.Find("Voice"):GetComponent("AudioSource")
    BEFORE = tostring(s.isPlaying) .. " '" .. s.clipName .. "'"
  )"));
  EXPECT_EQ(Str("BEFORE"), "false ''");
  src->clip = std::make_shared<engine::AudioClip>("se_slash", 2.0f);
  src->loop = true;
  src->pitch = 0.5f;
  src->Play();
  Step(0.25f);
  ASSERT_TRUE(Run(R"(
    local s = GameObject.Find("Voice"):GetComponent("AudioSource")
    NOW = tostring(s.isPlaying) .. " " .. s.clipName .. " " .. s.time .. " " .. s.pitch .. " " .. tostring(s.loop)
    ok, err = pcall(function() s.pitch = 2 end)
  )"));
  EXPECT_EQ(Str("NOW"), "true se_slash 0.125 0.5 true");  // played at half speed
  EXPECT_FLOAT_EQ(src->pitch, 0.5f);  // read-only for scripts
}

}  // namespace

namespace {

// Scripts read and write a transform's world position and rotation and its
// local scale as whole values, with the bridge's own vector classes.
TEST_F(ScriptFixture, ScriptsReadAndWriteATransformsPositionRotationAndScale) {
  Start();
  engine::GameObject* parent = engine::GameObject::Create("Holder");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetRotation(engine::Euler(0, 90, 0));
  engine::GameObject* child = engine::GameObject::Create("Mover");
  child->transform()->SetParent(parent->transform(), false);
  child->transform()->SetLocalPosition({0, 0, 2});  // 2 ahead of a parent turned to +x
  ASSERT_TRUE(Run(R"(
    local t = GameObject.Find("Mover").transform
    local p = t.position
    PX, PY, PZ = p.x, p.y, p.z
    local r = t.rotation
    YAW = r.eulerAngles.y
    -- A copy: changing it moves nothing until it is written back.
    p.y = 5
    UNMOVED = t.position.y
    t.position = Vector3.New(1, 2, 3)
    t.rotation = Quaternion.Euler(0, 45, 0)
    t.localScale = Vector3.New(2, 2, 2)
    local s = t.localScale
    SCALE = s.x + s.y + s.z
    ok, err = pcall(function() t.position = 7 end)
  )"));
  EXPECT_NEAR(Num("PX"), 12.0, 1e-4);
  EXPECT_NEAR(Num("PY"), 0.0, 1e-4);
  EXPECT_NEAR(Num("PZ"), 0.0, 1e-4);
  EXPECT_NEAR(S().GetGlobal("YAW").AsNumber(), 90.0, 1e-3);
  EXPECT_NEAR(S().GetGlobal("UNMOVED").AsNumber(), 0.0, 1e-6);
  engine::Transform* t = child->transform();
  EXPECT_LE(glm::length(t->position() - engine::Vector3(1, 2, 3)), 1e-4f);
  EXPECT_GT(std::abs(glm::dot(t->rotation(), engine::Euler(0, 45, 0))), 1.0f - 1e-5f);
  EXPECT_LE(glm::length(t->localScale() - engine::Vector3(2, 2, 2)), 1e-6f);
  EXPECT_EQ(S().GetGlobal("SCALE").AsNumber(), 6.0);
  EXPECT_FALSE(S().GetGlobal("ok").AsBool());  // a number is no position
  EXPECT_LE(glm::length(t->position() - engine::Vector3(1, 2, 3)), 1e-4f);
}

// A number past what a bound function's argument can hold reaches it held
// to the type's two ends, as a number, a text or a boxed integer: a whole
// number past an int never keeps its low 32 bits (a limit of 2^32 + 5 is
// no limit of 5, a child index of 2^32 is no first child).
TEST_F(ScriptFixture, ANumberPastAnArgumentsTypeReachesItHeldToTheTypesEnds) {
  Start();
  engine::GameObject* holder = engine::GameObject::Create("Holder");
  engine::GameObject::Create("Child")->transform()->SetParent(holder->transform(), false);
  engine::GameObject::Create("Form", true)->AddComponent<engine::InputField>();
  ASSERT_TRUE(Run(R"(
    go = GameObject.Find("Holder")
    field = GameObject.Find("Form"):GetComponent("InputField")
    function Shown(v)
      if type(v) ~= "number" then return type(v) end
      if v ~= v then return "nan" end
      return string.format("%.17g", v)
    end
  )"));
  struct Row {
    const char* code;   // runs in a function; what it returns is shown
    const char* shown;  // the number as "%.17g", "nan", or the type of anything else
  };
  for (const Row& r : {
           Row{"go.layer = 4294967301 return go.layer", "2147483647"},
           Row{"go.layer = -2147483649 return go.layer", "-2147483648"},
           Row{"go.layer = 1e300 return go.layer", "2147483647"},
           Row{"go.layer = -1/0 return go.layer", "-2147483648"},
           Row{"go.layer = 0/0 return go.layer", "0"},
           Row{"go.layer = -7.9 return go.layer", "-7"},
           Row{"go.layer = '4294967301' return go.layer", "2147483647"},
           Row{"go.layer = int64.new('-4294967297') return go.layer", "-2147483648"},
           Row{"go.layer = uint64.new('18446744073709551615') return go.layer", "2147483647"},
           Row{"field.characterLimit = 4294967301 return field.characterLimit", "2147483647"},
           Row{"field.characterLimit = -2147483649 return field.characterLimit", "0"},
           Row{"return go.transform:GetChild(4294967296)", "nil"},
           Row{"return go.transform:GetChild(0)", "userdata"},
       }) {
    SCOPED_TRACE(r.code);
    ASSERT_TRUE(Run(std::string("got = Shown((function() ") + r.code + " end)())"));
    EXPECT_EQ(Str("got"), r.shown);
  }
}

// An input field's line type is one of its three: a script's number that
// names none (a typo, a number past an int) is that script's error, and the
// field keeps the line type it had, so it does not turn into a field that
// takes line breaks.
TEST_F(ScriptFixture, AnInputFieldsLineTypeTakesOnlyItsThreeKinds) {
  Start();
  auto* form = engine::GameObject::Create("Form", true)->AddComponent<engine::InputField>();
  ASSERT_TRUE(Run(R"(field = GameObject.Find("Form"):GetComponent("InputField"))"));
  struct Row {
    const char* value;
    bool taken;
    int kept;  // the line type read back afterwards
  };
  for (const Row& r : {Row{"2", true, 2}, Row{"3", false, 2}, Row{"0", true, 0}, Row{"-1", false, 0},
                       Row{"1", true, 1}, Row{"4294967298", false, 1}, Row{"'7'", false, 1}}) {
    SCOPED_TRACE(r.value);
    ASSERT_TRUE(Run(std::string("OK, ERR = pcall(function() field.lineType = ") + r.value +
                    " end) KEPT = field.lineType"));
    EXPECT_EQ(S().GetGlobal("OK").AsBool(), r.taken);
    if (!r.taken) { EXPECT_NE(Str("ERR").find("InputField.lineType: no line type"), std::string::npos) << Str("ERR"); }
    EXPECT_EQ(static_cast<int>(S().GetGlobal("KEPT").AsNumber()), r.kept);
    EXPECT_EQ(static_cast<int>(form->lineType), r.kept);
  }
}

// The same position and rotation as plain numbers: GetPosition gives the
// world position's x, y, z and GetEulerAngles the world rotation's angles,
// as position and rotation.eulerAngles give them.
TEST_F(ScriptFixture, ScriptsReadATransformsPositionAndAnglesAsNumbers) {
  Start();
  engine::GameObject* parent = engine::GameObject::Create("Holder");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetRotation(engine::Euler(0, 90, 0));
  engine::GameObject* child = engine::GameObject::Create("Mover");
  child->transform()->SetParent(parent->transform(), false);
  child->transform()->SetLocalPosition({0, 1, 2});
  child->transform()->SetLocalRotation(engine::Euler(20, 0, 0));
  ASSERT_TRUE(Run(R"(
    local t = GameObject.Find("Mover").transform
    PX, PY, PZ = t:GetPosition()
    AX, AY, AZ = t:GetEulerAngles()
    local p, e = t.position, t.rotation.eulerAngles
    SAME = PX == p.x and PY == p.y and PZ == p.z and AX == e.x and AY == e.y and AZ == e.z
  )"));
  EXPECT_NEAR(Num("PX"), 12.0, 1e-4);
  EXPECT_NEAR(Num("PY"), 1.0, 1e-4);
  EXPECT_NEAR(Num("PZ"), 0.0, 1e-4);
  EXPECT_NEAR(Num("AX"), 20.0, 1e-3);
  EXPECT_NEAR(Num("AY"), 90.0, 1e-3);
  EXPECT_TRUE(S().GetGlobal("SAME").AsBool());
}

// An engine object keeps its script box while it lives, whether or not a
// script holds it: the box a script got once comes back after collections
// (what the script stored on it is still there), and a destroyed object
// reads as absent through the box a script kept.
TEST_F(ScriptFixture, AnEngineObjectKeepsItsBoxWhileItLives) {
  Start();
  engine::GameObject* go = engine::GameObject::Create("Kept");
  ASSERT_TRUE(Run(R"(
    local seen = setmetatable({}, { __mode = "k" })
    seen[GameObject.Find("Kept").transform] = "marked"
    collectgarbage("collect")
    collectgarbage("collect")
    MARK = seen[GameObject.Find("Kept").transform]
    HELD = GameObject.Find("Kept")
  )"));
  EXPECT_EQ(S().GetGlobal("MARK").AsString(), "marked");
  engine::Object::DestroyImmediate(go);
  ASSERT_TRUE(Run("GONE = IsNull(HELD); LOOKED = GameObject.Find('Kept') == nil"));
  EXPECT_TRUE(S().GetGlobal("GONE").AsBool());
  EXPECT_TRUE(S().GetGlobal("LOOKED").AsBool());
}

}  // namespace
