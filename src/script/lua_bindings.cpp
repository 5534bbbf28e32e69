#include "script/lua_bindings.h"

#include <map>
#include <typeindex>
#include <typeinfo>

#include "core/game_manager.h"
#include "core/lua_bindings.h"
#include "core/input_manager.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "script/actor.h"
#include "script/delay_lua_fun.h"
#include "script/delay_time_remove.h"
#include "script/long_press_event_trigger.h"
#include "lua/state.h"
#include "script/lua_behaviour.h"
#include "script/lua_helper.h"
#include "script/lua_manager.h"
#include "script/lua_player.h"
#include "script/panel_manager.h"
#include "script/util.h"

namespace lua {
// A higher layer's object, pushed by its own pusher.
template <>
struct Convert<script::ScriptObject> {
  static void Push(lua_State* L, const script::ScriptObject& o) {
    if (o.push) o.push(L);
    else lua_pushnil(L);
  }
};
}  // namespace lua

namespace script {
namespace {

using engine::GameObject;
using engine::Transform;
using lua::LuaFunction;
using lua::LuaTable;
using lua::Value;

// A script byte string as native bytes and back.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

script::UtilValue ToUtilValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil: return std::monostate{};
    case Value::Kind::Boolean: return v.AsBool();
    case Value::Kind::Number: return v.AsNumber();
    case Value::Kind::Int64:
    case Value::Kind::UInt64: return v.AsInt64();
    case Value::Kind::String: return v.AsString();
    default: throw std::invalid_argument("the value cannot be converted to a number");
  }
}

// A component of a known class by its script name (the scripts' GetComponent("Name")).
engine::Component* ComponentByName(GameObject& go, const std::string& type) {
  if (type == "LuaBehaviour") return go.GetComponent<LuaBehaviour>();
  if (type == "Button") return go.GetComponent<engine::Button>();
  if (type == "Toggle") return go.GetComponent<engine::Toggle>();
  if (type == "Slider") return go.GetComponent<engine::Slider>();
  if (type == "DelayTimeRemove") return go.GetComponent<DelayTimeRemove>();
  if (type == "LongPressEventTrigger") return go.GetComponent<LongPressEventTrigger>();
  if (type == "Transform") return go.transform();
  // Any other kind that templates know by name (Image, Text, the layers'
  // own components): the first component of exactly that type.
  if (const engine::ComponentType* t = engine::ComponentRegistry::Find(type)) {
    for (engine::Component* c : go.GetComponents<engine::Component>())
      if (std::type_index(typeid(*c)) == t->type) return c;
  }
  return nullptr;
}
engine::Component* AddComponentByName(GameObject& go, const std::string& type) {
  if (auto* c = ComponentByName(go, type)) return c;
  if (type == "LuaBehaviour") return go.AddComponent<LuaBehaviour>();
  if (type == "DelayTimeRemove") return go.AddComponent<DelayTimeRemove>();
  if (type == "LongPressEventTrigger") return go.AddComponent<LongPressEventTrigger>();
  if (type == "Button") return go.AddComponent<engine::Button>();
  if (type == "Toggle") return go.AddComponent<engine::Toggle>();
  if (type == "Slider") return go.AddComponent<engine::Slider>();
  return nullptr;
}

// Close and InitStart from a script would end the state that is running the
// script: they take effect at the end of the frame instead.
void Deferred(LuaManager& m, bool restart) {
  engine::Ref<LuaManager> ref(&m);
  auto id = std::make_shared<int>(0);
  *id = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [ref, restart, id] {
    engine::Engine::Get().RemoveFrameHook(*id);
    if (!ref) return;
    if (restart) ref->InitStart();
    else ref->Close();
  });
}

void BindEngine(lua::State& s) {
  s.BindClass<engine::Object>("Object")
      .Method("GetInstanceID", &engine::Object::GetInstanceID);
  s.BindClass<engine::Component>("Component")
      .Base<engine::Object>()
      .Property("gameObject", [](engine::Component& c) { return c.gameObject(); })
      .Property("transform", [](engine::Component& c) { return c.transform(); })
      .Property("name", [](engine::Component& c) { return c.name(); });
  s.BindClass<engine::Behaviour>("Behaviour")
      .Base<engine::Component>()
      .Property("enabled", [](engine::Behaviour& b) { return b.enabled(); },
                [](engine::Behaviour& b, bool on) { b.SetEnabled(on); });
  s.BindClass<GameObject>("GameObject")
      .Base<engine::Object>()
      .Static("New", [](const std::string& name) { return GameObject::Create(name); })
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); })
      .Static("Destroy", [](engine::Object* o) { engine::Object::Destroy(o); })
      .Property("name", [](GameObject& g) { return g.name(); }, [](GameObject& g, std::string n) { g.SetName(n); })
      .Property("layer", [](GameObject& g) { return g.layer(); }, [](GameObject& g, int l) { g.SetLayer(l); })
      .Property("activeSelf", [](GameObject& g) { return g.activeSelf(); })
      .Property("activeInHierarchy", [](GameObject& g) { return g.activeInHierarchy(); })
      .Property("transform", [](GameObject& g) { return g.transform(); })
      .Method("SetActive", [](GameObject& g, bool on) { g.SetActive(on); })
      .Method("GetComponent", [](GameObject& g, const std::string& t) { return ComponentByName(g, t); })
      .Method("AddComponent", [](GameObject& g, const std::string& t) { return AddComponentByName(g, t); });
  s.BindClass<Transform>("Transform")
      .Base<engine::Component>()
      .Property("parent", [](Transform& t) { return t.parent(); })
      .Property("childCount", [](Transform& t) { return t.childCount(); })
      .Method("Find", [](Transform& t, const std::string& n) { return t.Find(n); })
      .Method("GetChild", [](Transform& t, int i) { return t.GetChild(i); })
      .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); });
  s.BindClass<engine::Camera>("Camera").Base<engine::Behaviour>();
  s.BindClass<engine::Button>("Button").Base<engine::Behaviour>().Method("Press", &engine::Button::Press);
  s.BindClass<engine::Toggle>("Toggle")
      .Base<engine::Behaviour>()
      .Property("isOn", [](engine::Toggle& t) { return t.isOn(); }, [](engine::Toggle& t, bool on) { t.set_isOn(on); });
  s.BindClass<engine::Slider>("Slider")
      .Base<engine::Behaviour>()
      .Property("value", [](engine::Slider& t) { return t.value(); },
                [](engine::Slider& t, float v) { t.set_value(v); });
}

void BindManagerAndHelpers(lua::State& s) {
  s.BindClass<LuaManager>("ClientFramework.LuaManager")
      .Base<core::Manager>()
      .Method("InitStart", [](LuaManager& m) { Deferred(m, true); })
      .Method("Close", [](LuaManager& m) { Deferred(m, false); })
      .Method("DoFile", [](LuaManager& m, const std::string& f) { m.RunFile(f); })
      .Method("DoString", [](LuaManager& m, const std::string& c) { m.DoString(c); })
      .Method("Require", [](LuaManager& m, const std::string& n) { return m.Require(n).value_or(Value()); })
      .Method("CallFunction",
              [](LuaManager& m, const std::string& name, std::optional<std::vector<Value>> args) {
                return m.CallFunction(name, args.value_or(std::vector<Value>{}));
              })
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("AttachProfiler", &LuaManager::AttachProfiler)
      .Method("DetachProfiler", &LuaManager::DetachProfiler);

  auto u = s.BindClass<Util>("ClientFramework.Util");
  u.StaticProperty("DataPath", [] { return Util::DataPath(); })
      .StaticProperty("ClientCode", [] { return Util::ClientCode; })
      .StaticProperty("NetAvailable", [] { return Util::NetAvailable(); })
      .StaticProperty("IsWifi", [] { return Util::IsWifi(); })
      .Static("AppContentPath", &Util::AppContentPath)
      .Static("GetRelativePath", &Util::GetRelativePath)
      .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
      .Static("md5", [](const std::string& t) { return Util::md5(t); })
      .Static("md5file",
              [](const std::string& p) {
                std::int64_t size = 0;
                std::string d = Util::md5file(p, &size);
                return std::make_tuple(d, size);
              })
      .Static("VersionCompare", &Util::VersionCompare)
      .Static("GetVersionCodeOrBuildNumber", &Util::GetVersionCodeOrBuildNumber)
      .Static("GetFileText", &Util::GetFileText)
      .Static("GetFileExtName", &Util::GetFileExtName)
      .Static("CheckAndDeleteAllFilesInDir", &Util::CheckAndDeleteAllFilesInDir)
      .Static("EncryptBuff", [](const std::string& b, int key) { return Text(Util::EncryptBuff(Bytes(b), key)); })
      .Static("GetEncryptKey", &Util::GetEncryptKey)
      .Static("ConvertSecondToString", &Util::ConvertSecondToString)
      .Static("ConvertSecondToFormatString", &Util::ConvertSecondToFormatString)
      .Static("GetTime", &Util::GetTime)
      .Static("Child", [](GameObject* g, const std::string& n) { return Util::Child(g, n); })
      .Static("Child", [](Transform* t, const std::string& n) { return Util::Child(t, n); })
      .Static("Peer", [](GameObject* g, const std::string& n) { return Util::Peer(g, n); })
      .Static("Peer", [](Transform* t, const std::string& n) { return Util::Peer(t, n); })
      .Static("FindInChildren", &Util::FindInChildren)
      .Static("FindObjectInChildren", &Util::FindObjectInChildren)
      .Static("GetOrCreateObjByPath", &Util::GetOrCreateObjByPath)
      .Static("SetLayer", &Util::SetLayer)
      .Static("ClearChild", &Util::ClearChild)
      .Static("GetGameObjectNodePath", &Util::GetGameObjectNodePath)
      .Static("TouchObjectbyName", &Util::TouchObjectbyName)
      .Static("GetUICamera", &Util::GetUICamera)
      .Static("GetOrAddComponent", [](GameObject* g, const std::string& t) { return g ? AddComponentByName(*g, t) : nullptr; })
      .Static("GetOrAddComponent", [](const std::string& path, const std::string& t) {
        GameObject* g = Util::GetOrCreateObjByPath(path);
        return g ? AddComponentByName(*g, t) : nullptr;
      })
      .Static("Int", [](Value v) { return Util::Int(ToUtilValue(v)); })
      .Static("Long", [](Value v) { return Util::Long(ToUtilValue(v)); })
      .Static("Float", [](Value v) { return Util::Float(ToUtilValue(v)); })
      .Static("Random", [](int a, int b) { return Util::Random(a, b); })
      .Static("Random", [](float a, float b) { return Util::Random(a, b); })
      .Static("Uid", &Util::Uid)
      .Static("CheckEnvironment", &Util::CheckEnvironment)
      .Static("ClearMemory", &Util::ClearMemory)
      .Static("CallMethod", [](const std::string& m, const std::string& f, std::optional<std::vector<Value>> args) {
        return Util::CallMethod(m, f, args.value_or(std::vector<Value>{}));
      });

  s.BindClass<LuaHelper>("ClientFramework.LuaHelper")
      .Static("GetAudioManager", &LuaHelper::GetAudioManager)
      .Static("GetPushManager", &LuaHelper::GetPushManager)
      .Static("GetLoginManager", &LuaHelper::GetLoginManager)
      .Static("GetGameManager", [] { return static_cast<engine::Object*>(LuaHelper::GetGameManager()); })
      .Static("GetVaskShareManager", &LuaHelper::GetVaskShareManager)
      .Static("GetLuaManager", &LuaHelper::GetLuaManager)
      .Static("GetDownloadManager", &LuaHelper::GetDownloadManager)
      .Static("GetInputManager", [] { return static_cast<engine::Object*>(LuaHelper::GetInputManager()); })
      .Static("GetPanelManager", &LuaHelper::GetPanelManager)
      .Static("GetMe", &LuaHelper::GetMe)
      .Static("GetMyGuild", &LuaHelper::GetMyGuild)
      .Static("GetResManager", [] { auto& h = LuaHelper::Hooks().resManager; return h ? h() : ScriptObject{}; })
      .Static("GetGameTownSceneControl",
              [] { auto& h = LuaHelper::Hooks().townSceneControl; return h ? h() : ScriptObject{}; })
      .Static("GetGameTownShaderControl",
              [] { auto& h = LuaHelper::Hooks().townShaderControl; return h ? h() : ScriptObject{}; })
      .Static("GetHomeSceneControl",
              [] { auto& h = LuaHelper::Hooks().homeSceneControl; return h ? h() : ScriptObject{}; })
      .Static("GetGuildSceneControl",
              [] { auto& h = LuaHelper::Hooks().guildSceneControl; return h ? h() : ScriptObject{}; })
      .Static("GetFadeInOutControl",
              [] { auto& h = LuaHelper::Hooks().fadeInOutControl; return h ? h() : ScriptObject{}; })
      .Static("GetNetConnectingControl",
              [] { auto& h = LuaHelper::Hooks().netConnectingControl; return h ? h() : ScriptObject{}; })
      .Static("GetDialogueMgr", [] { auto& h = LuaHelper::Hooks().dialogueMgr; return h ? h() : ScriptObject{}; })
      .Static("GetShowUIModel", [] { auto& h = LuaHelper::Hooks().showUIModel; return h ? h() : ScriptObject{}; })
      .Static("GetShowCharacterModel",
              [] { auto& h = LuaHelper::Hooks().showCharacterModel; return h ? h() : ScriptObject{}; })
      .Static("GetType", [](const std::string& name) {
        return ScriptObject{[name](lua_State* L) {
          lua::State* st = lua::State::From(L);
          if (st) st->GetGlobal(name).Push(L);
          else lua_pushnil(L);
        }};
      })
      .Static("GetServerNameByID", &LuaHelper::GetServerNameByID)
      .Static("GetServerDebugFileContent", &LuaHelper::GetServerDebugFileContent)
      .Static("GetTickCount", &LuaHelper::GetTickCount)
      .Static("GetCurTime", &LuaHelper::GetCurTime)
      .Static("GetCurLocalTime", &LuaHelper::GetCurLocalTime)
      .Static("RegisterNormalTimePoint", &LuaHelper::RegisterNormalTimePoint)
      .Static("RegisterScalableTimePoint", &LuaHelper::RegisterScalableTimePoint)
      .Static("RegesiterTimerCallBack", &LuaHelper::RegesiterTimerCallBack)
      .Static("SetReconnectSilentModel", &LuaHelper::SetReconnectSilentModel)
      .Static("SetReconnectForceSilentModel", &LuaHelper::SetReconnectForceSilentModel)
      .Static("PayItem", &LuaHelper::PayItem)
      .Static("SetAutoDefineEvent", &LuaHelper::SetAutoDefineEvent)
      .Static("CompleteTutorial", &LuaHelper::CompleteTutorial)
      .Static("ChangeLanguage", &LuaHelper::ChangeLanguage)
      .Static("IsSupporThirdPay", &LuaHelper::IsSupporThirdPay)
      .Static("IsSupportWebActivity", &LuaHelper::IsSupportWebActivity)
      .Static("HasFilterWord", &LuaHelper::HasFilterWord)
      .Static("FilterWord", &LuaHelper::FilterWord)
      .Static("IsValidName", &LuaHelper::IsValidName)
      .Static("GetSystemLanguageName", &LuaHelper::GetSystemLanguageName)
      .Static("GetNowCSLanguage", &LuaHelper::GetNowCSLanguage)
      .Static("GetCSLangTypeList", &LuaHelper::GetCSLangTypeList)
      .Static("IsIOSSPMode", &LuaHelper::IsIOSSPMode)
      .Static("IsReviewMode", &LuaHelper::IsReviewMode)
      .Static("GetPlatformFlag", &LuaHelper::GetPlatformFlag)
      .Static("ShowLogForGM", &LuaHelper::ShowLogForGM)
      .Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc)
      .StaticStub<void, const std::string&, int, const std::string&>("SetGameData")
      .StaticStub<void, const std::string&, int, float>("SetEconomy")
      .StaticStub<void, const std::string&>("PaySuccess")
      .StaticStub<void, int>("SwitchAccBySDK")
      .StaticStub("ShowPersonalCenter")
      .StaticStub("ShowCustomService");
}

void BindWidgets(lua::State& s) {
  using B = LuaBehaviour;
  s.BindClass<B>("ClientFramework.LuaBehaviour")
      .Base<engine::Behaviour>()
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f) { b.AddClick(g, f, true); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, bool d) { b.AddClick(g, f, d); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, LuaTable t) { b.AddClick(g, f, t, true); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, LuaTable t, bool d) { b.AddClick(g, f, t, d); })
      .Method("AddClick",
              [](B& b, GameObject* g, LuaFunction f, LuaTable t, LuaTable e) { b.AddClick(g, f, t, e, true); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, LuaTable t, LuaTable e,
                             bool d) { b.AddClick(g, f, t, e, d); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction f) { b.AddLongClick(g, delay, f); })
      .Method("AddLongClick",
              [](B& b, GameObject* g, float delay, float iv, LuaFunction f) { b.AddLongClick(g, delay, iv, f); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction l, LuaFunction p, LuaFunction u,
                                 LuaTable t) { b.AddLongClick(g, delay, l, p, u, t); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, float iv, LuaFunction l, LuaFunction p,
                                 LuaFunction u, LuaTable t) { b.AddLongClick(g, delay, iv, l, p, u, t); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction l, LuaFunction p, LuaFunction dn,
                                 LuaFunction u, LuaTable t) { b.AddLongClick(g, delay, l, p, dn, u, t); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction l, LuaFunction p, LuaFunction dn,
                                 LuaFunction u, bool d) { b.AddLongClick(g, delay, l, p, dn, u, d); })
      .Method("AddValueChange", [](B& b, GameObject* g, LuaFunction f) { b.AddValueChange(g, f); })
      .Method("RemoveClick", [](B& b, GameObject* g) { b.RemoveClick(g); })
      .Method("RemoveValueChange", [](B& b, GameObject* g) { b.RemoveValueChange(g); })
      .Method("ClearClick", &B::ClearClick)
      .Property("AfterTrigger", [](B& b) { return b.afterTriggerFunction(); },
                [](B& b, LuaFunction f) { b.SetAfterTriggerFunction(f); });

  s.BindClass<LongPressEventTrigger>("LongPressEventTrigger")
      .Base<engine::Behaviour>()
      .Property("TimeInterval", &LongPressEventTrigger::TimeInterval)
      .Property("TimeDelay", &LongPressEventTrigger::TimeDelay)
      .Property("IsRepeat", &LongPressEventTrigger::IsRepeat);

  // Both s.CreatePanel(...) and PanelManager.CreatePanel(...) serve.
  s.BindClass<PanelManager>("ClientFramework.PanelManager")
      .Base<engine::Behaviour>()
      .Static("GetInst", [] { return PanelManager::GetInst(); })
      .Static("GetInst", [](GameObject* host) { return PanelManager::GetInst(host); })
      .Static("CreatePanel", [](const std::string& n, LuaFunction f, LuaTable t) { PanelManager::CreatePanel(n, f, t); })
      .Static("CreatePanel", [](PanelManager*, const std::string& n, LuaFunction f,
                                LuaTable t) { PanelManager::CreatePanel(n, f, t); })
      .Static("ClosePanelUI", [](GameObject* p) { PanelManager::ClosePanelUI(p); })
      .Static("ClosePanelUI", [](PanelManager*, GameObject* p) { PanelManager::ClosePanelUI(p); });

  s.BindClass<DelayLuaFun>("ClientFramework.DelayLuaFun")
      .Constructor<>()
      .Static("SetNow", &DelayLuaFun::SetNow)
      .Static("ClearTime", &DelayLuaFun::ClearTime)
      .Static("IsInCountDown", &DelayLuaFun::IsInCountDown);

  s.BindClass<DelayTimeRemove>("DelayTimeRemove")
      .Base<engine::Behaviour>()
      .Method("SetDelayCallBack",
              [](DelayTimeRemove& d, float delay, LuaFunction f) {
                auto held = std::make_shared<LuaFunction>(f);
                d.SetDelayCallBack(delay, [held] { held->Invoke<void>(); });
                d.FuncScript = f;
              })
      .Method("SetDelayCallBackById",
              [](DelayTimeRemove& d, float delay, LuaFunction f, int id) {
                auto held = std::make_shared<LuaFunction>(f);
                d.SetDelayCallBackById(delay, [held] { held->Invoke<void>(); }, id);
                d.FuncScript = f;
              })
      .Property("Func", [](DelayTimeRemove& d) { return d.FuncScript; },
                [](DelayTimeRemove& d, LuaFunction f) {
                  d.FuncScript = f;
                  auto held = std::make_shared<LuaFunction>(f);
                  d.Func = [held] { held->Invoke<void>(); };
                });
}

void BindFacades(lua::State& s) {
  s.BindClass<Actor>("Actor");
  s.BindClass<LuaActor>("LuaActor")
      .Constructor<Actor*>()
      .Property("actor", [](LuaActor& a) { return a.actor(); });

  s.BindClass<LuaGuild>("LuaGuild")
      .Constructor<GuildRecord*>()
      .Property("Id", &LuaGuild::Id)
      .Property("Name", &LuaGuild::Name)
      .Property("GetDeclaration", &LuaGuild::GetDeclaration)
      .Method("SetName", &LuaGuild::SetName)
      .Method("SetDeclaration", &LuaGuild::SetDeclaration)
      .Method("SetJoinLvlLimit", &LuaGuild::SetJoinLvlLimit)
      .Method("GetJionLvlLimit", &LuaGuild::GetJionLvlLimit)
      .Method("GetValue", &LuaGuild::GetValue)
      .Method("GetVar", &LuaGuild::GetVar);
  s.BindClass<GuildRecord>("GuildRecord");

  s.BindClass<LuaPlayer>("LuaPlayer")
      .Constructor<PlayerRecord*>()
      .Property("Id", &LuaPlayer::Id)
      .Property("Role", &LuaPlayer::Role)
      .Property("NickName", &LuaPlayer::NickName)
      .Property("GuildId", &LuaPlayer::GuildId)
      .Property("AutoGraph", &LuaPlayer::AutoGraph)
      .Method("SetRole", &LuaPlayer::SetRole)
      .Method("SetNickName", &LuaPlayer::SetNickName)
      .Method("SetGuildId", &LuaPlayer::SetGuildId)
      .Method("SetAutoGraph", &LuaPlayer::SetAutoGraph)
      .Method("GetValue", &LuaPlayer::GetValue)
      .Method("GetVar", &LuaPlayer::GetVar)
      .Method("GetMyGuild", &LuaPlayer::GetMyGuild)
      .Method("CallServerScript", &LuaPlayer::CallServerScript);
  s.BindClass<PlayerRecord>("PlayerRecord");
}

}  // namespace

void BindScriptBridge(lua::State& state) {
  BindEngine(state);
  // The application core below the bridge: its managers, modules and
  // constants, over the engine classes bound just above.
  core::RegisterCoreBindings(state.L());
  BindManagerAndHelpers(state);
  BindWidgets(state);
  BindFacades(state);
}

}  // namespace script
