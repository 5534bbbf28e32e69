#pragma once
// The timeline command that shows a creature's evolution on its body: for
// its span the parts of the model that carry an EvolutionMaterial wear
// their evolution material, one float property of which runs from
// StartValue to EndValue (held at StartValue for FirstTime seconds, then
// linear, then held from ThirdTime seconds before the end); the stop puts
// EndValue on and the normal materials back.
//
// The evolution materials are this creature's own: the play makes one copy
// of each distinct evolution material the model's parts wear (parts that
// share one share the copy, so they always show one value) and the stop
// drops them, so that neither another creature wearing the same material
// nor the material itself ever shows this evolution.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/timeline/kyrel_cmt_base.h"

namespace engine {
class EvolutionMaterial;
class Material;
class SkinnedMeshRenderer;
}  // namespace engine

namespace battle {

class KyrelCmtEvolutionMaterial : public KyrelCmtBase {
 public:
  enum class CmtTarget : std::int32_t { SELF = 0, TARGET = 1 };

  // Whose model changes (any value but SELF: the target's).
  CmtTarget m_eTarget = CmtTarget::SELF;
  std::string ShaderProperty;
  float StartValue = 0.0f;
  float EndValue = 0.0f;
  float FirstTime = 0.0f;
  float ThirdTime = 0.0f;

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void Update() override;
  void OnDestroy() override;

  float ElapsedTime() const { return elapsed_; }
  std::size_t HolderCount() const { return EvolutionMaterials.size(); }
  // The creature's own evolution materials while the command plays.
  std::size_t OwnMaterialCount() const { return own_.size(); }

 private:
  void SetAll(float value);
  // The actor whose model changes, or none.
  KyrelActorCtrl* Acted() const;
  // Each part back in its own material (or in the evolution of another still
  // playing on it); the copies are dropped and the command unlisted.
  void PutBack();
  // The actor went back to its pool mid-span: its parts are put back now,
  // and the rest of the run leaves them alone.
  void LetActorGo();
  // The place of a renderer among this command's, or none.
  std::optional<std::size_t> IndexOf(const engine::SkinnedMeshRenderer* r) const;
  // The latest other evolution still playing on a renderer, or none.
  const KyrelCmtEvolutionMaterial* OtherOn(const engine::SkinnedMeshRenderer* r) const;

  // The holders on the actor's active objects at Init, and the skinned mesh
  // renderer on each one's object (none where the object has none).
  std::vector<engine::Ref<engine::EvolutionMaterial>> EvolutionMaterials;
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> Renderers;
  // What each renderer wore before the play: given back at the stop where
  // the holder names no normal material.
  std::vector<std::shared_ptr<engine::Material>> worn_;
  // Each distinct evolution material with this creature's copy of it.
  std::vector<std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>>> own_;
  float elapsed_ = 0.0f;
};

}  // namespace battle
