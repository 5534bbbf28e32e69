/*
 * Publishes the effects classes to Lua, mostly through small lambdas that forward to the C++
 * members and turn enums into integers. BindEffects adds the names game scripts use, and
 * BindEffectsProbes adds inspection members to BlurShotManager. Range checks and error handling
 * are left to the classes being called. ScriptAction links the two sides for ZQProfiler: it stores
 * a Lua function as a C++ callable from which the function can be recovered.
 */
#include "effects/lua_bindings.h"

#include <optional>
#include <string>

#include "effects/blur/blur_shot_manager.h"
#include "effects/device/device_tool.h"
#include "effects/scene/zq_profiler.h"
#include "effects/ui/effect_player.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/ref.h"

namespace effects {

namespace {
// A script function held as a C++ action, so that scripts read back what they set.
struct ScriptAction {
  // Held in a named type because the RefreshAction getter asks for exactly this type through
  // target; a lambda capturing the function could be called but not recognised there.
  lua::LuaFunction fn;
  void operator()() const { fn.Invoke(); }
};
}  // namespace

void BindEffects(lua::State& s) {
  using D = DeviceTool;
  // The numbers repeat the C++ enum by hand and must change with it: MemoryLevel reaches scripts
  // as an int, so a Low device compares equal to DeviceLevel.Low only while both are 0.
  lua::Enum(s.L(), "DeviceLevel", {{"Low", 0}, {"Medium", 1}, {"High", 2}});
  // Enum values are plain integers in scripts, so the conversion is the identity: 2 gives 2, which
  // equals DeviceLevel.High, and an unlisted 7 comes back as 7.
  lua::Function(s.L(), "DeviceLevel.IntToEnum", [](int v) { return v; });
  lua::Enum(s.L(), "AntiAliasingLevel", {{"Low", 0}, {"Medium", 1}, {"High", 2}});
  // Only getters are bound: DeviceTool returns a Resolution by value, so writing to one would not
  // alter the screen.
  s.BindClass<Resolution>("Resolution")
      .Property("width", [](const Resolution& r) { return r.width; })
      .Property("height", [](const Resolution& r) { return r.height; })
      .Property("refreshRate", [](const Resolution& r) { return r.refreshRate; });
  // DevWidth and DevHeight are bound by address, so an assignment in a script changes the design
  // size the next ResolutionScale uses. The other properties run their function at every read,
  // which can have effects: MemoryLevel writes two log lines, and the first RawResolution fixes
  // the native size, so it has to happen before the screen is resized.
  s.BindClass<D>("DeviceTool")
      .Constructor<>()
      .StaticProperty("DevWidth", &D::DevWidth)
      .StaticProperty("DevHeight", &D::DevHeight)
      .StaticProperty("DeviceModel", [] { return D::DeviceModel(); })
      .StaticProperty("GPUName", [] { return D::GPUName(); })
      .StaticProperty("iOSGeneration", [] { return D::iOSGeneration(); })
      .StaticProperty("RelResolution", [] { return D::RelResolution(); })
      .StaticProperty("RealWidth", [] { return D::RealWidth(); })
      .StaticProperty("RealHeight", [] { return D::RealHeight(); })
      .StaticProperty("RawResolution", [] { return D::RawResolution(); })
      .StaticProperty("IsLowAndroidLevel", [] { return D::IsLowAndroidLevel(); })
      .StaticProperty("MemoryLevel", [] { return static_cast<int>(D::MemoryLevel()); })
      .StaticProperty("eAALevel", [] { return D::eAALevel(); })
      .Static("ResolutionScale", [](float scale) { D::ResolutionScale(scale); })
      .Static("KeepResolution", [] { D::KeepResolution(); })
      .Static("SetShaerLodLevel", [](int lod) { D::SetShaerLodLevel(lod); })
      .Static("SetAntiAliasing", [](int level) { D::SetAntiAliasing(level); })
      .Static("EnableAntiAliasing", [](bool on) { D::EnableAntiAliasing(on); })
      .Static("SetTextureQuality", [](int q) { D::SetTextureQuality(q); })
      .Static("PowerSaveMode", [](bool on) { D::PowerSaveMode(on); })
      .Static("ApplyGraphicLevel", [](int level) { D::ApplyGraphicLevel(level); });

  s.BindClass<ZQProfiler>("ZQProfiler")
      .Base<engine::Behaviour>()
      .Property("RefreshInterval", &ZQProfiler::RefreshInterval)
      // A script function, read back as the function itself (nil clears it;
      // an action set from C++ reads as nil).
      .Property("RefreshAction",
                [](ZQProfiler& p) -> std::optional<lua::LuaFunction> {
                  // An empty action and one holding another callable type both give a null target,
                  // so both end in the nil return.
                  if (const auto* a = p.RefreshAction.target<ScriptAction>()) return a->fn;
                  return std::nullopt;
                },
                [](ZQProfiler& p, std::optional<lua::LuaFunction> fn) {
                  // Two tests, because nil arrives as an empty optional while a handle that is
                  // present may still hold no function. Storing such a handle would make
                  // RefreshAction look set with nothing to call.
                  if (fn && *fn) p.RefreshAction = ScriptAction{std::move(*fn)};
                  else p.RefreshAction = nullptr;
                })
      .Property("FPS", [](ZQProfiler& p) { return p.FPS(); })
      .StaticProperty("TotalUsedMemory", [] { return ZQProfiler::TotalUsedMemory(); })
      .StaticProperty("TotalAllocMemory", [] { return ZQProfiler::TotalAllocMemory(); })
      .StaticProperty("ManagedUsedMemory", [] { return ZQProfiler::ManagedUsedMemory(); })
      .StaticProperty("ManagedAllocMemory", [] { return ZQProfiler::ManagedAllocMemory(); });

  using B = BlurShotManager;
  // Lua_Snapshot is bound for two argument lists: without arguments the settings are left to
  // BlurShotManager, with three the script chooses them.
  s.BindClass<B>("BlurShotManager")
      .Constructor<>()
      .Static("Lua_Snapshot", [] { B::Lua_Snapshot(); })
      .Static("Lua_Snapshot", [](int down, float spread, int iterations) { B::Lua_Snapshot(down, spread, iterations); })
      .Static("Lua_Mount", [](engine::GameObject* parent, float depth) { B::Lua_Mount(parent, depth); })
      .Static("Lua_Remove", [] { B::Lua_Remove(); });

  // All six arguments are floats, so a swapped pair raises no error: the position comes first,
  // then the move, hold and highlight times. No constructor is bound, as a component belongs to a
  // game object.
  s.BindClass<EffectPlayer>("EffectPlayer")
      .Base<engine::Behaviour>()
      .Method("PlayEffect", [](EffectPlayer& p, float x, float y, float z, float moveTime, float holdTime,
                               float highlightTime) { p.PlayEffect(x, y, z, moveTime, holdTime, highlightTime); });
}

void BindEffectsProbes(lua::State& s) {
  using B = BlurShotManager;
  // Uses the same class and name as BindEffects, so probes find these members under
  // BlurShotManager too. The size readers test ShotTexture before using it, since there may be no
  // shot to measure.
  s.BindClass<B>("BlurShotManager")
      // For a person to look at: the current shot written as PNG (false without one).
      .Static("WritePng", [](const std::string& path) { return B::Instance().WritePng(path); })
      // The current shot's size (0, 0 without one) and the copy mounted last (nil without one).
      .StaticProperty("ShotWidth", [] { return B::Instance().ShotTexture() ? B::Instance().ShotTexture()->width() : 0; })
      .StaticProperty("ShotHeight",
                      [] { return B::Instance().ShotTexture() ? B::Instance().ShotTexture()->height() : 0; })
      .StaticProperty("MountedShot", [] { return B::Instance().MountedShot(); });
}

}  // namespace effects
