#pragma once
// The state holders that advance in the engine's frame (particle systems,
// trails, animations, animators, audio sources): their live lists and the
// one frame hook that steps them, in that order, after the Updates. Engine
// internals.
#include <nlohmann/json.hpp>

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

// Template property readers shared by the state holders' registrations.
template <class T, class F>
void Num(const nlohmann::json& j, const char* key, F& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number()) out = it->get<F>();
}
inline void Flag(const nlohmann::json& j, const char* key, bool& out) {
  if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}

}  // namespace detail
}  // namespace engine
