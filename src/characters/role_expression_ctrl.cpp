#include "characters/role_expression_ctrl.h"

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"

namespace characters {

using Type = RoleExpressionCtrl::RoleExpressionType;

void RoleExpressionCtrl::Start() {
  if (!faceRoot && !faceRootPath.empty())
    if (engine::Transform* t = transform()->Find(faceRootPath)) faceRoot = t->gameObject();
  expressionMap_.clear();
  // A type listed twice keeps its first entry.
  for (const auto& e : expressions)
    if (e) expressionMap_.emplace(e->expType, e);
}

void RoleExpressionCtrl::SetExpression(RoleExpressionType type) {
  engine::Renderer* r = faceRoot ? faceRoot->GetComponent<engine::Renderer>() : nullptr;
  if (!r) return;
  auto it = expressionMap_.find(type);
  if (it == expressionMap_.end()) return;
  std::shared_ptr<engine::Material> m = r->material();
  m->SetTexture("_MainTex", it->second->mainTex);
  m->SetTexture("_BumpMap", it->second->normalTex);
}

const char* RoleExpressionCtrl::Name(RoleExpressionType type) {
  switch (type) {
    case Type::Normal: return "Normal";
    case Type::Smile: return "Smile";
    case Type::Num: return "Num";
  }
  return "";
}

std::vector<std::string> RoleExpressionCtrl::DebugButtons() {
  std::vector<std::string> out;
  for (int i = 0; i < static_cast<int>(Type::Num); ++i) out.emplace_back(Name(static_cast<Type>(i)));
  return out;
}

bool RoleExpressionCtrl::Press(const std::string& label) {
  for (int i = 0; i < static_cast<int>(Type::Num); ++i)
    if (label == Name(static_cast<Type>(i))) {
      SetExpression(static_cast<Type>(i));
      return true;
    }
  return false;
}

void RegisterExpressionComponents() {
  using nlohmann::json;
  engine::ComponentRegistry::Register<RoleExpressionCtrl>(
      "RoleExpressionCtrl",
      [](const RoleExpressionCtrl& c, json& j) {
        j["faceRoot"] = c.faceRootPath;
        json list = json::array();
        for (const auto& e : c.expressions)
          if (e) list.push_back({{"expType", static_cast<int>(e->expType)}, {"mainTex", e->mainTex}, {"normalTex", e->normalTex}});
        j["expressions"] = list;
      },
      [](RoleExpressionCtrl& c, const json& j) {
        if (auto it = j.find("faceRoot"); it != j.end() && it->is_string()) c.faceRootPath = it->get<std::string>();
        auto it = j.find("expressions");
        if (it == j.end() || !it->is_array()) return;
        c.expressions.clear();
        for (const auto& e : *it) {
          if (!e.is_object()) continue;
          auto d = std::make_shared<RoleExpressionCtrl::ExpressionData>();
          int type = 0;
          if (auto t = e.find("expType"); t != e.end() && t->is_number_integer()) type = t->get<int>();
          if (type < 0 || type >= static_cast<int>(Type::Num)) continue;
          d->expType = static_cast<Type>(type);
          if (auto t = e.find("mainTex"); t != e.end() && t->is_string()) d->mainTex = t->get<std::string>();
          if (auto t = e.find("normalTex"); t != e.end() && t->is_string()) d->normalTex = t->get<std::string>();
          c.expressions.push_back(std::move(d));
        }
      });
}

}  // namespace characters
