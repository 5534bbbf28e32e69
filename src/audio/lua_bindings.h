#pragma once
// The audio layer's script names: AudioSource, the source a voice or a
// sound plays on (what KyrelActorCtrl.PlayVoice and RandomPlayVoice give
// the scripts).
namespace lua {
class State;
}

namespace audio {

void BindAudio(lua::State& state);

}  // namespace audio
