#pragma once
// Where the scripts find the client's managers and singletons, the server
// clock, logic-frame time points, the reconnection overlay's silent modes,
// the platform SDK's payment and analytics calls, the word filter and a few
// platform questions (`ClientFramework.LuaHelper`). Stateless: everything
// lives in the managers it reaches. The layers above the script bridge are
// reached through their interfaces in script/upper_layers.h; a layer that is
// not registered reads as nothing / false / 0.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "lua/stack.h"
#include "script/upper_layers.h"

struct lua_State;

namespace core {
class GameManager;
class InputManager;
}  // namespace core

namespace script {

class LuaManager;
class PanelManager;

class LuaHelper {
 public:
  // Managers registered with the facade (null when absent).
  static engine::Object* GetAudioManager();
  static engine::Object* GetPushManager();
  static engine::Object* GetLoginManager();
  static core::GameManager* GetGameManager();
  static engine::Object* GetVaskShareManager();
  static LuaManager* GetLuaManager();
  static engine::Object* GetDownloadManager();
  static core::InputManager* GetInputManager();

  static PanelManager* GetPanelManager();
  // The records' script facades, from the state layer (nil without it).
  static ScriptObject GetMe();
  static ScriptObject GetMyGuild();

  static std::optional<std::string> GetServerNameByID(int id);
  static std::string GetServerDebugFileContent();
  static std::uint64_t GetTickCount();
  static std::uint64_t GetCurTime();
  static std::uint64_t GetCurLocalTime();
  // The absolute logic frame at which the point fires (0 when the game
  // manager or its timer module is missing, with an error line).
  static std::uint64_t RegisterNormalTimePoint(std::int32_t n);
  static std::uint64_t RegisterScalableTimePoint(std::int32_t n);
  static void RegesiterTimerCallBack(std::function<void(std::uint64_t, bool)> callback);
  static void SetReconnectSilentModel(bool on);
  static void SetReconnectForceSilentModel(bool on);
  static void PayItem(const std::string& item, const lua::LuaFunction& fn);
  static void SetAutoDefineEvent(const std::string& name, const std::string& data);
  static void CompleteTutorial();
  static void ChangeLanguage(const std::string& language);
  static bool IsSupporThirdPay();
  static bool IsSupportWebActivity();
  // The word filter of src/util; before it is built they find nothing.
  static bool HasFilterWord(const std::string& text);
  static std::string FilterWord(const std::string& text, const std::string& replacement);
  static bool IsValidName(const std::string& name);
  static std::string GetSystemLanguageName();
  static std::string GetNowCSLanguage();
  static std::vector<std::string> GetCSLangTypeList();
  static bool IsIOSSPMode();
  static bool IsReviewMode() { return IsIOSSPMode(); }
  static int GetPlatformFlag() { return 2; }
  // Opens the in-game log viewer for game masters. The headless engine has
  // no viewer to open, so the call logs once that it did nothing.
  static void ShowLogForGM();
  static void OnCallLuaFunc(const std::string& bytes, const lua::LuaFunction& fn);
  static void OnJsonCallFunc(const std::string& text, const lua::LuaFunction& fn);
};

}  // namespace script
