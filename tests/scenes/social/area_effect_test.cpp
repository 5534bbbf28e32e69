// Timed area effects in the town: the own character's trigger body meets a
// real trigger zone carrying an AreaEffectConfigObj; each entry starts
// after its own start delay and stops after its own stop delay, a later
// enter or leave replaces an entry's pending call, and the holder clears
// the stop parameter once the effect's animator rests in "Default".
#include "scenes/social/area_effect_config.h"
#include "camera/head_look_camera_config.h"
#include "engine/objects/template.h"
#include "scenes/social/town_fixture.h"

namespace town_test {
namespace {

using engine::AnimatorConditionMode;
using scenes::AreaEffectConfig;
using scenes::AreaEffectConfigObj;

class AreaEffectTest : public TownFixture {
 protected:
  void SetUp() override {
    TownFixture::SetUp();
    if (HasFatalFailure()) return;
    Town();
    Own(7, {0, 0, 0});
    Settle(3);
    zone_ = engine::GameObject::Create("Zone");
    zone_->transform()->SetPosition(kAway);
    auto* box = zone_->AddComponent<engine::BoxCollider>();
    box->set_size({3, 3, 3});
    box->set_isTrigger(true);
  }
  // An effect: Default -> Playing while Start; Playing -> Stopping while
  // Stop; Stopping (0.5 s) -> Default. With `rests` false the stopping
  // state never ends.
  static engine::Animator* Effect(const std::string& name, bool rests = true) {
    auto* a = engine::GameObject::Create(name)->AddComponent<engine::Animator>();
    a->AddState("Default", 1.0f, true);
    a->AddState("Playing", 1.0f, true);
    a->AddState("Stopping", 0.5f, !rests);
    a->defaultState = "Default";
    a->AddTransition({"Default", "Playing", {{AnimatorConditionMode::If, "Start"}}});
    a->AddTransition({"Playing", "Stopping", {{AnimatorConditionMode::If, "Stop"}}});
    if (rests) a->AddTransition({"Stopping", "Default", {}, 1.0f});
    a->SetEnabled(false);
    a->SetEnabled(true);
    return a;
  }
  std::shared_ptr<AreaEffectConfig> Entry(engine::Animator* a, float start, float stop) {
    auto e = std::make_shared<AreaEffectConfig>();
    e->m_EffectAnimator = a;
    e->m_StartDelayTime = start;
    e->m_StopDelayTime = stop;
    return e;
  }
  AreaEffectConfigObj* Holder(std::vector<std::shared_ptr<AreaEffectConfig>> entries) {
    auto* h = zone_->AddComponent<AreaEffectConfigObj>();
    h->m_Configs = std::move(entries);
    return h;
  }
  void Enter() { zone_->transform()->SetPosition({0, 1, 0}); }
  void Leave() { zone_->transform()->SetPosition(kAway); }
  // Frames until `seconds` have passed since the clock was started.
  void Until(float seconds) {
    while (clock_ + 1e-4f < seconds) {
      Frames(1);
      clock_ += kDt;
    }
  }

  static constexpr Vector3 kAway{30, 1, 30};
  engine::GameObject* zone_ = nullptr;
  float clock_ = 0.0f;
};

// One check of the timeline: at that time, after that move, the effects' parameters.
enum class Do { Nothing, Enter, Leave };
struct At {
  float time;
  Do move;  // made at that time, before the frame that reports it
  const char* starts;  // "1" for each effect whose Start is true, "0" otherwise
  const char* stops;
};

std::string Flags(const std::vector<engine::Animator*>& fx, const char* param) {
  std::string s;
  for (engine::Animator* a : fx) s += a->GetBool(param) ? '1' : '0';
  return s;
}

TEST_F(AreaEffectTest, EntriesStartAndStopAfterTheirOwnDelaysAndALeaveCancelsAPendingStart) {
  std::vector<engine::Animator*> fx = {Effect("Fx_0"), Effect("Fx_1"), Effect("Fx_2")};
  Holder({Entry(fx[0], 0.0f, 0.0f), Entry(fx[1], 0.5f, 0.0f), Entry(fx[2], 1.0f, 0.5f)});
  const At timeline[] = {
      {0.0f, Do::Enter, "000", "000"},
      {0.1f, Do::Nothing, "100", "000"},   // no start delay: at once
      {0.4f, Do::Nothing, "100", "000"},
      {0.7f, Do::Nothing, "110", "000"},   // half a second
      {0.9f, Do::Leave, "110", "000"},
      {1.0f, Do::Nothing, "000", "110"},   // stopped at once; the third had not started
      {1.3f, Do::Nothing, "000", "110"},   // its start (due at 1.0) was cancelled by leaving
      {1.6f, Do::Nothing, "000", "000"},   // the first two rest in Default again: stops cleared
      {2.0f, Do::Nothing, "000", "000"},   // the third's stop came at 1.4 on a resting effect and was cleared
  };
  for (const At& at : timeline) {
    Until(at.time);
    if (at.move == Do::Enter) Enter();
    if (at.move == Do::Leave) Leave();
    EXPECT_EQ(Flags(fx, "Start"), at.starts) << "at " << at.time << " s";
    EXPECT_EQ(Flags(fx, "Stop"), at.stops) << "at " << at.time << " s";
  }
  EXPECT_EQ(fx[2]->currentStateName(), "Default") << "the third effect never played";
}

TEST_F(AreaEffectTest, ComingBackBeforeTheStopDelayKeepsTheEffectOn) {
  engine::Animator* fx = Effect("Fx");
  Holder({Entry(fx, 0.0f, 1.0f)});
  Enter();
  Until(0.3f);
  EXPECT_EQ(fx->currentStateName(), "Playing");
  Leave();
  Until(0.8f);
  Enter();  // the stop due at 1.3 is replaced by a start
  Until(2.0f);
  EXPECT_TRUE(fx->GetBool("Start"));
  EXPECT_FALSE(fx->GetBool("Stop"));
  EXPECT_EQ(fx->currentStateName(), "Playing");
  EXPECT_EQ(town_->ActiveAreaEffectCount(), 1u);
}

TEST_F(AreaEffectTest, ReEnteringWhileTheEffectStopsStartsItAgainOnceItRests) {
  engine::Animator* fx = Effect("Fx");
  Holder({Entry(fx, 0.2f, 0.0f)});
  Enter();
  Until(0.4f);
  ASSERT_EQ(fx->currentStateName(), "Playing");
  Leave();
  Until(0.5f);
  EXPECT_EQ(fx->currentStateName(), "Stopping");
  Enter();
  Until(0.8f);  // past the start delay, still stopping: both parameters true
  EXPECT_TRUE(fx->GetBool("Start"));
  EXPECT_TRUE(fx->GetBool("Stop"));
  EXPECT_EQ(fx->currentStateName(), "Stopping");
  Until(1.3f);  // rested in Default: the stop is cleared and the effect plays again
  EXPECT_FALSE(fx->GetBool("Stop"));
  EXPECT_EQ(fx->currentStateName(), "Playing");
}

TEST_F(AreaEffectTest, TheStopResetAndTheEntriesWithoutPartsOfTheirOwn) {
  engine::Animator* never = Effect("Fx_Never", false);
  engine::Animator* noStart = Effect("Fx_NoStart");
  engine::Animator* noStop = Effect("Fx_NoStop");
  auto e0 = Entry(never, 0.0f, 0.0f);
  auto e1 = Entry(noStart, 0.0f, 0.0f);
  e1->m_StartParam.clear();
  auto e2 = Entry(noStop, 0.0f, 0.0f);
  e2->m_StopParam.clear();
  auto e3 = Entry(nullptr, 0.0f, 0.0f);  // no animator: ignored
  Holder({e0, nullptr, e1, e2, e3});
  Enter();
  Until(0.3f);
  EXPECT_EQ(never->currentStateName(), "Playing");
  EXPECT_FALSE(noStart->GetBool("Start")) << "no start parameter: starting does nothing";
  EXPECT_TRUE(noStop->GetBool("Start"));
  Leave();
  Until(1.5f);
  EXPECT_TRUE(never->GetBool("Stop")) << "never back in Default: the stop stays";
  EXPECT_EQ(never->currentStateName(), "Stopping");
  EXPECT_FALSE(noStop->GetBool("Start")) << "no stop parameter: stopping only clears the start";
  EXPECT_FALSE(noStop->GetBool("Stop"));
  EXPECT_FALSE(noStart->GetBool("Stop")) << "set by stopping, cleared as the effect rests";
  EXPECT_EQ(town_->ActiveAreaEffectCount(), 0u);
}

// A zone that carries a head-look camera config of the point or the player
// kind is no area: walking into and out of it starts and stops none of its
// effects. One of the area kind runs them.
TEST_F(AreaEffectTest, AZoneWithAHeadLookCameraOfAnotherKindStartsAndStopsNoEffect) {
  using camera::HeadLookCameraType;
  struct Row {
    HeadLookCameraType type;
    bool runsEffects;
  };
  const Row rows[] = {
      {HeadLookCameraType::Point, false},
      {HeadLookCameraType::Player, false},
      {HeadLookCameraType::Area, true},
  };
  auto* cam = zone_->AddComponent<camera::HeadLookCameraConfigObj>();
  AreaEffectConfigObj* holder = Holder({});
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.type));
    cam->m_Config->m_HeadLookCameraType = row.type;
    engine::Animator* fx = Effect("Fx_" + std::to_string(n++));
    holder->m_Configs = {Entry(fx, 0.0f, 0.0f)};
    Enter();
    Until(clock_ + 0.3f);
    EXPECT_EQ(fx->GetBool("Start"), row.runsEffects);
    EXPECT_EQ(town_->ActiveAreaEffectCount(), row.runsEffects ? 1u : 0u);
    EXPECT_EQ(town_->AreaCameraConfigs().size(), row.runsEffects ? 1u : 0u);
    Leave();
    Until(clock_ + 0.3f);
    EXPECT_FALSE(fx->GetBool("Start"));
    EXPECT_EQ(fx->GetBool("Stop"), row.runsEffects);
    EXPECT_EQ(town_->ActiveAreaEffectCount(), 0u);
    EXPECT_TRUE(town_->AreaCameraConfigs().empty());
  }
}

TEST_F(AreaEffectTest, AnEmptyHolderChangesNothing) {
  Holder({});
  Enter();
  Until(0.5f);
  EXPECT_EQ(town_->ActiveAreaEffectCount(), 0u);
  Leave();
  Until(1.0f);
  EXPECT_EQ(town_->ActiveAreaEffectCount(), 0u);
}

}  // namespace
}  // namespace town_test

namespace town_test {
namespace {

// The holder as scene data carries it: entries with their settings and the
// effects' animators by path below the holder, named after the holder.
TEST_F(AreaEffectTest, AHolderFromSceneDataNamesItsEntriesAndFindsTheirAnimators) {
  auto tpl = engine::Template::Parse(R"({"name": "Fountain", "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]},
      {"type": "AreaEffectConfigObj", "m_Configs": [
        {"m_EffectAnimator": "Fx/Water", "m_StartDelayTime": 0.5, "m_StopDelayTime": 1, "m_StopParam": "End"},
        null,
        {"m_EffectAnimator": "Fx/Missing", "m_StartParam": ""},
        {"m_StartDelayTime": 2}]}],
      "children": [{"name": "Fx", "children": [{"name": "Water", "components": [{"type": "Animator"}]}]}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* fountain = engine::Object::Instantiate(*tpl);
  auto* holder = fountain->GetComponent<AreaEffectConfigObj>();
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->m_Configs.size(), 4u);
  const auto& e = holder->m_Configs;
  EXPECT_EQ(e[0]->m_Name, "Fountain(Clone)_0");
  EXPECT_EQ(e[1], nullptr);
  EXPECT_EQ(e[3]->m_Name, "Fountain(Clone)_3");
  engine::Animator* water = fountain->transform()->Find("Fx/Water")->gameObject()->GetComponent<engine::Animator>();
  EXPECT_EQ(e[0]->m_EffectAnimator.get(), water);
  EXPECT_FLOAT_EQ(e[0]->m_StartDelayTime, 0.5f);
  EXPECT_FLOAT_EQ(e[0]->m_StopDelayTime, 1.0f);
  EXPECT_EQ(e[0]->m_StartParam, "Start");
  EXPECT_EQ(e[0]->m_StopParam, "End");
  EXPECT_EQ(e[2]->m_EffectAnimator.get(), nullptr);
  EXPECT_EQ(e[2]->m_StartParam, "");
  EXPECT_EQ(e[3]->m_EffectAnimator.get(), nullptr);
  EXPECT_FLOAT_EQ(e[3]->m_StartDelayTime, 2.0f);
  bool warned = false;
  for (const auto& l : log_.lines())
    warned = warned || l.text.find("entry 2 has no effect animator at its path") != std::string::npos;
  EXPECT_TRUE(warned) << "a path that finds nothing is named in a warning";
  // The scene's entries start when the own character walks in.
  fountain->transform()->SetPosition({0, 1, 0});
  Until(0.7f);
  EXPECT_TRUE(e[0]->m_EffectAnimator->GetBool("Start"));
  EXPECT_EQ(town_->ActiveAreaEffectCount(), 3u);
}

// A delay far past any visit (one past a float's range reads as an
// infinity) makes a call that never comes. Each walk in and out of the zone
// left one more such timer on the scene's list, for as long as the scene
// lived; an entry keeps one pending call, and only its timer.
TEST_F(AreaEffectTest, DelaysThatNeverEndLeaveOneTimerPerEntryHoweverOftenTheZoneIsVisited) {
  struct Case {
    const char* delays;  // the entry's two delays in the scene data
  } cases[] = {
      {R"("m_StartDelayTime": 1e39, "m_StopDelayTime": 1e39)"},
      {R"("m_StartDelayTime": 1e30, "m_StopDelayTime": 3e38)"},
      {R"("m_StartDelayTime": 1e39, "m_StopDelayTime": 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delays);
    auto tpl = engine::Template::Parse(std::string(R"({"name": "Far", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]},
        {"type": "AreaEffectConfigObj", "m_Configs": [{"m_EffectAnimator": "Fx", )") + c.delays + R"(}]}],
        "children": [{"name": "Fx", "components": [{"type": "Animator"}]}]})");
    ASSERT_TRUE(tpl);
    engine::GameObject* area = engine::Object::Instantiate(*tpl);
    area->transform()->SetPosition(kAway);
    Until(clock_ + 0.1f);
    const std::size_t before = town_->Timers().Count();
    engine::Animator* fx = area->transform()->Find("Fx")->gameObject()->GetComponent<engine::Animator>();
    for (int visit = 0; visit < 10; ++visit) {
      area->transform()->SetPosition({0, 1, 0});
      Until(clock_ + 0.1f);
      area->transform()->SetPosition(kAway);
      Until(clock_ + 0.1f);
    }
    EXPECT_LE(town_->Timers().Count(), before + 1);
    EXPECT_FALSE(fx->GetBool("Start")) << "the start never comes";
    engine::Object::DestroyImmediate(area);
    Until(clock_ + 0.1f);
  }
}

// A holder kept inactive as the model of further zones (its entries' paths
// not looked up yet, as it never woke) is copied with those paths: each copy
// finds the animators below itself once it wakes.
TEST_F(AreaEffectTest, ACopyOfAHolderThatNeverWokeFindsItsOwnAnimators) {
  auto tpl = engine::Template::Parse(R"({"name": "FountainModel", "active": false, "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]},
      {"type": "AreaEffectConfigObj", "m_Configs": [{"m_EffectAnimator": "Fx/Water"}]}],
      "children": [{"name": "Fx", "children": [{"name": "Water", "components": [{"type": "Animator"}]}]}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* model = engine::Object::Instantiate(*tpl);
  ASSERT_FALSE(model->activeSelf());
  engine::GameObject* copy = engine::Object::Instantiate(model);
  ASSERT_NE(copy, nullptr);
  copy->SetActive(true);
  auto* holder = copy->GetComponent<AreaEffectConfigObj>();
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->m_Configs.size(), 1u);
  ASSERT_NE(holder->m_Configs[0], nullptr);
  engine::Animator* water = copy->transform()->Find("Fx/Water")->gameObject()->GetComponent<engine::Animator>();
  EXPECT_EQ(holder->m_Configs[0]->m_EffectAnimator.get(), water);
  // The model itself, woken later, still finds its own.
  model->SetActive(true);
  auto* own = model->GetComponent<AreaEffectConfigObj>();
  EXPECT_EQ(own->m_Configs[0]->m_EffectAnimator.get(),
            model->transform()->Find("Fx/Water")->gameObject()->GetComponent<engine::Animator>());
  // The copy's effect starts when the own character walks in.
  copy->transform()->SetPosition({0, 1, 0});
  Until(0.3f);
  EXPECT_TRUE(water->GetBool("Start"));
}

}  // namespace
}  // namespace town_test
