#pragma once
// The client's script file loader. Every script file that the state loads or
// requires is read through ReadFile: names of server-side scripts are
// refused, every other name is read from the preloaded script bundles (the
// resource manager's LoadLuaFile, wired at start-up). Without that source the
// loader reads the data folder's "lua/" tree, so the client's own scripts run
// before the bundle layer is up.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace script {

class LuaLoader {
 public:
  using Source = std::function<std::optional<std::string>(const std::string& name)>;

  // Makes itself the process-wide current loader (replacing an earlier one)
  // and switches bundle mode on.
  LuaLoader();
  ~LuaLoader();
  LuaLoader(const LuaLoader&) = delete;
  LuaLoader& operator=(const LuaLoader&) = delete;

  static LuaLoader* Current();
  bool beZip() const { return beZip_; }

  // The bytes of the script, or nothing when no source holds it. Throws
  // std::runtime_error("can't read NAME: invalid client file") for a
  // server-side script name.
  std::optional<std::string> ReadFile(const std::string& name) const;

  // True for names the client must never run: ending, in any case, with
  // "_GS", "_GC", "_LS", "_C2S" or "_S" (after dropping a ".lua" extension:
  // the script bundles give "Name_GS.lua" the same asset as "Name_GS").
  static bool IsRefusedName(std::string_view name);

  // The script bundles' reader (ResourceManager.LoadLuaFile).
  static void SetSource(Source source);
  // When on, a script that the source does not hold is read from the data
  // folder's "lua/" tree (a development and demo setting; off by default, so
  // a wired source is the only one).
  static void SetLooseFallback(bool on);
  // The loose-file fallback: <root>/<name>.lua with the name kept inside root.
  static std::optional<std::string> ReadLooseFile(const std::string& root, const std::string& name);

 private:
  bool beZip_ = false;
};

}  // namespace script
