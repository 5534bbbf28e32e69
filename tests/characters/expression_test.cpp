// Facial expressions on a model from a template: the face renderer's own
// material takes the expression's two textures, a model that shares the face
// material keeps its face, and the debug panel's buttons switch them.
#include <memory>

#include "characters/role_expression_ctrl.h"
#include "characters_fixture.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "support/gui_taps.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"

namespace {

using characters::RoleExpressionCtrl;
using characters_test::CharactersFixture;
using Type = RoleExpressionCtrl::RoleExpressionType;

class Expressions : public CharactersFixture {
 protected:
  // A role model whose face lists the given expressions.
  engine::GameObject* MakeRole(const std::string& expressions) {
    auto t = engine::Template::Parse(R"({"name": "Role", "children": [{"name": "Head", "children": [
        {"name": "Face", "components": [{"type": "SkinnedMeshRenderer", "material": "Face"}]}]}],
      "components": [{"type": "RoleExpressionCtrl", "faceRoot": "Head/Face", "expressions": )" +
                                     expressions + "}]}");
    EXPECT_TRUE(t);
    return engine::Object::Instantiate(*t);
  }
  static engine::Renderer* Face(engine::GameObject* role) {
    return role->transform()->Find("Head/Face")->gameObject()->GetComponent<engine::Renderer>();
  }
  static std::string Tex(engine::Renderer* r, const char* prop) {
    return r->DrawnTexture(engine::Shader::PropertyToID(prop));
  }
};

TEST_F(Expressions, SwitchesTheFaceTexturesOnItsOwnMaterial) {
  engine::GameObject* role = MakeRole(R"([
      {"expType": 0, "mainTex": "Face_Normal", "normalTex": "Face_Normal_N"},
      {"expType": 1, "mainTex": "Face_Smile", "normalTex": "Face_Smile_N"}])");
  engine::Renderer* face = Face(role);
  // Another model wearing the very same face material.
  auto* twin = engine::GameObject::Create("Twin")->AddComponent<engine::SkinnedMeshRenderer>();
  twin->set_sharedMaterial(face->sharedMaterial());
  auto* ctrl = role->GetComponent<RoleExpressionCtrl>();
  // Before the start the table is empty: nothing changes.
  ctrl->SetExpression(Type::Smile);
  EXPECT_EQ(Tex(face, "_MainTex"), "");
  Frames();
  ctrl->SetExpression(Type::Smile);
  EXPECT_EQ(Tex(face, "_MainTex"), "Face_Smile");
  EXPECT_EQ(Tex(face, "_BumpMap"), "Face_Smile_N");
  EXPECT_EQ(Tex(twin, "_MainTex"), "");
  EXPECT_TRUE(face->hasInstancedMaterial());
  ctrl->SetExpression(Type::Normal);
  ctrl->SetExpression(Type::Normal);
  EXPECT_EQ(Tex(face, "_MainTex"), "Face_Normal");
  EXPECT_EQ(Tex(face, "_BumpMap"), "Face_Normal_N");
}

// A tap on a button of the debug panel, where the GUI pass drew it.
void TapButton(const char* label) {
  if (!test_support::TapGuiButton(label)) ADD_FAILURE() << "no button " << label;
}

TEST_F(Expressions, TheDebugPanelsButtonsSwitchAndThoseOfExpressionsTheModelLacksLeaveTheFace) {
  engine::GameObject* role = MakeRole(R"([{"expType": 0, "mainTex": "N", "normalTex": ""}])");
  Frames();
  // One button per expression, stacked from the top-left corner.
  const auto buttons = engine::GUI::buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].text, "Normal");
  EXPECT_EQ(buttons[1].text, "Smile");
  EXPECT_EQ(buttons[0].position.y, engine::GUILayout::kMargin);
  EXPECT_EQ(buttons[1].position.y, buttons[0].position.yMax() + engine::GUILayout::kMargin);
  TapButton("Normal");
  Frames();
  EXPECT_EQ(Tex(Face(role), "_MainTex"), "N");
  EXPECT_EQ(Tex(Face(role), "_BumpMap"), "");
  Face(role)->material()->SetTexture("_MainTex", "Painted");
  TapButton("Smile");
  Frames();
  EXPECT_EQ(Tex(Face(role), "_MainTex"), "Painted");
  // A disabled panel draws nothing.
  role->GetComponent<RoleExpressionCtrl>()->SetEnabled(false);
  Frames();
  EXPECT_TRUE(engine::GUI::buttons().empty());
}

// The table holds the list's records: a texture changed in an entry shows at
// the next switch; an entry added after the start is not known.
TEST_F(Expressions, TheTableIsBuiltOnceFromTheSharedRecords) {
  engine::GameObject* role = MakeRole(R"([{"expType": 0, "mainTex": "A", "normalTex": "A_N"}])");
  auto* ctrl = role->GetComponent<RoleExpressionCtrl>();
  Frames();
  ctrl->expressions[0]->mainTex = "B";
  auto smile = std::make_shared<RoleExpressionCtrl::ExpressionData>();
  smile->expType = Type::Smile;
  smile->mainTex = "S";
  ctrl->expressions.push_back(smile);
  ctrl->SetExpression(Type::Normal);
  EXPECT_EQ(Tex(Face(role), "_MainTex"), "B");
  ctrl->SetExpression(Type::Smile);
  EXPECT_EQ(Tex(Face(role), "_MainTex"), "B");
}

TEST_F(Expressions, AFaceWithoutRendererOrABrokenListChangesNothing) {
  engine::GameObject* role = MakeRole(R"([{"expType": "x"}, {"expType": 7}, 3, {"expType": 1, "mainTex": 5}])");
  auto* ctrl = role->GetComponent<RoleExpressionCtrl>();
  ASSERT_EQ(ctrl->expressions.size(), 2u);  // "x" reads as Normal; 7 and 3 are dropped
  Frames();
  ctrl->faceRoot = role;
  ctrl->SetExpression(Type::Smile);
  EXPECT_EQ(Tex(Face(role), "_MainTex"), "");
}

}  // namespace
