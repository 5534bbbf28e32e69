// Delayed callbacks, the actor facade, and the script
// facade's time points and small forwards.
#include "core/game_manager.h"
#include "core/timers/script_timer.h"
#include "engine/ui/ui.h"
#include "script/actor.h"
#include "script/delay_time_remove.h"
#include "script/lua_helper.h"
#include "script/upper_layers.h"
#include "script_fixture.h"
#include "util/wordfilter/bad_word_filter_manager.h"

namespace script_test {
namespace {

using engine::GameObject;
using script::DelayTimeRemove;

TEST_F(ScriptFixture, DelayedCallbacksByIdAndPlain) {
  GameObject* go = GameObject::Create("Fx");
  auto* d = go->AddComponent<DelayTimeRemove>();
  std::vector<std::string> ran;
  d->SetDelayCallBackById(0.5f, [&] { ran.push_back("id1-first"); }, 1);
  d->SetDelayCallBackById(0.25f, [&] { ran.push_back("id2"); }, 2);
  Step(0.125f);
  d->SetDelayCallBackById(0.5f, [&] { ran.push_back("id1-second"); }, 1);  // replaces, counted from now
  d->SetDelayCallBack(0.25f, [&] { ran.push_back("plain-a"); });
  d->SetDelayCallBack(0.25f, [&] { ran.push_back("plain-b"); });  // both plain callbacks run
  ASSERT_TRUE(d->Func);
  for (int i = 0; i < 8; ++i) Step(0.125f);
  EXPECT_EQ(ran, (std::vector<std::string>{"id2", "plain-a", "plain-b", "id1-second"}));
  // An id whose callback has run schedules normally again.
  d->SetDelayCallBackById(0.0f, [&] { ran.push_back("id1-again"); }, 1);
  Step(0.016f);
  EXPECT_EQ(ran.back(), "id1-again");
  // Time scale 0: nothing comes closer, a zero delay still runs.
  engine::Time::SetTimeScale(0.0f);
  d->SetDelayCallBack(0.1f, [&] { ran.push_back("frozen"); });
  d->SetDelayCallBack(0.0f, [&] { ran.push_back("zero"); });
  for (int i = 0; i < 5; ++i) Step(0.1f);
  EXPECT_EQ(ran.back(), "zero");
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(ScriptFixture, DelayedCallbacksFromScripts) {
  Start();
  GameObject* go = GameObject::Create("Fx");
  go->AddComponent<DelayTimeRemove>();
  S().SetGlobal("FX", go);
  ASSERT_TRUE(Run("local d = FX:GetComponent('DelayTimeRemove')\n"
                  "d:SetDelayCallBackById(0.1, function() HITS = (HITS or 0) + 1 end, 7.9)\n"
                  "d:SetDelayCallBackById(0.1, function() HITS = (HITS or 0) + 10 end, 7)\n"
                  "d:SetDelayCallBack(0.1, function() PLAIN = (PLAIN or 0) + 1 end)\n"
                  "d:SetDelayCallBack(0.1, function() PLAIN = (PLAIN or 0) + 100 end)\n"
                  "SAME = d.Func ~= nil"));
  Step(0.2f);
  Step(0.016f);
  EXPECT_EQ(Num("HITS"), 10);  // 7.9 is cut to 7: the second replaced the first
  EXPECT_EQ(Num("PLAIN"), 101);  // each plain callback runs
  EXPECT_TRUE(S().GetGlobal("SAME").AsBool());
}

// A callback scheduled under an id gives its script function up once it has
// run: the component keeps naming the timer under its id, but what the
// function holds can be collected. Only the latest scheduling stays held,
// as the component's Func.
TEST_F(ScriptFixture, DelayedCallbacksByIdLetTheirFunctionsGoOnceTheyHaveRun) {
  Start();
  GameObject* go = GameObject::Create("Fx");
  auto* d = go->AddComponent<DelayTimeRemove>();
  S().SetGlobal("FX", go);
  ASSERT_TRUE(Run("local d = FX:GetComponent('DelayTimeRemove')\n"
                  "HELD = setmetatable({}, { __mode = 'k' })\n"
                  "RAN = 0\n"
                  "for id = 1, 50 do\n"
                  "  local kept = {}\n"
                  "  HELD[kept] = id\n"
                  "  d:SetDelayCallBackById(0.1 * (id % 3), function() RAN = RAN + 1; kept.ran = true end, id)\n"
                  "end\n"
                  "function Left()\n"
                  "  collectgarbage('collect'); collectgarbage('collect')\n"
                  "  local n = 0; for _ in pairs(HELD) do n = n + 1 end; return n\n"
                  "end"));
  for (int i = 0; i < 5; ++i) Step(0.1f);
  EXPECT_EQ(Num("RAN"), 50);
  EXPECT_EQ(d->pendingCount(), 0u);
  ASSERT_TRUE(Run("LEFT = Left()"));
  EXPECT_EQ(Num("LEFT"), 1);  // the latest, which Func names
  // An id scheduled again after its run still runs its new callback.
  ASSERT_TRUE(Run("FX:GetComponent('DelayTimeRemove'):SetDelayCallBackById(0, function() AGAIN = true end, 7)"));
  Step(0.016f);
  EXPECT_TRUE(S().GetGlobal("AGAIN").AsBool());
}

TEST_F(ScriptFixture, ActorFacadeAsScriptsSeeIt) {
  Start();
  ASSERT_TRUE(Run("local a = LuaActor.New(nil); NOACTOR = a.actor == nil\n"
                  "ACTOR_SET_ERR = not pcall(function() a.actor = 1 end)\n"
                  "ACTOR_NEW_ERR = not pcall(LuaActor.New, nil, nil)\n"
                  "NO_ME = ClientFramework.LuaHelper.GetMe() == nil"));
  EXPECT_TRUE(S().GetGlobal("NOACTOR").AsBool());
  EXPECT_TRUE(S().GetGlobal("ACTOR_SET_ERR").AsBool());
  EXPECT_TRUE(S().GetGlobal("ACTOR_NEW_ERR").AsBool());
  // Without a state layer the player's facade reads nil.
  EXPECT_TRUE(S().GetGlobal("NO_ME").AsBool());
  script::Actor actor(3, "hero");
  EXPECT_EQ(actor.GetLua()->actor(), &actor);
}

TEST_F(ScriptFixture, HelperTimePointsAndForwards) {
  auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  ASSERT_TRUE(gm);
  const std::uint64_t at = script::LuaHelper::RegisterNormalTimePoint(0);
  EXPECT_EQ(at, static_cast<std::uint64_t>(gm->GetLogicFrame()));
  EXPECT_EQ(script::LuaHelper::RegisterScalableTimePoint(5), static_cast<std::uint64_t>(gm->GetBattleLogicFrame() + 5));
  EXPECT_EQ(script::LuaHelper::RegisterNormalTimePoint(-1), static_cast<std::uint64_t>(-1LL + gm->GetLogicFrame()));

  Start();
  ASSERT_TRUE(Run("local gm = ClientFramework.LuaHelper.GetGameManager()\n"
                  "FRAME = gm:GetLogicFrame(); NAME = gm.gameObject.name\n"
                  "LM_NAME = ClientFramework.LuaHelper.GetLuaManager().gameObject.name"));
  EXPECT_EQ(Num("FRAME"), gm->GetLogicFrame());
  EXPECT_EQ(Str("NAME"), "GameManager");
  EXPECT_EQ(Str("LM_NAME"), "GameManager");

  // The server clock of a state layer of the test's own.
  struct Clock final : script::IStateLayer {
    script::ScriptObject Me() override { return {}; }
    script::ScriptObject MyGuild() override { return {}; }
    std::uint64_t ServerTimeMs() override { return 1999; }
    std::uint64_t ServerLocalTimeMs() override { return 0; }
  } clock;
  script::GetUpperLayers().state = &clock;
  EXPECT_EQ(script::LuaHelper::GetCurTime(), 1u);
  // The word filter: "bad" is a bad word, printable ASCII the allowed text.
  util::BadWordFilterManager::SetTableSource([](const std::string& name) -> std::optional<std::string> {
    if (name == "normal/BadWords") return std::string(R"([{"string":"bad"}])");
    return std::string(R"([{"from":"20","to":"7E"}])");
  });
  ASSERT_TRUE(util::BadWordFilterManager::Instance().Initialize());
  EXPECT_TRUE(script::LuaHelper::IsValidName("good"));
  EXPECT_FALSE(script::LuaHelper::IsValidName("bad"));
  EXPECT_FALSE(script::LuaHelper::IsValidName("ok\x01"));
  util::BadWordFilterManager::Instance().Release();
  util::BadWordFilterManager::SetTableSource({});
  EXPECT_EQ(script::LuaHelper::IsReviewMode(), script::LuaHelper::IsIOSSPMode());
  engine::LogCapture log;
  script::LuaHelper::OnCallLuaFunc("abcd", lua::LuaFunction());
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "OnCallLuaFunc length:>>4"));
  EXPECT_EQ(script::LuaHelper::GetServerDebugFileContent(), "");  // no launch group: logged, empty
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "GetServerDebugFileContent"));
  script::GetUpperLayers() = script::UpperLayers{};
}

// The byte and JSON callbacks call the script's function; an error it
// raises reaches the script that called the facade, not only the log.
TEST_F(ScriptFixture, HelperCallbacksPassTheFunctionsErrorsToTheCaller) {
  Start();
  engine::LogCapture log;
  ASSERT_TRUE(Run("local H = ClientFramework.LuaHelper\n"
                  "H.OnCallLuaFunc('ab\\0c', function(b) GOT = #b end)\n"
                  "OK1, ERR1 = pcall(H.OnCallLuaFunc, 'abc', function(b) error('inner ' .. #b) end)\n"
                  "OK2, ERR2 = pcall(H.OnJsonCallFunc, '{}', function(t) error('json ' .. t) end)\n"
                  "H.OnJsonCallFunc('[1]', function(t) JSON = t end)\n"));
  EXPECT_EQ(Num("GOT"), 4);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "OnCallLuaFunc length:>>4"));
  EXPECT_FALSE(S().GetGlobal("OK1").AsBool());
  EXPECT_NE(Str("ERR1").find("inner 3"), std::string::npos) << Str("ERR1");
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "OnCallLuaFunc length:>>3"));
  EXPECT_FALSE(S().GetGlobal("OK2").AsBool());
  EXPECT_NE(Str("ERR2").find("json {}"), std::string::npos) << Str("ERR2");
  EXPECT_EQ(Str("JSON"), "[1]");
  // The errors went to their callers, which caught them: nothing was logged as one.
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "inner 3"));
}

// The helper's methods that do nothing by design take their arguments and
// return without a line; the log viewer, which this client lacks, says once
// per process that it did nothing (so a script's author can tell).
TEST_F(ScriptFixture, HelperNoOpsAreSilentAndTheMissingViewerSaysSoOnce) {
  Start();
  engine::LogCapture log;
  ASSERT_TRUE(Run("local H = ClientFramework.LuaHelper\n"
                  "for i = 1, 3 do\n"
                  "  H.SetGameData('level', i, 'x'); H.SetEconomy('gold', i, 1.5); H.PaySuccess('p')\n"
                  "  H.SwitchAccBySDK(i); H.ShowPersonalCenter(); H.ShowCustomService(); H.ShowLogForGM()\n"
                  "end"));
  for (const char* name : {"SetGameData", "SetEconomy", "PaySuccess", "SwitchAccBySDK", "ShowPersonalCenter",
                           "ShowCustomService"})
    EXPECT_FALSE(log.Contains(name)) << name;
  std::size_t n = 0;
  for (const auto& l : log.lines())
    n += l.type == engine::LogType::Warning &&
         l.text.rfind("lua: ClientFramework.LuaHelper.ShowLogForGM has no effect", 0) == 0;
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(log.lines().size(), 1u);
  // Wrong arguments are still the script's error.
  EXPECT_FALSE(Run("ClientFramework.LuaHelper.SwitchAccBySDK('x')"));
}

// Kinds outside the bridge's own list are found by their template name; an
// unknown name or a kind the object lacks reads nil.
TEST_F(ScriptFixture, GetComponentFindsAnyKindTemplatesKnowByName) {
  Start();
  GameObject* go = GameObject::Create("Label");
  go->AddComponent<engine::Text>();
  S().SetGlobal("GO", go);
  ASSERT_TRUE(Run("HAS_TEXT = GO:GetComponent('Text') ~= nil\n"
                  "HAS_IMAGE = GO:GetComponent('Image') ~= nil\n"
                  "HAS_NONSENSE = GO:GetComponent('NoSuchKind') ~= nil"));
  EXPECT_TRUE(S().GetGlobal("HAS_TEXT").AsBool());
  EXPECT_FALSE(S().GetGlobal("HAS_IMAGE").AsBool());
  EXPECT_FALSE(S().GetGlobal("HAS_NONSENSE").AsBool());
}

}  // namespace
}  // namespace script_test
