#pragma once
// Fixed texts of the framework: the message names sent through the facade
// and the names under which the managers are registered with it. The
// registry keys are these texts, not class names.
#include <array>
#include <string_view>

namespace core {

struct NotiConst {
  static constexpr std::string_view START_UP = "StartUp";
  static constexpr std::string_view DISPATCH_MESSAGE = "DispatchMessage";
  static constexpr std::string_view UPDATE_MESSAGE = "UpdateMessage";
  static constexpr std::string_view UPDATE_EXTRACT = "UpdateExtract";
  static constexpr std::string_view UPDATE_DOWNLOAD = "UpdateDownload";
  static constexpr std::string_view UPDATE_PROGRESS = "UpdateProgress";
};

struct ManagerName {
  static constexpr std::string_view LoginManager = "LoginManager";
  static constexpr std::string_view Lua = "LuaManager";
  static constexpr std::string_view SceneScheduler = "SceneScheduler";
  static constexpr std::string_view BundleManager = "BundleManager";
  static constexpr std::string_view Panel = "PanelManager";
  static constexpr std::string_view Timer = "TimeManager";
  static constexpr std::string_view Resource = "ResourceManager";
  static constexpr std::string_view Thread = "ThreadManager";
  static constexpr std::string_view Game = "GameManager";
  static constexpr std::string_view UserInput = "UserInput";
  static constexpr std::string_view AudioMgr = "AudioMgr";
  static constexpr std::string_view PushMgr = "PushMgr";
  static constexpr std::string_view VaskShareManager = "VaskShareManager";
  static constexpr std::string_view DownloadManager = "DownloadManager";
  static constexpr std::string_view Network = "NetworkManager";
  static constexpr std::string_view ObjectPool = "ObjectPoolManager";
  static constexpr std::string_view SceneLoad = "SceneLoadManager";

  // The managers the start-up command registers, in its order.
  static constexpr std::array<std::string_view, 14> StartUpOrder = {
      LoginManager, Lua,  SceneScheduler, BundleManager, Panel,   Timer,            Resource,
      Thread,       Game, UserInput,      AudioMgr,      PushMgr, VaskShareManager, DownloadManager};
};

}  // namespace core
