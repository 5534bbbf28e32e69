/*
 * Swaps the two textures of a face material according to an expression type. Start finds the face
 * object and indexes the listed entries by type, and SetExpression works from that index alone, so
 * Start has to run first. The debug buttons go through the same call, while the field adapter near
 * the end carries the list to and from template JSON.
 */
#include "characters/role_expression_ctrl.h"

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"

namespace characters {

using Type = RoleExpressionCtrl::RoleExpressionType;

void RoleExpressionCtrl::Start() {
  // A face that is already set wins over the path; if the path finds nothing, SetExpression
  // returns without effect.
  if (!faceRoot && !faceRootPath.empty())
    if (engine::Transform* t = transform()->Find(faceRootPath)) faceRoot = t->gameObject();
  // emplace never overwrites, so entries left from an earlier run would otherwise win over the
  // current list.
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

void RoleExpressionCtrl::OnGUI() {
  // Num serves as the count: the loop draws 0 and 1 and stops before 2.
  for (int i = 0; i < static_cast<int>(Type::Num); ++i)
    if (engine::GUILayout::Button(Name(static_cast<Type>(i)))) SetExpression(static_cast<Type>(i));
}

namespace {

// "expressions": [{"expType", "mainTex", "normalTex"}]; an entry that is not
// an object or names no known type is left out.
template <class L>
struct ExpressionsField {
  static constexpr bool kFieldAdapter = true;
  L& list;
  void Save(engine::FieldSaver& f, const char* key) const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : list)
      if (e) out.push_back({{"expType", static_cast<int>(e->expType)}, {"mainTex", e->mainTex}, {"normalTex", e->normalTex}});
    f.out()[key] = out;
  }
  template <class F>
  bool Load(F& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_array()) return false;
    // Cleared only once the value is known to be an array, so a missing or mistyped key keeps the
    // present entries.
    list.clear();
    for (const auto& e : *it) {
      if (!e.is_object()) continue;
      auto d = std::make_shared<RoleExpressionCtrl::ExpressionData>();
      int type = 0;
      F entry(f.owner(), e);
      entry("expType", engine::IntegerOnly(type));
      // Checked before the cast: 0 and 1 pass, -1 and 2 (Num itself) drop the entry.
      if (type < 0 || type >= static_cast<int>(Type::Num)) continue;
      d->expType = static_cast<Type>(type);
      entry("mainTex", d->mainTex);
      entry("normalTex", d->normalTex);
      list.push_back(std::move(d));
    }
    return true;
  }
};
// The adapter holds a reference, so loading fills the component's own list.
template <class L>
ExpressionsField<L> Expressions(L& list) {
  return {list};
}

}  // namespace

void RegisterExpressionComponents() {
  engine::ComponentRegistry::Register<RoleExpressionCtrl>("RoleExpressionCtrl", [](auto& f, auto& c) {
    f("faceRoot", c.faceRootPath);
    f("expressions", Expressions(c.expressions));
  });
}

}  // namespace characters
