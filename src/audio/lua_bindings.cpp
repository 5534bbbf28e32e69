#include "audio/lua_bindings.h"

#include <functional>
#include <optional>
#include <utility>

#include "audio_types/volume_ctrl.h"
#include "assets/resource_manager.h"
#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/audio/audio.h"
#include "engine/core/resets.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/stack.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace audio {

namespace {

AudioManager* Manager() {
  return core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr);
}

// What a script gets of a play: its handle, or nil when nothing plays.
lua::Owned<PlayHandle> Handed(const AudioManager& m, engine::AudioSource* source) {
  return {source ? new PlayHandle(m.HandleOf(source)) : nullptr};
}

engine::AudioSource* Held(const PlayHandle& p) {
  const AudioManager* m = Manager();
  return m ? m->SourceOf(p) : nullptr;
}

}  // namespace

void BindAudio(lua::State& s) {
  using M = AudioManager;
  lua::Enum(s.L(), "SoundType", {{"BGM", 0}, {"SE", 1}, {"Skill", 2}});
  // A play as a script holds it. Its source reads as nil once the play is
  // over, as the source may then serve another sound.
  s.BindClass<PlayHandle>("AudioPlay")
      .Property("playId", [](PlayHandle& p) { return p.playId; })
      .Property("source", [](PlayHandle& p) { return Held(p); })
      .Property("isPlaying", [](PlayHandle& p) {
        engine::AudioSource* a = Held(p);
        return a && a->isPlaying();
      });
  // The music ducking a voice may play with; scripts make one with New.
  s.BindClass<VolumeCtrl>("AudioConfig.VolumeCtrl")
      .Constructor<>()
      .Property("VolumeRate", &VolumeCtrl::VolumeRate)
      .Property("CtrlTime", &VolumeCtrl::CtrlTime);
  s.BindClass<M>("AudioManager")
      .Base<core::Manager>()
      .Method("Init", [](M& m) { m.Init(); })
      .Method("Clear", [](M& m) { m.Clear(); })
      .Method("Play", [](M& m, int type, int id) { return Handed(m, m.Play(static_cast<SoundType>(type), id)); })
      // A play's handle stops that play alone: a sound that has ended left
      // its source to the next one, which plays on.
      .Method("Stop", [](M& m, PlayHandle& play) { m.Stop(play); })
      // The same for a source with the number of its play.
      .Method("Stop", [](M& m, engine::AudioSource* source, std::uint64_t playId) {
        m.Stop(source, playId);
      })
      // A source by itself (one a script found on an object) is stopped and
      // given back whatever plays on it.
      .Method("Stop", [](M& m, engine::AudioSource* source) { m.Stop(source); })
      .Method("PlayIdOf", [](M& m, engine::AudioSource* source) { return m.PlayIdOf(source); })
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
  // The cached effect clips go with the resource tables at a return to the
  // launcher: a patch's sounds play in the next session. So does the music:
  // its bundle, which it holds while it plays, has just been unloaded with
  // every other; played on, the next session's same music would be taken
  // for it and never read from the bundle then in use, and its release
  // would give back a hold of that bundle that it does not have.
  assets::ResourceManager::hooks().resetTables["audio::AudioManager"] = [] {
    if (auto* audio = core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr)) {
      audio->StopMusic();
      audio->ReleaseClipCache();
    }
  };
  // Once per world: a second binder would give every member a duplicate overload.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindAudio);
  });
}

}  // namespace audio
