#include "characters/show_character_model.h"

#include "characters/doll_control.h"
#include "characters/ui_doll_layout.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"

namespace characters {

namespace {
ShowCharacterModel& Shared() {
  static ShowCharacterModel inst;
  return inst;
}
[[maybe_unused]] const engine::ResetRegistration kReset{"characters::ShowCharacterModel",
                                                        engine::reset_rank::kWorld,
                                                        [] { Shared() = ShowCharacterModel(); }};
// A doll destroyed in this frame, alone or with an element above it (a
// screen the scripts just closed), goes at the frame's end with its model:
// it no longer counts as the model shown, and a new request shows another.
bool Staying(const DollControl* doll) {
  return doll && !doll->destroyQueued() && !doll->dying() && !doll->gameObject()->goingAway();
}
}  // namespace

ShowCharacterModel* ShowCharacterModel::GetInst() { return &Shared(); }

void ShowCharacterModel::ShowPlayerModel(const std::string& modelName, int modelScale, const std::string& dollName,
                                         engine::Transform* uiParent) {
  if (!uiParent) return;
  if (m_HasName) {
    if (m_PlayerModelName == modelName && Staying(m_PlayerDoll.get())) return;
    HidePlayerModel();
  }
  DollControl* doll = DollControl::CreateDollAsync(modelName, modelScale, dollName, uiParent, engine::Vector3(0.0f),
                                                   engine::Vector3(0.0f, -230.0f, -200.0f), DollTypeEnum::UIShow,
                                                   false, true, false, [](DollControl*) {}, false, 500, 500);
  engine::GameObject* go = doll->gameObject();
  go->transform()->SetLocalEulerAngles(engine::Vector3(0.0f, 180.0f, 0.0f));
  go->transform()->SetLocalScale(engine::Vector3(2.6f, 2.6f, 2.6f));
  FitDollToParentRect(go, engine::Vector3(0.0f, -230.0f, -200.0f));
  m_PlayerDoll = doll;
  m_PlayerModelName = modelName;
  m_HasName = true;
}

void ShowCharacterModel::HidePlayerModel() {
  if (!m_PlayerDoll) return;
  m_PlayerDoll->Release();
  m_PlayerDoll.reset();
  m_PlayerModelName.clear();
  m_HasName = false;
}

}  // namespace characters
