#include "scenes/social/area_effect_config.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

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
  if (!anim || m_StopParam.empty() || !anim->GetBool(m_StopParam)) return;
  if (anim->currentStateName() == kRestState) anim->SetBool(m_StopParam, false);
}

std::function<void()> AreaEffectConfig::Later(const std::shared_ptr<AreaEffectConfig>& entry,
                                              void (AreaEffectConfig::*call)()) {
  const std::uint64_t ticket = ++entry->m_PendingCall;
  return [entry, ticket, call] {
    if (entry->m_PendingCall == ticket) (entry.get()->*call)();
  };
}

std::function<void()> AreaEffectConfig::StartLater(const std::shared_ptr<AreaEffectConfig>& entry) {
  return Later(entry, &AreaEffectConfig::StartEffect);
}

std::function<void()> AreaEffectConfig::StopLater(const std::shared_ptr<AreaEffectConfig>& entry) {
  return Later(entry, &AreaEffectConfig::StopEffect);
}

void AreaEffectConfigObj::Awake() {
  for (std::size_t i = 0; i < m_Configs.size() && i < m_SavedAnimators.size(); ++i) {
    if (!m_Configs[i]) continue;
    const bool named = m_SavedAnimators[i].ToJson(this).is_string();
    m_Configs[i]->m_EffectAnimator = m_SavedAnimators[i].get(this);
    if (named && !m_Configs[i]->m_EffectAnimator)
      engine::Debug::LogWarning("AreaEffectConfigObj '" + gameObject()->name() + "': entry " + std::to_string(i) +
                                " has no effect animator at its path");
  }
  m_SavedAnimators.clear();
  for (std::size_t i = 0; i < m_Configs.size(); ++i)
    if (m_Configs[i]) m_Configs[i]->m_Name = gameObject()->name() + "_" + std::to_string(i);
}

void AreaEffectConfigObj::RegisterComponent() {
  using nlohmann::json;
  using H = AreaEffectConfigObj;
  engine::ComponentRegistry::Register<H>(
      "AreaEffectConfigObj",
      [](const H& h, json& j) {
        json list = json::array();
        for (const auto& e : h.m_Configs) {
          if (!e) {
            list.push_back(nullptr);
            continue;
          }
          engine::UiRef<engine::Animator> anim;
          anim.set(e->m_EffectAnimator.get());
          list.push_back({{"m_EffectAnimator", anim.ToJson(&h)},
                          {"m_StartDelayTime", e->m_StartDelayTime},
                          {"m_StartParam", e->m_StartParam},
                          {"m_StopDelayTime", e->m_StopDelayTime},
                          {"m_StopParam", e->m_StopParam}});
        }
        j["m_Configs"] = std::move(list);
      },
      [](H& h, const json& j) {
        const auto list = j.find("m_Configs");
        if (list == j.end()) return;
        if (!list->is_array()) throw std::invalid_argument("\"m_Configs\" must be a list of entries");
        h.m_Configs.clear();
        h.m_SavedAnimators.clear();
        for (const json& e : *list) {
          h.m_SavedAnimators.emplace_back();
          if (!e.is_object()) {
            h.m_Configs.push_back(nullptr);  // a missing entry, skipped like one set in code
            continue;
          }
          auto c = std::make_shared<AreaEffectConfig>();
          c->m_StartDelayTime = e.value("m_StartDelayTime", c->m_StartDelayTime);
          c->m_StartParam = e.value("m_StartParam", c->m_StartParam);
          c->m_StopDelayTime = e.value("m_StopDelayTime", c->m_StopDelayTime);
          c->m_StopParam = e.value("m_StopParam", c->m_StopParam);
          if (auto a = e.find("m_EffectAnimator"); a != e.end()) h.m_SavedAnimators.back().FromJson(*a);
          h.m_Configs.push_back(std::move(c));
        }
      });
}

void AreaEffectConfigObj::Update() {
  for (const auto& c : m_Configs)
    if (c) c->ResetStopWhenResting();
}

}  // namespace scenes
