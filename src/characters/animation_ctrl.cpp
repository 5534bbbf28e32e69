/*
 * Turns an animation type into a clip name of the actor's model and plays, poses, pauses or
 * measures that clip on the actor's Animation component. The names come first: SetAnimNames
 * derives the model name from the first clip and gives each type one name, falling back to another
 * clip where the model lacks the type's own. Later calls look the type up in those lists, and a
 * type with an empty list plays nothing. The CallAnim overloads end in the one with a speed, which
 * applies the type's rule from RuleOf and passes on to PlayAnimFromList.
 */
#include "characters/animation_ctrl.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "characters/actor_ctrl_base.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/math/random.h"

namespace characters {

namespace {

using engine::Debug;
using engine::WrapMode;

// Indexed by the value of AnimType, so the order must follow the enum. Types may share a suffix:
// entries 0 and 18 both name the idle clip. An entry left out at the end would be a null pointer,
// from which SuffixStrings can't build a string.
constexpr std::array<const char*, kAnimTypeCount> kSuffixes = {
    "_Idle_01",   "_Idle_Spe_01", "_Born_01",    "_Run_01",     "_Dash_01",     "_DashBack_01",
    "_Atk_01",    "_Prepare_01",  "_Skill_01",   "_Skill_02",   "_Skill_03",    "_Skill_04",
    "_Skill_05",  "_Skill_06",    "_Skill_07",   "_Skill_08",   "_Skill_09",    "_Skill_10",
    "_Idle_01",   "_Hurt_01",     "_Won_01",     "_Death_01",   "_Atk_Spe_01",  "_Wave_01",
    "_Evo_01",    "_DrawCard_Jump_01", "_Atk_02", "_Show_01",   "_Show_02",     "_Show_03",
    "_Won_01",    "_Idle_02",     "_Collect_01", "_Run_01",     "_Run_02",      "_Run_03",
    "_Fall_01",   "_Slide_01"};

// Built once, on the first call, so that Suffix can hand out references that stay valid and
// lookups allocate nothing.
const std::array<std::string, kAnimTypeCount>& SuffixStrings() {
  static const std::array<std::string, kAnimTypeCount> s = [] {
    std::array<std::string, kAnimTypeCount> out;
    for (int i = 0; i < kAnimTypeCount; ++i) out[i] = kSuffixes[i];
    return out;
  }();
  return s;
}

// As unsigned, a negative value becomes a huge one, so the single comparison refuses both ends.
bool InRange(AnimType t) { return static_cast<std::uint32_t>(t) < static_cast<std::uint32_t>(kAnimTypeCount); }

void RemoveAll(std::string& s, std::string_view what) {
  // An empty text is found at every position and erasing it removes nothing, so the loop below
  // would not end.
  if (what.empty()) return;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

std::string AfterLastSlash(const std::string& s) {
  const std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// The types whose state takes the speed given to CallAnim. For the others PlayAnimFromList leaves
// the state's speed as it was, except BORN, which it sets to 1.
bool TakesSpeed(AnimType t) {
  return t == AnimType::ATTACK || t == AnimType::PREPARE || t == AnimType::ATTACK2 ||
         (t >= AnimType::SKILL1 && t <= AnimType::SKILL10);
}

// How each type is started: wrap mode, layer, restart at 0, and the fade
// (negative: the caller's cross-fade time).
struct PlayRule {
  WrapMode wrap;
  int layer;
  bool restart;
  float fade;
};
constexpr float kGiven = -1.0f;
// The attack and skill rows take the caller's wrap mode (Default: once).
constexpr WrapMode kCallerWrap = static_cast<WrapMode>(-1);

PlayRule RuleOf(AnimType t) {
  switch (t) {
    case AnimType::IDLE: return {WrapMode::Loop, 0, false, kGiven};
    case AnimType::SPE_IDLE: return {WrapMode::Loop, 1, true, 0.0f};
    case AnimType::BORN: return {WrapMode::Once, 1, true, kGiven};
    case AnimType::WALK:
    case AnimType::STUN:
    case AnimType::WAVE: return {WrapMode::Loop, 1, false, kGiven};
    case AnimType::DASH:
    case AnimType::DASH_BACK:
    case AnimType::WIN2: return {WrapMode::Once, 1, false, kGiven};
    case AnimType::PREPARE:
    case AnimType::WIN1: return {WrapMode::ClampForever, 1, false, kGiven};
    case AnimType::HURT: return {WrapMode::Once, 0, false, kGiven};
    // The only rule on layer 2. CallAnim also stops everything else before it starts this type.
    case AnimType::DIE: return {WrapMode::ClampForever, 2, false, 0.0f};
    case AnimType::EVOL:
    case AnimType::DRAWCARD_JUMP1: return {WrapMode::ClampForever, 1, false, 0.0f};
    case AnimType::SHOW1:
    case AnimType::SHOW2: return {WrapMode::ClampForever, 1, true, 0.0f};
    case AnimType::SHOW3: return {WrapMode::Loop, 1, true, 0.0f};
    case AnimType::IDLE2: return {WrapMode::Once, 1, true, kGiven};
    case AnimType::COLLECT_1: return {WrapMode::Loop, 1, true, kGiven};
    case AnimType::RUN1:
    case AnimType::RUN2:
    case AnimType::RUN3: return {WrapMode::Loop, 1, true, 0.0f};
    // A fixed fade: the caller's cross-fade time is used only in the rows marked kGiven.
    case AnimType::FALLDOWN1: return {WrapMode::Once, 1, true, 0.24f};
    case AnimType::SLIDE1: return {WrapMode::Once, 1, true, 0.0f};
    case AnimType::NONE: return {WrapMode::Loop, 1, true, kGiven};
    default: return {kCallerWrap, 1, false, kGiven};  // ATTACK, ATTACK2, ATTACK_SPE, SKILL1..SKILL10
  }
}

// A clip time reduced by whole lengths until it lies within the clip; a
// clip of length 0 (or less) keeps no time at all.
float Reduce(float time, float length) {
  // Written as a negated comparison so that a length that is no number is caught too.
  if (!(length > 0.0f) || !std::isfinite(time)) return 0.0f;
  if (time > length) {
    time = std::fmod(time, length);
    // A whole number of lengths means the clip's end, not its start: with length 2, a time of 5
    // becomes 1, but 4 becomes 2 rather than 0.
    if (time == 0.0f) time = length;
  }
  return time;
}

const AnimationCtrl::NameList& EmptyList() {
  static const AnimationCtrl::NameList empty;
  return empty;
}

}  // namespace

// Without an actor, or with one that has no Animation component, the reference stays empty; the
// playing methods test for that and do nothing.
AnimationCtrl::AnimationCtrl(ActorCtrlBase* actor) : m_kActorCtrl(actor) {
  if (actor) m_kAnimation = engine::Ref<engine::Animation>(actor->GetComponent<engine::Animation>());
}

const std::string& AnimationCtrl::Suffix(AnimType type) {
  static const std::string none;
  return InRange(type) ? SuffixStrings()[static_cast<int>(type)] : none;
}

const AnimationCtrl::NameList& AnimationCtrl::AnimNames(AnimType type) const {
  return InRange(type) ? m_kAnimNames[static_cast<int>(type)] : EmptyList();
}

// Strips the prefix and the type suffixes from a clip name, then looks for the longest remaining
// name that has an idle clip. For "Ani_Red_Bear_B_Run_01" the rest is "Red_Bear_B"; if that has no
// idle clip, "Red_Bear" is tried next. The result is left in m_sModelName, which ClipName reads.
void AnimationCtrl::DeriveModelName(const std::string& firstClip) {
  std::string& name = m_sScratch;
  name = firstClip;
  RemoveAll(name, "Ani_");
  for (const std::string& suffix : SuffixStrings()) RemoveAll(name, suffix);
  // A base name may hold "_" itself (Red_Bear): the trailing part is a
  // variant only when the model has no idle clip named after the whole name.
  engine::Animation* anim = m_kAnimation.get();
  // The part before `end` is the name under trial; each round cuts one more "_" part off its tail.
  // The searches start at end - 1 to stay inside that part, and at 0 for an empty one, where the
  // subtraction would wrap round.
  for (std::size_t end = name.size();;) {
    const std::size_t slash = name.rfind('/', end == 0 ? 0 : end - 1);
    const std::size_t from = slash == std::string::npos || slash >= end ? 0 : slash + 1;
    m_sModelName.assign(name, from, end - from);
    if (anim && (*anim)[ClipName(std::string_view(), Suffix(AnimType::IDLE))]) return;
    const std::size_t cut = name.rfind('_', end == 0 ? 0 : end - 1);
    if (cut == std::string::npos || cut >= end) break;
    end = cut;
  }
  // No trial name has an idle clip: drop just the last "_" part and whatever stands before the
  // last slash.
  const std::size_t cut = name.rfind('_');
  if (cut != std::string::npos) name.erase(cut);
  m_sModelName = AfterLastSlash(name);
}

// Builds the name in a shared buffer, so the reference holds only until the next call; copy it
// before calling again. Model "Red_Bear", variant "B" and suffix "_Run_01" give
// "Ani_Red_Bear_B_Run_01".
const std::string& AnimationCtrl::ClipName(std::string_view variant, std::string_view suffix) {
  std::string& out = m_sCandidate;
  out.assign("Ani_").append(m_sModelName);
  if (!variant.empty()) out.append("_").append(variant);
  out.append(suffix);
  return out;
}

void AnimationCtrl::SetAnimNames() {
  engine::Animation* anim = m_kAnimation.get();
  // Without clips there is no name to derive, and the lists keep what they held.
  if (!anim || anim->states().empty()) return;
  DeriveModelName(anim->states().front()->name);
  for (int t = 0; t < kAnimTypeCount; ++t) SetAnimName(static_cast<AnimType>(t), std::string());
}

// Needs the model name from DeriveModelName. An empty variant asks for the plain clip of the type.
void AnimationCtrl::SetAnimName(AnimType type, const std::string& variant) {
  if (!InRange(type)) return;
  // The type's list becomes one name; its string is reused, so that an
  // actor named again at every spawn from its pool allocates nothing.
  NameList& list = m_kAnimNames[static_cast<int>(type)];
  list.resize(1);
  engine::Animation* anim = m_kAnimation.get();
  const std::string& candidate = ClipName(variant, Suffix(type));
  if (anim && (*anim)[candidate]) {
    list[0] = candidate;
  } else {
    // The fallback drops the variant as well: a missing "Ani_Red_Bear_B_Run_01" gives
    // "Ani_Red_Bear_Idle_01", not the plain run clip. It isn't checked against the model here; if
    // it is missing too, PlayAnimFromList logs that when the type is played.
    list[0] = ClipName(std::string_view(), type == AnimType::BORN ? "_Skill_01" : "_Idle_01");
  }
}

int AnimationCtrl::CallAnim(AnimType type) { return CallAnim(type, m_fFadeTime, WrapMode::Default, 1.0f, true); }
int AnimationCtrl::CallAnim(AnimType type, bool flag) {
  return CallAnim(type, m_fFadeTime, WrapMode::Default, 1.0f, flag);
}
int AnimationCtrl::CallAnim(AnimType type, float fadeTime, WrapMode wrapMode, bool flag) {
  return CallAnim(type, fadeTime, wrapMode, 1.0f, flag);
}

// Returns the index drawn from the type's name list. 0 also comes back when nothing was played, so
// it doesn't tell success from failure.
int AnimationCtrl::CallAnim(AnimType type, float fadeTime, WrapMode wrapMode, float speed, bool /*flag*/) {
  engine::Animation* anim = m_kAnimation.get();
  if (!anim) return 0;
  // NONE itself passes: it plays the idle names, but under its own rule (layer 1, restarted at 0).
  if (static_cast<std::uint32_t>(type) > static_cast<std::uint32_t>(AnimType::NONE)) {
    Debug::LogError("Out of range!" + std::to_string(static_cast<int>(type)));
    return 0;
  }
  if (type == AnimType::DIE) anim->Stop();
  const PlayRule rule = RuleOf(type);
  WrapMode wrap = rule.wrap;
  if (wrap == kCallerWrap) wrap = wrapMode == WrapMode::Default ? WrapMode::Once : wrapMode;
  const float fade = rule.fade == kGiven ? fadeTime : rule.fade;
  const NameList& names = AnimNames(type == AnimType::NONE ? AnimType::IDLE : type);
  return PlayAnimFromList(type, names, fade, wrap, rule.layer, rule.restart, speed);
}

int AnimationCtrl::Draw(std::size_t n) {
  // A single name needs no draw, so playing it doesn't advance the random sequence.
  if (n <= 1) return 0;
  return engine::Random::Range(0, static_cast<int>(n));
}

int AnimationCtrl::PlayAnimFromList(AnimType type, const NameList& names, float fadeTime, WrapMode wrapMode,
                                    int layer, bool restart, float speed) {
  // A type whose names were never built has nothing to play.
  if (names.empty()) return 0;
  const int index = Draw(names.size());
  m_sCurAnimName = names[index];
  engine::Animation* anim = m_kAnimation.get();
  engine::AnimationState* st = anim ? (*anim)[m_sCurAnimName] : nullptr;
  if (!st) {
    Debug::LogError("no this anim:" + m_sCurAnimName);
    return index;
  }
  st->wrapMode = wrapMode;
  st->layer = layer;
  if (restart) st->time = 0.0f;
  if (TakesSpeed(type)) st->speed = speed;
  // A birth clip starts at once, from its first frame and at normal speed, whatever fade the
  // caller gave. The speed is reset because PlayGetHeroAnim leaves 0.75 on the state.
  if (type == AnimType::BORN) {
    st->speed = 1.0f;
    st->time = 0.0f;
    fadeTime = 0.0f;
  }
  anim->CrossFade(m_sCurAnimName, fadeTime);
  return index;
}

// Bypasses RuleOf: wrap mode, layer and speed are the caller's for every type. startFraction is a
// share of the clip, so 0.5 starts a clip of 2 seconds at 1.
void AnimationCtrl::CallAnimWithTime(AnimType type, float fadeTime, WrapMode wrapMode, int layer, float speed,
                                     float startFraction) {
  const NameList& names = AnimNames(type);
  engine::Animation* anim = m_kAnimation.get();
  if (names.empty() || !anim) return;
  m_sCurAnimName = names[Draw(names.size())];
  engine::AnimationState* st = (*anim)[m_sCurAnimName];
  if (!st) {
    Debug::LogError("[CallAnimWithTime]error:" + m_sCurAnimName);
    return;
  }
  st->wrapMode = wrapMode;
  st->layer = layer;
  st->speed = speed;
  // Set after the cross-fade: a clip that starts playing starts from 0.
  anim->CrossFade(m_sCurAnimName, fadeTime);
  st->time = st->length() * startFraction;
}

void AnimationCtrl::PlayGetHeroAnim() {
  engine::Animation* anim = m_kAnimation.get();
  const NameList& born = AnimNames(AnimType::BORN);
  if (!anim || born.empty()) return;
  engine::AnimationState* bornState = (*anim)[born.front()];
  if (bornState) bornState->speed = 0.75f;
  anim->Stop();
  anim->CrossFade(born.front(), 0.3f);
  // The end of the clip; set after the cross-fade, which starts a clip from 0.
  if (bornState) bornState->time = bornState->length() - 0.8f;
  const NameList& speIdle = AnimNames(AnimType::SPE_IDLE);
  engine::AnimationState* idle = SpecialIdle();
  if (!idle) return;
  anim->Stop(speIdle.front());
  idle->wrapMode = WrapMode::Loop;
  // The queued idle runs on layer 0 here; the next CallAnim of SPE_IDLE puts its state back on
  // layer 1.
  idle->layer = 0;
  idle->time = 0.0f;
  anim->Rewind(speIdle.front());
  anim->CrossFadeQueued(speIdle.front(), 0.3f, engine::Animation::QueueMode::CompleteOthers,
                        engine::Animation::PlayMode::StopAll);
}

engine::AnimationState* AnimationCtrl::SpecialIdle() {
  engine::Animation* anim = m_kAnimation.get();
  const NameList& speIdle = AnimNames(AnimType::SPE_IDLE);
  if (!anim || speIdle.empty()) return nullptr;
  // A model without a special idle has the idle clip in that list (its
  // fallback): that is no special idle.
  const NameList& idle = AnimNames(AnimType::IDLE);
  if (!idle.empty() && speIdle.front() == idle.front()) return nullptr;
  return (*anim)[speIdle.front()];
}

void AnimationCtrl::PlaySpeIdle() {
  if (!SpecialIdle()) {
    CallAnim(AnimType::IDLE, m_fFadeTime, WrapMode::Default, 1.0f, true);
  } else {
    CallAnim(AnimType::SPE_IDLE, 0.0f, WrapMode::Default, 1.0f, false);
  }
}

void AnimationCtrl::Stop() {
  if (engine::Animation* anim = m_kAnimation.get()) anim->Stop();
}

void AnimationCtrl::Stop(AnimType type) {
  engine::Animation* anim = m_kAnimation.get();
  const NameList& names = AnimNames(type);
  if (!anim || names.empty()) return;
  const std::string& name = names.front();
  const NameList& idle = AnimNames(AnimType::IDLE);
  // A type without its own clip holds the idle clip's name; stopping it would stop the idle that
  // may be playing for itself.
  if (type != AnimType::IDLE && !idle.empty() && name == idle.front()) return;
  if (!name.empty()) anim->Stop(name);
}

// Freezes the clips by setting their speeds to 0 and gives the saved speeds back on resume.
// Repeating the current state does nothing, otherwise a second pause would save the zeros.
void AnimationCtrl::Pause(bool pause) {
  engine::Animation* anim = m_kAnimation.get();
  if (!anim || pause == m_bPaused) return;
  m_bPaused = pause;
  if (pause) {
    for (const auto& st : anim->states()) {
      const auto first = m_kPausedSpeeds.begin();
      const auto last = first + static_cast<std::ptrdiff_t>(m_nPausedCount);
      // Speeds are given back by name, so each name is saved once.
      if (std::any_of(first, last, [&](const auto& e) { return e.first == st->name; })) continue;
      // Entries past m_nPausedCount are left from earlier pauses; they are overwritten in place to
      // reuse their strings.
      if (m_nPausedCount < m_kPausedSpeeds.size()) {
        m_kPausedSpeeds[m_nPausedCount].first.assign(st->name);
        m_kPausedSpeeds[m_nPausedCount].second = st->speed;
      } else {
        m_kPausedSpeeds.emplace_back(st->name, st->speed);
      }
      ++m_nPausedCount;
      st->speed = 0.0f;
    }
    return;
  }
  // Puts back the speeds from before the pause, replacing any set meanwhile. A state that has gone
  // since is skipped.
  for (std::size_t i = 0; i < m_nPausedCount; ++i)
    if (engine::AnimationState* st = (*anim)[m_kPausedSpeeds[i].first]) st->speed = m_kPausedSpeeds[i].second;
  m_nPausedCount = 0;
}

// Sets the speed of all clips listed for the type. The result tells whether the type has names,
// not whether their clips were found.
bool AnimationCtrl::SetAnimSpeed(AnimType type, float speed) {
  const NameList& names = AnimNames(type);
  engine::Animation* anim = m_kAnimation.get();
  for (const std::string& n : names) {
    if (engine::AnimationState* st = anim ? (*anim)[n] : nullptr) {
      st->speed = speed;
    } else {
      Debug::LogError("m_kAnimation[sAnimNames[i]] != null" + n);
    }
  }
  return !names.empty();
}

// Poses the target directly at the given time, without starting the clip or touching the state's
// own time.
void AnimationCtrl::Sample(engine::GameObject* target, AnimType type, float time) {
  const NameList& names = AnimNames(type);
  if (names.empty() || names.front().empty()) return;
  engine::Animation* anim = m_kAnimation.get();
  engine::AnimationState* st = anim ? (*anim)[names.front()] : nullptr;
  if (!st || !st->clip) {
    Debug::LogError("[AnimationCtrl.Sample]no this anim:" + names.front());
    return;
  }
  // A clip of length 0 has one frame: it is posed at 0 and never loops. The
  // reduced time is posed as it is: wrapped again by the clip's own mode, a
  // whole number of lengths (the clip's end) would pose its first frame.
  st->clip->Pose(target, Reduce(time, st->length()));
}

bool AnimationCtrl::IsPlaying() const {
  engine::Animation* anim = m_kAnimation.get();
  return anim && anim->isPlaying();
}

// Looks at the first name only. A type that fell back to the idle clip counts as playing while
// idle plays.
bool AnimationCtrl::IsPlayingAnim(AnimType type) {
  engine::Animation* anim = m_kAnimation.get();
  if (!anim) return false;
  const NameList& names = AnimNames(type);
  if (names.size() >= 2) Debug::LogError("Can't use GetAnimLength on random anime");
  return !names.empty() && anim->IsPlaying(names.front());
}

// The length in clip time, with the state's speed left out; 0 when there is no such clip.
float AnimationCtrl::GetAnimLength(AnimType type) {
  engine::Animation* anim = m_kAnimation.get();
  if (!anim) return 0.0f;
  const NameList& names = AnimNames(type);
  if (names.size() >= 2) Debug::LogError("Can't use GetAnimLength on random anime");
  engine::AnimationState* st = names.empty() ? nullptr : (*anim)[names.front()];
  return st ? st->length() : 0.0f;
}

// Clip time left in the current round, again without the speed: for a length of 2, a time of 5
// leaves 1 and a time of 4 leaves 0.
float AnimationCtrl::GetRemainLength(AnimType type) {
  engine::Animation* anim = m_kAnimation.get();
  if (!anim) return 0.0f;
  const NameList& names = AnimNames(type);
  if (names.size() >= 2) Debug::LogError("Can't use GetAnimLength on random anime");
  engine::AnimationState* st = names.empty() ? nullptr : (*anim)[names.front()];
  if (!st || !(st->length() > 0.0f)) return 0.0f;
  return st->length() - Reduce(st->time, st->length());
}

}  // namespace characters
