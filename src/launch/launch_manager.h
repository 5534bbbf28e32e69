#pragma once
// The launcher manager: the remote checks the game manager offers the
// scripts, and the hand-over from the launcher scene to the login scene.
//
// The launcher's own sequence (logo, launch configuration, notices, the
// resource update's screens) is not part of this build: the launcher scene
// "Scenes_Launcher" goes straight on to "Scenes_Login", whose arrival the
// login manager answers by preparing the game manager.
#include <functional>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"

namespace launch {

inline constexpr const char* kLauncherScene = "Scenes_Launcher";
inline constexpr const char* kLoginScene = "Scenes_Login";
// The built-in text id of the launch screen's loading line.
inline constexpr int kLoadingTextId = 205;

class LaunchManager {
 public:
  static LaunchManager& Instance();

  // HEAD of the client's check-online address; the online state follows the
  // answer (1 for a 200 reply, 0 for any other reply); failed transfers are
  // tried again (3 attempts) and the callback runs after the last one. An
  // address that is not a web address is logged and not called back.
  engine::Routine CheckAppState(std::function<void()> done);
  // HEAD of "{fileServer}{group}/switch/{name}": true only for a 200 reply.
  // Without a valid current group: "Current group is invalid", false.
  engine::Routine CheckFunctionState(std::string name, std::function<void(bool)> done);

  // The current launch group's name (set by the launch configuration).
  void SetCurrentGroupName(std::optional<std::string> name) { group_ = std::move(name); }
  const std::optional<std::string>& CurrentGroupName() const { return group_; }
  // The address checked by CheckAppState; by default the client's
  // check-online address. Tests point it at a local server.
  void SetCheckOnlineUrl(std::optional<std::string> url) { checkOnlineUrl_ = std::move(url); }
  std::string CheckOnlineUrl() const;
  void SetFileServerUrl(std::optional<std::string> url) { fileServerUrl_ = std::move(url); }
  std::string FileServerUrl() const;
  // The launch group's folder path (set when the launch files are loaded).
  void SetGroupFolder(std::optional<std::string> folder) { groupFolder_ = std::move(folder); }
  // "<group folder>/debug.json"; throws std::logic_error when the launch
  // group has not been loaded.
  std::string DebugFilePath() const;
  // Attempts per check (3).
  static constexpr int kAttempts = 3;

 private:
  std::optional<std::string> group_;
  std::optional<std::string> checkOnlineUrl_;
  std::optional<std::string> fileServerUrl_;
  std::optional<std::string> groupFolder_;
};

// The launcher scene's entry: hands over to the login scene when it starts.
class LauncherEntry : public engine::Behaviour {
 public:
  void Start() override;
};

// Registers "Scenes_Launcher" (an object "Launcher" with its entry).
void RegisterLauncherScene();

}  // namespace launch
