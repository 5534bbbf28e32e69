#include "audio/lua_bindings.h"

#include "engine/audio.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace audio {

void BindAudio(lua::State& s) {
  using engine::AudioSource;
  s.BindClass<AudioSource>("AudioSource")
      .Base<engine::Behaviour>()
      .Property("isPlaying", [](AudioSource& a) { return a.isPlaying(); })
      .Property("loop", [](AudioSource& a) { return a.loop; }, [](AudioSource& a, bool on) { a.loop = on; })
      .Property("volume", [](AudioSource& a) { return a.volume; }, [](AudioSource& a, float v) { a.volume = v; })
      .Property("pitch", [](AudioSource& a) { return a.pitch; }, [](AudioSource& a, float v) { a.pitch = v; })
      .Method("Stop", [](AudioSource& a) { a.Stop(); })
      .Method("Pause", [](AudioSource& a) { a.Pause(); })
      .Method("UnPause", [](AudioSource& a) { a.UnPause(); });
}

}  // namespace audio
