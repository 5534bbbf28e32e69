#pragma once
// The login manager ("LoginManager"). What the game loop needs of it: the
// in-game state, the logout and the jump back to the update check, both of
// which end in the return to the launcher (the game manager's reset routine
// run to its end, then "Scenes_Launcher"), and the preparation of the game
// manager (GameManager.Init) each time the login scene "Scenes_Login" loads.
#include <functional>

#include "core/base.h"
#include "engine/routine.h"

namespace login {

class LoginManager : public core::Manager {
 public:
  static constexpr std::uint16_t kLogoutRequestId = 15;

  // The manager registered as "LoginManager", or null before the start-up.
  static LoginManager* Instance();

  void Awake() override;
  void OnDestroy() override;

  // True while the in-game flag is set and "Scenes_Login" is not loaded.
  bool IsInGame() const;
  void SetInGame(bool on) { inGame_ = on; }
  // Sends the logout request, disconnects, then returns to the launcher.
  void Logout();
  // Tells the SDK the coming logout needs no reply, then returns to the launcher.
  void JumpToCheckUpdate();
  // At most once until "Scenes_Launcher" has loaded again.
  void ReturnToLauncher();
  bool IsReturning() const { return returning_; }

 private:
  engine::Routine ReturnRoutine();
  void OnSceneLoaded(const std::string& name);

  bool inGame_ = false;
  bool returning_ = false;
  int sceneListener_ = 0;
};

}  // namespace login

namespace login {
// Registers "Scenes_Login": a scene holding one object, "LoginScene".
void RegisterLoginScene();
}  // namespace login
