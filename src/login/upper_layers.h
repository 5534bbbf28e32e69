#pragma once
// How the login layer reaches the layers above it: the player records
// (state), the platform SDK, the audio manager and the effects. Each
// registers its interface once at start-up; a layer that is not registered
// is skipped (its calls do nothing, its queries read false or empty).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
class Object;
}

namespace login {

class IStateLayer {
 public:
  virtual ~IStateLayer() = default;
  // Player.Self.Init: the local player's values and variables afresh, at the
  // start of every login.
  virtual void InitPlayer() {}
  // Tells the player record the session ended, then drops the record.
  virtual void LogoutPlayer() = 0;
  // The role being entered becomes the player record's id (Player.Self.Id),
  // before its entry request is sent.
  virtual void SetPlayerId(std::uint64_t roleId) = 0;
};

// Keys of the platform SDK's key-value configuration (platformConfig).
struct SdkAttrName {
  static constexpr std::string_view APP_ID = "app_id";
  static constexpr std::string_view CHANNEL_ID = "channel_id";
  static constexpr std::string_view EXTRA_PARAMS = "extra_params";
};

// The platform SDK as the login flow and the login screens use it. Every
// callback runs on the main thread. A callback given with an owner object is
// dropped, never called, once that owner has been destroyed (a screen that
// closed before the platform answered).
class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;

  // ---- signing out ----
  // The client's own sign-out (its return to the update check): marks that
  // no reply is needed and asks the platform to sign out; the answer does
  // not make the game manager log out again.
  virtual void LogoutDoNotNeedRep() = 0;
  // Asks the platform to sign out; its success sets the logout flag the game
  // manager follows (SDKManager.isLogoutSucc).
  virtual void Logout() = 0;
  // The platform's exit of the game ("ExitGame--->"): it hands back to
  // exitGame, the login manager's own exit (confirmation, then quit).
  virtual void ExitGame(std::function<void()> exitGame) = 0;

  // ---- signing in (login screens) ----
  // Asks the platform to sign in (initialising it first when needed). On
  // success the sign-in information is stored (LoginSDKCBInfo), then
  // onSuccess runs once and is dropped; an empty onSuccess keeps the one
  // kept before. Clears the re-login flags.
  virtual void Login(std::function<void()> onSuccess, engine::Object* owner = nullptr) = 0;
  // Kept until the next failure (a failed sign-in, or a failed initialisation
  // a sign-in waited for), then called once and dropped; replaces the earlier.
  virtual void SetLoginFailedListener(std::function<void()> onFailed, engine::Object* owner = nullptr) = 0;
  // The sign-in information of the last successful sign-in; none before one
  // and after the platform reported a sign-out. A secret: never log it.
  virtual std::optional<std::string> LoginSDKCBInfo() = 0;
  // Set by the login screen once it has started a sign-in.
  virtual bool HasCallSDKLogin() = 0;
  virtual void SetHasCallSDKLogin(bool on) = 0;
  // Set by SDKManager.Initialize (after a platform sign-out); the login
  // screen clears it when it starts a game login.
  virtual bool HasCallInitialize() = 0;
  virtual void SetHasCallInitialize(bool on) = 0;
  // The platform reported a re-login (account switch); cleared by Login.
  virtual bool HasReceiveRelogin() = 0;
  // A new sign-in through the platform is asked for; cleared by Login.
  virtual bool IsShouldRelogin() = 0;

  // ---- payment platform (login flow) ----
  // Whether payment through the outside payment platform is offered.
  virtual bool SupportThirdPay() = 0;
  virtual void SetSupportThirdPay(bool on) = 0;
  // The platform configuration's value under key (SdkAttrName), or "".
  virtual std::string GetPlatformData(std::string_view key) = 0;
  // The platform's channel id (CHANNEL_ID as a number), 0 when none is set.
  virtual std::int32_t ChannelId() = 0;
};

// The audio manager ("AudioMgr") for the login screens' music and sounds.
class IAudioLayer {
 public:
  virtual ~IAudioLayer() = default;
  // Plays the audio id as the sound type (0 music, 1 sound effect, 2 skill).
  virtual void Play(int soundType, int audioId) = 0;
};

// The blurred picture of the screen behind the login screen's server list.
class IEffectsLayer {
 public:
  virtual ~IEffectsLayer() = default;
  // Takes a blurred picture of the screen.
  virtual void BlurSnapshot() = 0;
  // Shows the picture as the target's first child at the depth.
  virtual void BlurMount(engine::GameObject* target, float depth) = 0;
  // Releases the picture and destroys the object that showed it.
  virtual void BlurRemove() = 0;
};

struct UpperLayers {
  IStateLayer* state = nullptr;
  ISdkLayer* sdk = nullptr;
  IAudioLayer* audio = nullptr;
  IEffectsLayer* effects = nullptr;
};

// The registry (main thread); null where no layer is registered.
UpperLayers& GetUpperLayers();

}  // namespace login
