#include "audio/lua_bindings.h"

#include <functional>
#include <optional>
#include <utility>

#include "audio/audio_manager.h"
#include "engine/audio/audio.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/stack.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace audio {

void BindAudio(lua::State& s) {
  using M = AudioManager;
  lua::Enum(s.L(), "SoundType", {{"BGM", 0}, {"SE", 1}, {"Skill", 2}});
  s.BindClass<M>("AudioManager")
      .Base<core::Manager>()
      .Method("Init", [](M& m) { m.Init(); })
      .Method("Clear", [](M& m) { m.Clear(); })
      .Method("Play", [](M& m, int type, int id) { return m.Play(static_cast<SoundType>(type), id); })
      // Stops a source that a play returned (an id play's, a voice line's)
      // and gives it back; a source given back already is left alone.
      .Method("Stop", [](M& m, engine::AudioSource* source) { m.Stop(source); })
      .Method("StopBGM", [](M& m) { m.StopBGM(); })
      .Method("FadeBGMTo",
              [](M& m, float factor, bool fadeIn, std::optional<lua::LuaFunction> done) {
                std::function<void()> action;
                if (done && *done) action = [fn = std::move(*done)] { fn.Invoke(); };
                m.FadeBGMTo(factor, fadeIn, std::move(action));
              })
      .Method("SetBgmVolume", [](M& m, float volume) { m.SetBgmVolume(volume); })
      .Method("SetSEVolume", [](M& m, float volume) { m.SetSEVolume(volume); })
      .Property("BgmVolume", [](M& m) { return m.BgmVolume(); })
      .Property("SEVolume", [](M& m) { return m.SEVolume(); })
      .Property("SkillVolume", [](M& m) { return m.SkillVolume; }, [](M& m, float v) { m.SkillVolume = v; })
      .StaticProperty("CameraModuleMode", [] { return M::CameraModuleMode; },
                      [](bool on) { M::CameraModuleMode = on; });
}

void InstallAudioBindings() {
  // Once per process: a second binder would give every member a duplicate overload.
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindAudio);
    return true;
  }();
  (void)bound;
}

}  // namespace audio
