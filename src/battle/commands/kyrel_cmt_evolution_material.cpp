#include "battle/commands/kyrel_cmt_evolution_material.h"

#include <algorithm>

#include "battle/kyrel_actor_ctrl.h"
#include "engine/render/evolution_material.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/core/time.h"

namespace battle {

void KyrelCmtEvolutionMaterial::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  EvolutionMaterials.clear();
  Renderers.clear();
  elapsed_ = 0.0f;
  KyrelActorCtrl* actor = m_eTarget != CmtTarget::SELF ? TargetCtrl.get() : OwnerCtrl.get();
  if (!actor) return;
  for (engine::EvolutionMaterial* h : actor->GetComponentsInChildren<engine::EvolutionMaterial>()) {
    EvolutionMaterials.emplace_back(h);
    Renderers.emplace_back(h->GetComponent<engine::SkinnedMeshRenderer>());
  }
}

void KyrelCmtEvolutionMaterial::Play() {
  Playing = true;
  worn_.assign(Renderers.size(), nullptr);
  for (std::size_t i = 0; i < EvolutionMaterials.size(); ++i) {
    engine::EvolutionMaterial* h = EvolutionMaterials[i].get();
    engine::SkinnedMeshRenderer* r = Renderers[i].get();
    if (!h || !r || !h->Evolution) continue;
    auto it = std::find_if(own_.begin(), own_.end(), [&](const auto& p) { return p.first == h->Evolution; });
    if (it == own_.end()) {
      own_.emplace_back(h->Evolution, engine::Material::Instance(*h->Evolution));
      it = own_.end() - 1;
    }
    worn_[i] = r->sharedMaterial();
    r->set_sharedMaterial(it->second);
  }
  SetAll(StartValue);
}

void KyrelCmtEvolutionMaterial::Update() {
  if (!Playing || Paused) return;
  const float t = elapsed_;
  const float span = EndTime - StartTime;
  if (t > FirstTime && t < span - ThirdTime) {
    const float k = std::clamp((t - FirstTime) / (span - ThirdTime - FirstTime), 0.0f, 1.0f);
    SetAll(StartValue + (EndValue - StartValue) * k);
  }
  elapsed_ += engine::Time::deltaTime();
}

void KyrelCmtEvolutionMaterial::Stop(bool) {
  Playing = false;
  SetAll(EndValue);
  for (std::size_t i = 0; i < EvolutionMaterials.size(); ++i) {
    engine::EvolutionMaterial* h = EvolutionMaterials[i].get();
    engine::SkinnedMeshRenderer* r = Renderers[i].get();
    if (!h || !r) continue;
    if (h->Normal)
      r->set_sharedMaterial(h->Normal);
    else if (i < worn_.size() && worn_[i])
      r->set_sharedMaterial(worn_[i]);
  }
  own_.clear();
  worn_.clear();
}

void KyrelCmtEvolutionMaterial::OnDestroy() {
  // Its timeline's pool cleared mid-span: no Stop comes, and the actor would
  // wear the command's copy of the evolution for the rest of the battle.
  if (Playing) Stop(true);
}

void KyrelCmtEvolutionMaterial::SetAll(float value) {
  if (ShaderProperty.empty()) return;
  for (const auto& [source, own] : own_) own->SetFloat(ShaderProperty, value);
}

}  // namespace battle
