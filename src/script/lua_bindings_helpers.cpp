// The script manager, the helper library and their facades.
#include "script/lua_bindings_parts.h"
#include "script/upper_layers.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace script::bindings {

namespace {
// A singleton of a higher layer, or nil while that layer is not registered.
template <class Layer>
ScriptObject Pushed(Layer* layer, ScriptObject (Layer::*get)()) {
  // The null test comes first because get is a member pointer and needs a real layer to be called
  // on. With no layer the result is an empty ScriptObject: its push is unset, so
  // Convert<ScriptObject>::Push hands the script nil instead of calling anything. If assets is
  // null, for instance, LuaHelper.GetResManager() gives nil, and scripts have to test for that.
  return layer ? (layer->*get)() : ScriptObject{};
}
}  // namespace

// Fills the state with three classes: the manager, the Util library and the LuaHelper facade. A
// member pointer is bound where the native signature suits the scripts as it is; a lambda steps in
// to pick an overload, fill in an optional argument, convert a value or refuse a failure. The
// quoted names are what scripts look up, so changing one breaks the scripts that use it, whatever
// the native method is called.
void BindManagerAndHelpers(lua::State& s) {
  // InitStart and Close share Deferred, told apart by its flag: true restarts, false closes. The
  // call only adds a one-shot end-of-frame hook, so the script lines after it still run in the
  // present state. The hook holds a Ref and does nothing if the manager is gone by then. Require
  // turns an empty result into a default Value.
  s.BindClass<LuaManager>("ClientFramework.LuaManager")
      .Base<core::Manager>()
      .Method("InitStart", [](LuaManager& m) { Deferred(m, true); })
      .Method("Close", [](LuaManager& m) { Deferred(m, false); })
      // A file that cannot be found or run is the calling script's error.
      .Method("DoFile",
              [](LuaManager& m, const std::string& f) {
                // RunFile reports failure through its return value alone, so without this test a
                // missing file would go by unnoticed. The message carries the file name as the
                // script passed it.
                if (!m.RunFile(f)) throw std::runtime_error("LuaManager.DoFile: cannot run " + f);
              })
      .Method("DoString", [](LuaManager& m, const std::string& c) { m.DoString(c); })
      .Method("Require", [](LuaManager& m, const std::string& n) { return m.Require(n).value_or(Value()); })
      .Method("CallFunction",
              [](LuaManager& m, const std::string& name, std::optional<std::vector<Value>> args) {
                // Arguments left out become an empty list, so CallFunction receives a vector in
                // either case.
                return m.CallFunction(name, args.value_or(std::vector<Value>{}));
              })
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("AttachProfiler", &LuaManager::AttachProfiler)
      .Method("DetachProfiler", &LuaManager::DetachProfiler);

  // The client code stays with the native resource update; scripts do not see it.
  auto u = s.BindClass<Util>("ClientFramework.Util");
  // Static properties run their lambda at each read, so nothing is cached at binding time. Child
  // and Peer are bound twice under one name, for a GameObject and for a Transform, and the
  // argument's type has to choose between them. Int, Long and Float go through ToUtilValue, which
  // throws for a kind it does not list, such as a table. EncryptBuff copies the string to bytes
  // and back by length, so zero bytes inside the data survive.
  u.StaticProperty("DataPath", [] { return Util::DataPath(); })
      .StaticProperty("NetAvailable", [] { return Util::NetAvailable(); })
      .StaticProperty("IsWifi", [] { return Util::IsWifi(); })
      .Static("SetAllSubNodeComponentsState",
              [](GameObject* go, bool enabled, std::string_view type) { SetAllSubNodeComponentsState(go, enabled, type); })
      .Static("AppContentPath", &Util::AppContentPath)
      .Static("GetRelativePath", &Util::GetRelativePath)
      .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
      .Static("md5", [](const std::string& t) { return Util::md5(t); })
      .Static("md5file",
              [](const std::string& p) {
                // Starts at 0, which is what the script receives if md5file leaves it unwritten.
                std::int64_t size = 0;
                // The digest is taken in a statement of its own because this call also fills size.
                // Inside make_tuple the arguments have no fixed order, and size could be read
                // before it was written.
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
      .Static("GetOrAddComponent", [](GameObject* g, std::string_view t) { return g ? GetOrAddComponentByName(*g, t) : nullptr; })
      .Static("GetOrAddComponent", [](const std::string& path, std::string_view t) {
        // The path form may create objects on the way to its target, so asking for a component
        // this way can change the scene. A null object gives nil, as in the form that takes the
        // object itself.
        GameObject* g = Util::GetOrCreateObjByPath(path);
        return g ? GetOrAddComponentByName(*g, t) : nullptr;
      })
      .Static("Int", [](Value v) { return Util::Int(ToUtilValue(v)); })
      .Static("Long", [](Value v) { return Util::Long(ToUtilValue(v)); })
      .Static("Float", [](Value v) { return Util::Float(ToUtilValue(v)); })
      // A script's numbers carry no type: two whole numbers in the 32-bit
      // range draw a whole number (max excluded), anything else a float (max
      // included), so Random(1, 1.5) gives a fraction, not always 1.
      .Static("Random", [](double a, double b) -> double {
        // The range test keeps the casts to int below defined. NaN fails the floor comparison and
        // the infinities fail the range, so both take the float path.
        auto whole = [](double v) { return v == std::floor(v) && v >= INT32_MIN && v <= INT32_MAX; };
        // Both ends must be whole: Random(1, 4) draws 1, 2 or 3, while Random(0, 3000000000) goes
        // to floats because its upper end does not fit in 32 bits.
        if (whole(a) && whole(b)) return Util::Random(static_cast<int>(a), static_cast<int>(b));
        return Util::Random(static_cast<float>(a), static_cast<float>(b));
      })
      .Static("Uid", &Util::Uid)
      .Static("CheckEnvironment", &Util::CheckEnvironment)
      .Static("ClearMemory", &Util::ClearMemory)
      .Static("CallMethod", [](const std::string& m, const std::string& f, std::optional<std::vector<Value>> args) {
        return Util::CallMethod(m, f, args.value_or(std::vector<Value>{}));
      });

  // The getters that use Pushed call GetUpperLayers() inside the lambda, at each call, so a layer
  // registered after binding is still found. The game and input managers are handed over as plain
  // engine::Object pointers.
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
      .Static("GetResManager", [] { return Pushed(GetUpperLayers().assets, &IAssetLayer::ResourceManager); })
      .Static("GetGameTownSceneControl",
              [] { return Pushed(GetUpperLayers().scenes, &IScenesLayer::TownSceneControl); })
      .Static("GetGameTownShaderControl",
              [] { return Pushed(GetUpperLayers().scenes, &IScenesLayer::TownShaderControl); })
      .Static("GetHomeSceneControl", [] { return Pushed(GetUpperLayers().scenes, &IScenesLayer::HomeSceneControl); })
      .Static("GetGuildSceneControl",
              [] { return Pushed(GetUpperLayers().scenes, &IScenesLayer::GuildSceneControl); })
      .Static("GetFadeInOutControl", [] { return Pushed(GetUpperLayers().ui, &IUiLayer::FadeOverlay); })
      .Static("GetNetConnectingControl", [] { return Pushed(GetUpperLayers().ui, &IUiLayer::WaitingOverlay); })
      .Static("GetDialogueMgr", [] { return Pushed(GetUpperLayers().story, &IStoryLayer::DialogueMgr); })
      .Static("GetShowUIModel", [] { return Pushed(GetUpperLayers().characters, &ICharactersLayer::ShowUIModel); })
      .Static("GetShowCharacterModel",
              [] { return Pushed(GetUpperLayers().characters, &ICharactersLayer::ShowCharacterModel); })
      .Static("GetType", [](const std::string& name) {
        // The name is captured by value because push runs after this lambda has returned, when a
        // reference to the argument would dangle. The global is therefore looked up at push time,
        // in the state that receives it.
        return ScriptObject{[name](lua_State* L) {
          lua::State* st = lua::State::From(L);
          // Both branches must leave a value on the stack, since the caller counts on one result;
          // hence the explicit nil when no State belongs to L.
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
      // These take their arguments and do nothing, by design: no line either.
      .Static("SetGameData", [](const std::string&, int, const std::string&) {})
      .Static("SetEconomy", [](const std::string&, int, float) {})
      .Static("PaySuccess", [](const std::string&) {})
      .Static("SwitchAccBySDK", [](int) {})
      .Static("ShowPersonalCenter", [] {})
      .Static("ShowCustomService", [] {});
}

}  // namespace script::bindings
