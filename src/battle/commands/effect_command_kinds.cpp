// The effect and evolution commands as timeline templates name them, with
// their authored fields: the effect template by name, the enumerations by
// number (a node outside the model's node types refused; any whose-effect,
// placing or target number kept, since the commands treat the ones they do
// not know), seconds and flags.
#include <nlohmann/json.hpp>

#include "battle/commands/kyrel_cmt_effect.h"
#include "battle/commands/kyrel_cmt_evolution_material.h"
#include "battle/timeline/authored_fields.h"
#include "engine/objects/component_registry.h"

namespace battle {

using nlohmann::json;
using namespace authored;

void RegisterEffectCommands() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<KyrelCmtEffectOnNode>(
      "KyrelCmtEffectOnNode",
      [](const KyrelCmtEffectOnNode& c, json& j) {
        ReadBase(c, j);
        j["Template"] = c.Template;
        j["EffectTarget"] = static_cast<int>(c.EffectTarget);
        j["EffectNode"] = static_cast<int>(c.EffectNode);
        j["IsFollow"] = c.IsFollow;
        j["IsResetRot"] = c.IsResetRot;
        j["DelayReleaseTime"] = c.DelayReleaseTime;
      },
      [](KyrelCmtEffectOnNode& c, const json& j) {
        WriteBase(c, j);
        Take(j, "Template", c.Template);
        TakeAnyEnum(j, "EffectTarget", c.EffectTarget);
        TakeEnum(j, "EffectNode", c.EffectNode, characters::kRootTypeCount, "node type");
        Take(j, "IsFollow", c.IsFollow);
        Take(j, "IsResetRot", c.IsResetRot);
        Take(j, "DelayReleaseTime", c.DelayReleaseTime);
      });
  ComponentRegistry::Register<KyrelCmtEffectOnPos>(
      "KyrelCmtEffectOnPos",
      [](const KyrelCmtEffectOnPos& c, json& j) {
        ReadBase(c, j);
        j["Template"] = c.Template;
        j["PosType"] = static_cast<int>(c.PosType);
        j["DelayReleaseTime"] = c.DelayReleaseTime;
        j["IsScale"] = c.IsScale;
      },
      [](KyrelCmtEffectOnPos& c, const json& j) {
        WriteBase(c, j);
        Take(j, "Template", c.Template);
        TakeAnyEnum(j, "PosType", c.PosType);
        Take(j, "DelayReleaseTime", c.DelayReleaseTime);
        Take(j, "IsScale", c.IsScale);
      });
  ComponentRegistry::Register<KyrelCmtUIEffect>(
      "KyrelCmtUIEffect",
      [](const KyrelCmtUIEffect& c, json& j) {
        ReadBase(c, j);
        j["Template"] = c.Template;
      },
      [](KyrelCmtUIEffect& c, const json& j) {
        WriteBase(c, j);
        Take(j, "Template", c.Template);
      });
  ComponentRegistry::Register<KyrelCmtEvolutionMaterial>(
      "KyrelCmtEvolutionMaterial",
      [](const KyrelCmtEvolutionMaterial& c, json& j) {
        ReadBase(c, j);
        j["m_eTarget"] = static_cast<int>(c.m_eTarget);
        j["ShaderProperty"] = c.ShaderProperty;
        j["StartValue"] = c.StartValue;
        j["EndValue"] = c.EndValue;
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
      },
      [](KyrelCmtEvolutionMaterial& c, const json& j) {
        WriteBase(c, j);
        TakeAnyEnum(j, "m_eTarget", c.m_eTarget);
        Take(j, "ShaderProperty", c.ShaderProperty);
        Take(j, "StartValue", c.StartValue);
        Take(j, "EndValue", c.EndValue);
        Take(j, "FirstTime", c.FirstTime);
        Take(j, "ThirdTime", c.ThirdTime);
      });
}

}  // namespace battle
