#include "battle/commands/kyrel_cmt_evolution_material.h"

#include <algorithm>

#include "battle/commands/playing_commands.h"
#include "battle/kyrel_actor_ctrl.h"
#include "engine/render/evolution_material.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/core/time.h"

namespace battle {

namespace {

// The evolution commands playing now. Two skills may evolve one creature at
// once: the first to end leaves each part it shares with another wearing that
// one's evolution, and the part's own material comes back with the last of them.
PlayingCommands<KyrelCmtEvolutionMaterial> gEvolving{"battle::KyrelCmtEvolutionMaterial"};

}  // namespace

std::optional<std::size_t> KyrelCmtEvolutionMaterial::IndexOf(const engine::SkinnedMeshRenderer* r) const {
  for (std::size_t i = 0; i < Renderers.size(); ++i)
    if (Renderers[i].get() == r) return i;
  return std::nullopt;
}

const KyrelCmtEvolutionMaterial* KyrelCmtEvolutionMaterial::OtherOn(const engine::SkinnedMeshRenderer* r) const {
  const PlayingCommands<KyrelCmtEvolutionMaterial>::List& players = gEvolving.list();
  for (auto it = players.rbegin(); it != players.rend(); ++it) {
    const KyrelCmtEvolutionMaterial* c = it->get();
    if (!c || c == this || !c->IsPlaying()) continue;
    if (const std::optional<std::size_t> i = c->IndexOf(r); i && *i < c->worn_.size() && c->worn_[*i]) return c;
  }
  return nullptr;
}

void KyrelCmtEvolutionMaterial::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  EvolutionMaterials.clear();
  Renderers.clear();
  elapsed_ = 0.0f;
  KyrelActorCtrl* actor = Acted();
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
    // Worn by another evolution still playing: what the part wore before
    // that one is what it goes back to.
    const KyrelCmtEvolutionMaterial* other = OtherOn(r);
    worn_[i] = other ? other->worn_[*other->IndexOf(r)] : r->sharedMaterial();
    r->set_sharedMaterial(it->second);
  }
  SetAll(StartValue);
  // The creature may fall mid-span: its object goes back to its pool, which
  // may hand it out again as another creature before the span ends.
  if (KyrelActorCtrl* actor = Acted()) {
    actor->AfterReleaseOnce(GetInstanceID(), [self = engine::Ref<KyrelCmtEvolutionMaterial>(this), actor] {
      if (KyrelCmtEvolutionMaterial* c = self.get(); c && c->Playing && c->Acted() == actor) c->LetActorGo();
    });
  }
  // Those that stopped playing without a stop (their timeline gone) are left out.
  std::erase_if(gEvolving.list(), [](const engine::Ref<KyrelCmtEvolutionMaterial>& p) { return p && !p->IsPlaying(); });
  gEvolving.Add(this);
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
  PutBack();
}

KyrelActorCtrl* KyrelCmtEvolutionMaterial::Acted() const {
  return m_eTarget != CmtTarget::SELF ? TargetCtrl.get() : OwnerCtrl.get();
}

void KyrelCmtEvolutionMaterial::LetActorGo() {
  PutBack();
  // The rest of the span and the stop leave the object's next use alone.
  EvolutionMaterials.clear();
  Renderers.clear();
}

void KyrelCmtEvolutionMaterial::PutBack() {
  for (std::size_t i = 0; i < EvolutionMaterials.size(); ++i) {
    engine::EvolutionMaterial* h = EvolutionMaterials[i].get();
    engine::SkinnedMeshRenderer* r = Renderers[i].get();
    if (!h || !r) continue;
    // Another evolution still playing on the part keeps it in its own.
    if (const KyrelCmtEvolutionMaterial* other = OtherOn(r)) {
      const std::size_t j = *other->IndexOf(r);
      const engine::EvolutionMaterial* oh = other->EvolutionMaterials[j].get();
      auto own = oh ? std::find_if(other->own_.begin(), other->own_.end(),
                                   [oh](const auto& p) { return p.first == oh->Evolution; })
                    : other->own_.end();
      if (own != other->own_.end()) {
        r->set_sharedMaterial(own->second);
        continue;
      }
    }
    if (h->Normal)
      r->set_sharedMaterial(h->Normal);
    else if (i < worn_.size() && worn_[i])
      r->set_sharedMaterial(worn_[i]);
  }
  own_.clear();
  worn_.clear();
  gEvolving.Remove(this);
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
