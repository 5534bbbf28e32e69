#pragma once
// The state holders that advance in the engine's frame (particle systems,
// trails, animations, animators, audio sources): their live lists and the
// one frame hook that steps them, in that order, after the Updates. Engine
// internals.
#include "engine/core/live_list.h"

namespace engine {

class ParticleSystem;
class TrailRenderer;
class Animation;
class Animator;
class AudioSource;

namespace detail {

LiveList<ParticleSystem>& Particles();
LiveList<TrailRenderer>& Trails();
LiveList<Animation>& Animations();
LiveList<Animator>& Animators();
LiveList<AudioSource>& AudioSources();
// Installs the frame hook on first use.
void EnsureFrameHook();

}  // namespace detail
}  // namespace engine
