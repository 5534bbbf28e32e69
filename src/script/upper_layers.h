#pragma once
// How the script helpers (`ClientFramework.LuaHelper`) reach the layers
// above the script bridge: the singletons they hand to scripts, the server
// clock, the launcher's files and review mode, the reconnection overlay's
// silent modes and the platform SDK's calls. Each layer implements its
// interface and registers it once at start-up (the layer's install call or
// the client's wiring). A layer that is not registered is skipped: its
// objects read nil, its queries nothing, false or 0, and its actions do
// nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lua/ref.h"

struct lua_State;

namespace engine {
class Object;
}

namespace script {

// A native object that a higher layer pushes into the script as its own
// bound class (nil when the pusher is empty).
struct ScriptObject {
  std::function<void(lua_State*)> push;
};

// The asset layer.
class IAssetLayer {
 public:
  virtual ~IAssetLayer() = default;
  // The resource manager, as scripts see it, for their own loads.
  virtual ScriptObject ResourceManager() = 0;
};

// The configuration layer: the client's language.
class IConfigLayer {
 public:
  virtual ~IConfigLayer() = default;
  // The client language settled at start-up.
  virtual std::string NowCSLanguage() = 0;
  // The languages the client offers, in the order of its language file.
  virtual std::vector<std::string> CSLangTypeList() = 0;
};

// The UI layer: the overlays scripts drive themselves.
class IUiLayer {
 public:
  virtual ~IUiLayer() = default;
  // The waiting overlay of the reconnection, for the scripts to show and hide.
  virtual ScriptObject WaitingOverlay() = 0;
  // The fade overlay between screens.
  virtual ScriptObject FadeOverlay() = 0;
  // Keeps the reconnection's waiting overlay silent (no spinner) or not.
  virtual void SetReconnectSilentMode(bool on) = 0;
  // The same, whatever scripts ask later through the silent mode.
  virtual void SetReconnectForceSilentMode(bool on) = 0;
};

// The launcher.
class ILaunchLayer {
 public:
  virtual ~ILaunchLayer() = default;
  // The server's debug file as the launcher fetched it; throws while the
  // launch group is not located yet or the file cannot be had.
  virtual std::string DebugFileContent() = 0;
  // Whether the client runs in the store-review mode.
  virtual bool IsIOSSPMode() = 0;
};

// The launch configuration (a library of its own under the launcher).
class ILaunchConfigLayer {
 public:
  virtual ~ILaunchConfigLayer() = default;
  // The name of a server of the server list, by id ("Error" for an unknown
  // id, nothing for a server without a name).
  virtual std::optional<std::string> ServerNameById(int id) = 0;
};

// The player and guild state layer: the records' script facades and the
// server clock.
class IStateLayer {
 public:
  virtual ~IStateLayer() = default;
  // The script facade (LuaPlayer) of the local player's record.
  virtual ScriptObject Me() = 0;
  // The script facade (LuaGuild) of the guild record, whether or not the
  // player is in a guild.
  virtual ScriptObject MyGuild() = 0;
  // The server's clock in milliseconds since 1970 (UTC).
  virtual std::uint64_t ServerTimeMs() = 0;
  // The server's local wall clock in milliseconds.
  virtual std::uint64_t ServerLocalTimeMs() = 0;
};

// The scene layer: the controllers of the town, home and guild scenes.
class IScenesLayer {
 public:
  virtual ~IScenesLayer() = default;
  // The town scene's controller, for the town's scripts.
  virtual ScriptObject TownSceneControl() = 0;
  // The town's shader controller (the scene's light and colour settings).
  virtual ScriptObject TownShaderControl() = 0;
  // The home scene's controller.
  virtual ScriptObject HomeSceneControl() = 0;
  // The guild hall's controller.
  virtual ScriptObject GuildSceneControl() = 0;
};

// The story layer.
class IStoryLayer {
 public:
  virtual ~IStoryLayer() = default;
  // The dialogue manager, on which scripts play dialogue stages.
  virtual ScriptObject DialogueMgr() = 0;
};

// The character model layer.
class ICharactersLayer {
 public:
  virtual ~ICharactersLayer() = default;
  // The display of models inside the UI.
  virtual ScriptObject ShowUIModel() = 0;
  // The display of the player's own model.
  virtual ScriptObject ShowCharacterModel() = 0;
};

// The platform SDK.
class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;
  // Creates the share manager and registers it with the facade (under
  // "VaskShareManager"); null when it cannot be made.
  virtual engine::Object* AddVaskShareManager() = 0;
  // Whether the server allows payment outside the store.
  virtual bool SupportThirdPay() = 0;
  // Whether the server opens the web activities.
  virtual bool SupportWebActivity() = 0;
  // Buys a store item; the function is called back with the result.
  virtual void Pay(const std::string& item, const lua::LuaFunction& fn) = 0;
  // Reports a script-defined analytics event with its data.
  virtual void LogEvents(const std::string& name, const std::string& data) = 0;
  // Reports that the player finished the tutorial.
  virtual void CompleteTutorial() = 0;
  // Tells the SDK the player chose another language.
  virtual void ChangeLanguage(const std::string& language) = 0;
  // The installed package's version code, asked of the native side (its
  // failure, as an exception, reaches the caller).
  virtual std::int32_t VersionCode() = 0;
};

// The registered upper layers; null where none is registered.
struct UpperLayers {
  IAssetLayer* assets = nullptr;
  IConfigLayer* config = nullptr;
  IUiLayer* ui = nullptr;
  ILaunchLayer* launch = nullptr;
  ILaunchConfigLayer* launchConfig = nullptr;
  IStateLayer* state = nullptr;
  IScenesLayer* scenes = nullptr;
  IStoryLayer* story = nullptr;
  ICharactersLayer* characters = nullptr;
  ISdkLayer* sdk = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace script
