// The effect and evolution commands as timeline templates name them, with
// their authored fields: the effect template by name, the enumerations by
// number (a node outside the model's node types refused; any whose-effect,
// placing or target number kept, since the commands treat the ones they do
// not know), seconds and flags.
#include "battle/commands/kyrel_cmt_effect.h"
#include "battle/commands/kyrel_cmt_evolution_material.h"
#include "battle/timeline/authored_fields.h"

namespace battle {

using authored::Enum;
using authored::RegisterCommand;

void RegisterEffectCommands() {
  RegisterCommand<KyrelCmtEffectOnNode>("KyrelCmtEffectOnNode", [](auto& f, auto& c) {
    f("Template", c.Template);
    f("EffectTarget", c.EffectTarget);
    f("EffectNode", Enum(c.EffectNode, characters::kRootTypeCount, "node type"));
    f("IsFollow", c.IsFollow);
    f("IsResetRot", c.IsResetRot);
    f("DelayReleaseTime", c.DelayReleaseTime);
  });
  RegisterCommand<KyrelCmtEffectOnPos>("KyrelCmtEffectOnPos", [](auto& f, auto& c) {
    f("Template", c.Template);
    f("PosType", c.PosType);
    f("DelayReleaseTime", c.DelayReleaseTime);
    f("IsScale", c.IsScale);
  });
  RegisterCommand<KyrelCmtUIEffect>("KyrelCmtUIEffect", [](auto& f, auto& c) { f("Template", c.Template); });
  RegisterCommand<KyrelCmtEvolutionMaterial>("KyrelCmtEvolutionMaterial", [](auto& f, auto& c) {
    f("m_eTarget", c.m_eTarget);
    f("ShaderProperty", c.ShaderProperty);
    f("StartValue", c.StartValue);
    f("EndValue", c.EndValue);
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
  });
}

}  // namespace battle
