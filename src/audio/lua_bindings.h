#pragma once
// The audio manager as the scripts see it ("AudioManager", reached through
// ClientFramework.LuaHelper.GetAudioManager()): Init and Clear, id plays,
// the stop of a source that a play (a voice line, say) returned, the
// music's stop, fade and volumes, the listener's placement mode, and the
// SoundType names. InstallAudioBindings adds the binder once.
namespace lua {
class State;
}

namespace audio {

void BindAudio(lua::State& state);
// Adds BindAudio to the script state's binders (once per world); call
// before the script state starts.
void InstallAudioBindings();

}  // namespace audio
