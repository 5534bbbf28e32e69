#pragma once
// Application constants: build switches, names of the files the resource
// update reads and writes, names of preference entries, and four class-wide
// settings. Every one of them is published to the scripts; the numbers and
// switches are published as the values the scripts were built against
// (ScriptValue below), which for LuaBundleMode differs from the native value.
#include <string>
#include <string_view>

namespace core {

struct AppConst {
  static constexpr bool DebugMode = false;
  static constexpr bool LuaByteMode = true;
  static constexpr bool LuaBundleMode = true;
  static constexpr int TimerInterval = 1;
  static constexpr int GameFrameRate = 60;
  static constexpr std::string_view AppName = "ZQPrj";
  static constexpr std::string_view LuaTempDir = "Lua/";
  static constexpr std::string_view AppPrefix = "ZQPrj_";
  static constexpr std::string_view ExtName = ".kyrel3d";
  // The folder of packaged read-only files inside the application package.
  static constexpr std::string_view AssetDir = "assets";
  // A development web server on the local machine.
  static constexpr std::string_view WebUrl = "http://localhost:6688/";
  static constexpr std::string_view ABZipFileName = "/ABFiles.zip";
  static constexpr std::string_view ClientVersionName = "/client.json";
  static constexpr std::string_view FilesSizeName = "files.txt";
  static constexpr std::string_view FilesTextVerifyName = "files_verify.txt";
  static constexpr std::string_view FilesMD5Name = "files.md5";
  static constexpr std::string_view VersionCodeOrBuildNumber = "VersionCodeOrBuildNumber";
  static constexpr std::string_view ZipInfoFileName = "/zipinfo.txt";
  // Preference entry names (not keys of any cipher).
  static constexpr std::string_view IsMiniClient = "ThisisMiniClient";
  static constexpr std::string_view DecryptKey = "decrypt_to_dpath_finish";
  static constexpr int Online = 1;
  static constexpr int Offline = 2;

  // The numbers the scripts read for the build switches: the script
  // bindings fixed these when they were made, so they are what takes effect
  // on the script side.
  struct ScriptValue {
    static constexpr int DebugMode = 0;
    static constexpr int LuaByteMode = 1;
    static constexpr int LuaBundleMode = 0;
  };

  // Class-wide settings (main thread).
  static bool SceneBundleMode;  // true
  static std::string UserId;    // empty
  static int SocketPort;        // 0
  static std::string SocketAddress;

  // The data path followed by "/ClientFramework", computed at every read.
  static std::string FrameworkRoot();
};

}  // namespace core
