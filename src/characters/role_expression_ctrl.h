#pragma once
// The face of a role model: each expression is a colour texture and a
// normal map put on the face renderer's own material (an instance, so other
// models sharing the face material keep their faces). The table of
// expressions is built from the template's list when the behaviour starts;
// the records are shared with the list, so a texture changed in an entry
// shows at the next SetExpression, while entries added later are unknown.
//
// The debug panel, drawn in every GUI pass, has one button per expression
// ("Normal", "Smile") in the automatic layout.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/render/gui.h"

namespace characters {

class RoleExpressionCtrl : public engine::GuiBehaviour {
 public:
  enum class RoleExpressionType : int { Normal = 0, Smile = 1, Num = 2 };

  struct ExpressionData {
    RoleExpressionType expType = RoleExpressionType::Normal;
    std::string mainTex;    // "" clears the property
    std::string normalTex;
  };

  engine::Ref<engine::GameObject> faceRoot;
  std::vector<std::shared_ptr<ExpressionData>> expressions;

  void Start() override;
  // Nothing for a type without entry (before the start: every type) or a
  // face without renderer.
  void SetExpression(RoleExpressionType type);

  static const char* Name(RoleExpressionType type);
  // The debug panel: a button per expression, in the automatic layout.
  void OnGUI() override;

  // A template names the face by a path below the behaviour's object.
  std::string faceRootPath;

 private:
  std::map<RoleExpressionType, std::shared_ptr<ExpressionData>> expressionMap_;
};

void RegisterExpressionComponents();

}  // namespace characters
