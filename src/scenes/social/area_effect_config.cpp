/*
 * Drives effect animators through bool parameters, and reads and writes their entries as scene
 * data. Loading builds the entries and parks each animator path in a list parallel to m_Configs;
 * Awake turns the paths into references and drops that list. From then on the delayed calls made
 * by StartLater and StopLater set the parameters, while Update clears the stop parameter of
 * effects that have come to rest.
 */
#include "scenes/social/area_effect_config.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/timers/timer.h"
#include "engine/animation/animation.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"

namespace scenes {

void AreaEffectConfig::StartEffect() {
  engine::Animator* anim = m_EffectAnimator.get();
  if (!anim) return;
  if (!m_StartParam.empty()) anim->SetBool(m_StartParam, true);
}

void AreaEffectConfig::StopEffect() {
  engine::Animator* anim = m_EffectAnimator.get();
  if (!anim) return;
  if (!m_StartParam.empty()) anim->SetBool(m_StartParam, false);
  if (!m_StopParam.empty()) anim->SetBool(m_StopParam, true);
}

void AreaEffectConfig::ResetStopWhenResting() {
  engine::Animator* anim = m_EffectAnimator.get();
  // The state name is compared only while the stop parameter is set, so an effect that is not
  // stopping costs no more than the flag test each frame.
  if (!anim || m_StopParam.empty() || !anim->GetBool(m_StopParam)) return;
  if (anim->currentStateName() == kRestState) anim->SetBool(m_StopParam, false);
}

std::function<void()> AreaEffectConfig::Later(const std::shared_ptr<AreaEffectConfig>& entry,
                                              void (AreaEffectConfig::*call)()) {
  // Making a call already cancels the one before it, because the closure compares its number with
  // the entry's current one when it runs. If StartLater takes 1 and StopLater then takes 2, the
  // start finds 2 and does nothing. The closure shares ownership of the entry, so the entry stays
  // valid even if the holder goes first.
  const std::uint64_t ticket = ++entry->m_PendingCall;
  return [entry, ticket, call] {
    if (entry->m_PendingCall == ticket) (entry.get()->*call)();
  };
}

void AreaEffectConfig::HoldPendingTimer(const std::shared_ptr<core::Timer>& timer) {
  if (std::shared_ptr<core::Timer> earlier = m_PendingTimer.lock(); earlier && earlier != timer) earlier->Stop();
  // Held weakly: a timer that keeps a closure from Later already owns this entry through it, and a
  // strong reference back would keep both alive in a circle.
  m_PendingTimer = timer;
}

std::function<void()> AreaEffectConfig::StartLater(const std::shared_ptr<AreaEffectConfig>& entry) {
  return Later(entry, &AreaEffectConfig::StartEffect);
}

std::function<void()> AreaEffectConfig::StopLater(const std::shared_ptr<AreaEffectConfig>& entry) {
  return Later(entry, &AreaEffectConfig::StopEffect);
}

void AreaEffectConfigObj::Awake() {
  // Bounded by both lists: entries added in code have no saved path and keep the animator they
  // were given.
  for (std::size_t i = 0; i < m_Configs.size() && i < m_SavedAnimators.size(); ++i) {
    if (!m_Configs[i]) continue;
    const bool named = m_SavedAnimators[i].ToJson(this).is_string();
    m_Configs[i]->m_EffectAnimator = m_SavedAnimators[i].get(this);
    if (named && !m_Configs[i]->m_EffectAnimator)
      engine::Debug::LogWarning("AreaEffectConfigObj '" + gameObject()->name() + "': entry " + std::to_string(i) +
                                " has no effect animator at its path");
  }
  m_SavedAnimators.clear();
  // The number is the place in the list with missing entries counted: if entry 0 is missing, the
  // first one named ends in _1.
  for (std::size_t i = 0; i < m_Configs.size(); ++i)
    if (m_Configs[i]) m_Configs[i]->m_Name = gameObject()->name() + "_" + std::to_string(i);
}

namespace {

// An entry's delays and parameter names.
template <class F, class E>
void EntryFields(F& f, E& e) {
  // Save and Load both go through this one list, so a key added here is written and read under the
  // same name.
  f("m_StartDelayTime", e.m_StartDelayTime);
  f("m_StartParam", e.m_StartParam);
  f("m_StopDelayTime", e.m_StopDelayTime);
  f("m_StopParam", e.m_StopParam);
}

// "m_Configs": the entries, each with "m_EffectAnimator", the path of its
// animator (kept in `saved` by entry index until the holder wakes); null
// for an entry set in code as missing.
template <class C, class S>
struct ConfigsField {
  static constexpr bool kFieldAdapter = true;
  // These refer to the holder's own lists, so the adapter is good only for the field call it is
  // made for.
  C& configs;
  S& saved;
  void Save(engine::FieldSaver& f, const char* key) const {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < configs.size(); ++i) {
      const auto& e = configs[i];
      if (!e) {
        list.push_back(nullptr);
        continue;
      }
      engine::UiRef<engine::Animator> anim;
      anim.set(e->m_EffectAnimator.get());
      // A holder that has not woken keeps its entries' paths unlooked-up: a
      // copy of it takes them, to look them up below itself.
      if (!e->m_EffectAnimator && i < saved.size()) anim = saved[i];
      nlohmann::json entry = nlohmann::json::object();
      // The nested saver keeps the holder as its owner, since the animator paths count from the
      // holder's object and not from the entry.
      engine::FieldSaver fields(f.owner(), entry);
      fields("m_EffectAnimator", engine::RefPathOrNull(anim));
      EntryFields(fields, *e);
      list.push_back(std::move(entry));
    }
    f.out()[key] = std::move(list);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* list = f.Find(key);
    // An absent key leaves the present entries alone, while a list replaces them all, an empty one
    // leaving none.
    if (!list) return false;
    if (!list->is_array()) throw std::invalid_argument("\"m_Configs\" must be a list of entries");
    configs.clear();
    saved.clear();
    for (const nlohmann::json& e : *list) {
      // A slot is added for missing entries too, so that saved[i] belongs to configs[i]; Awake and
      // Save both pair the lists by index.
      saved.emplace_back();
      if (!e.is_object()) {
        configs.push_back(nullptr);  // a missing entry, skipped like one set in code
        continue;
      }
      auto c = std::make_shared<AreaEffectConfig>();
      L fields(f.owner(), e);
      EntryFields(fields, *c);
      fields("m_EffectAnimator", engine::RefPath(saved.back()));
      configs.push_back(std::move(c));
    }
    return true;
  }
};
template <class C, class S>
ConfigsField<C, S> Configs(C& configs, S& saved) {
  return {configs, saved};
}

}  // namespace

void AreaEffectConfigObj::RegisterComponent() {
  // The entries' values must be of their fields' types.
  engine::ComponentRegistry::Register<AreaEffectConfigObj, engine::StrictFields>(
      "AreaEffectConfigObj", [](auto& f, auto& h) { f("m_Configs", Configs(h.m_Configs, h.m_SavedAnimators)); });
}

void AreaEffectConfigObj::Update() {
  for (const auto& c : m_Configs)
    if (c) c->ResetStopWhenResting();
}

}  // namespace scenes
