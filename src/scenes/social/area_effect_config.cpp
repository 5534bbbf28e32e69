#include "scenes/social/area_effect_config.h"

#include "engine/animation.h"
#include "engine/gameobject.h"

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
  for (std::size_t i = 0; i < m_Configs.size(); ++i)
    if (m_Configs[i]) m_Configs[i]->m_Name = gameObject()->name() + "_" + std::to_string(i);
}

void AreaEffectConfigObj::Update() {
  for (const auto& c : m_Configs)
    if (c) c->ResetStopWhenResting();
}

}  // namespace scenes
