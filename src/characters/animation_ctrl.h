#pragma once
// Plays the clips of one character or creature model by animation type
// instead of by clip name. The model's base name comes from its first clip
// ("Ani_" + base + type suffix, or "Ani_" + base + "_" + variant + suffix);
// each type then gets the clip name of its suffix (or the idle clip when the
// model lacks it) and is started with the wrap mode, layer, restart rule and
// cross-fade time that the type prescribes. Also pauses and resumes every
// clip, sets speeds, poses a model from a clip and answers length questions.
//
// One controller per model, owned by the model's actor (ActorCtrlBase,
// m_kAnimCtrl). It is an engine object only so that scripts holding it see
// it as absent once its actor has gone.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
}

namespace characters {

class ActorCtrlBase;

enum class AnimType : std::int32_t {
  IDLE = 0,
  SPE_IDLE = 1,
  BORN = 2,
  WALK = 3,
  DASH = 4,
  DASH_BACK = 5,
  ATTACK = 6,
  PREPARE = 7,
  SKILL1 = 8,
  SKILL2 = 9,
  SKILL3 = 10,
  SKILL4 = 11,
  SKILL5 = 12,
  SKILL6 = 13,
  SKILL7 = 14,
  SKILL8 = 15,
  SKILL9 = 16,
  SKILL10 = 17,
  STUN = 18,
  HURT = 19,
  WIN1 = 20,
  DIE = 21,
  ATTACK_SPE = 22,
  WAVE = 23,
  EVOL = 24,
  DRAWCARD_JUMP1 = 25,
  ATTACK2 = 26,
  SHOW1 = 27,
  SHOW2 = 28,
  SHOW3 = 29,
  WIN2 = 30,
  IDLE2 = 31,
  COLLECT_1 = 32,
  RUN1 = 33,
  RUN2 = 34,
  RUN3 = 35,
  FALLDOWN1 = 36,
  SLIDE1 = 37,
  NONE = 38,
};

// Number of types with a clip suffix (IDLE .. SLIDE1).
inline constexpr int kAnimTypeCount = 38;

class AnimationCtrl : public engine::Object, public std::enable_shared_from_this<AnimationCtrl> {
 public:
  using NameList = std::vector<std::string>;

  // Binds to the legacy animation component of the actor's object (none
  // when the actor is none or its object has no such component).
  explicit AnimationCtrl(ActorCtrlBase* actor);

  // Derives the model's base name from its first clip and builds the clip
  // list of every type from IDLE to SLIDE1.
  void SetAnimNames();
  // Rebuilds one type's list ("" = no variant).
  void SetAnimName(AnimType type, const std::string& variant);

  // Plays a type; the result is the index of the chosen name in the type's
  // list (0 without component or for a type out of range).
  int CallAnim(AnimType type);
  int CallAnim(AnimType type, bool flag);
  int CallAnim(AnimType type, float fadeTime, engine::WrapMode wrapMode, bool flag);
  int CallAnim(AnimType type, float fadeTime, engine::WrapMode wrapMode, float speed, bool flag);
  // Starts a type's clip at a fraction of its length (0 start, 1 end).
  void CallAnimWithTime(AnimType type, float fadeTime, engine::WrapMode wrapMode, int layer, float speed,
                        float startFraction);
  // The end of the born clip, then the special idle looping.
  void PlayGetHeroAnim();
  // The special idle, or the idle when the model has none.
  void PlaySpeIdle();

  void Stop();
  void Stop(AnimType type);
  void Pause(bool pause);
  bool SetAnimSpeed(AnimType type, float speed);
  // Poses the target from the type's first clip at the time (wrapped into
  // the clip); nothing plays and no clip state changes.
  void Sample(engine::GameObject* target, AnimType type, float time);

  bool IsPlaying() const;
  bool IsPlayingAnim(AnimType type);
  float GetAnimLength(AnimType type);
  float GetRemainLength(AnimType type);

  // Inspection.
  float FadeTime() const { return m_fFadeTime; }
  const std::string& ModelName() const { return m_sModelName; }
  const std::string& CurAnimName() const { return m_sCurAnimName; }
  bool IsPaused() const { return m_bPaused; }
  // The type's list (empty for NONE, for values out of range and before the
  // names are built).
  const NameList& AnimNames(AnimType type) const;
  static const std::string& Suffix(AnimType type);
  engine::Animation* AnimationComponent() const { return m_kAnimation.get(); }
  ActorCtrlBase* Actor() const { return m_kActorCtrl.get(); }

 private:
  int PlayAnimFromList(AnimType type, const NameList& names, float fadeTime, engine::WrapMode wrapMode, int layer,
                       bool restart, float speed);
  // The special idle clip's state; none when the model has none (its list
  // then names the idle clip).
  engine::AnimationState* SpecialIdle();
  // A uniform index into a list of n names from the client's random stream
  // (0 for n <= 1, without a draw).
  static int Draw(std::size_t n);
  // The first clip's base name (into m_sModelName): "Ani_" and every type
  // suffix removed, a trailing "_" + variant dropped unless the model's idle
  // clip is named after the longer name, and any folder in front dropped.
  void DeriveModelName(const std::string& firstClip);
  // "Ani_" + base name (+ "_" + variant) + suffix, in a reused string.
  const std::string& ClipName(std::string_view variant, std::string_view suffix);

  float m_fFadeTime = 0.12f;
  std::array<NameList, kAnimTypeCount> m_kAnimNames;
  engine::Ref<ActorCtrlBase> m_kActorCtrl;
  engine::Ref<engine::Animation> m_kAnimation;
  std::string m_sModelName;
  std::string m_sCurAnimName;
  // The speeds recorded by a pause: the first m_nPausedCount entries; the
  // entries (and their names' capacity) are kept for the next pause, so that
  // pausing and resuming allocate nothing once warmed up.
  std::vector<std::pair<std::string, float>> m_kPausedSpeeds;
  std::size_t m_nPausedCount = 0;
  bool m_bPaused = false;
  std::string m_sScratch;    // the first clip's name while the base is derived
  std::string m_sCandidate;  // the clip name being formed
};

}  // namespace characters
