// The material holder and tool on real renderers: the holder gives its
// renderer the shared material itself (a write to it shows on every holder
// of it), the tool appends to and drops from the lists of active skinned
// meshes only; the scripts reach both through their names.
#include <memory>
#include <vector>

#include "characters/material_tool.h"
#include "characters_fixture.h"
#include "engine/core/application.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "support/temp_dir.h"

namespace {

using characters::MaterialHolder;
using characters::MaterialTool;
using characters_test::CharactersFixture;
using engine::Material;
using MatPtr = std::shared_ptr<Material>;

// Gives each test a resource folder on disk with two material files, so that a name such as
// "Material/Skin" resolves through the engine's own resource loading instead of a material built
// in the test.
class MaterialTools : public CharactersFixture {
 protected:
  void SetUp() override {
    CharactersFixture::SetUp();
    // The 0.5 written here is the starting _Alpha; the sharing test later writes 0.8, so a value
    // read back as 0.8 cannot have come from the file.
    data_.Write("Resources/Material/Hologram.mat.json", R"({"shader": "Town/Hologram", "floats": {"_Alpha": 0.5}})");
    data_.Write("Resources/Material/Skin.mat.json", R"({"shader": "Standard"})");
    engine::Application::SetDataPath(data_.str());
  }
  // A member rather than a local of SetUp, because the test bodies load from the folder after
  // SetUp has returned.
  test_support::TempDir data_;
};

// One call of SetRenderMat on a holder with two materials. Without withRenderer the holder's
// Render stays unset, although its object does carry a renderer.
struct HolderCase {
  int index;
  bool withRenderer;
  int expected;  // which material the renderer ends with; -1: the one it had
};

TEST_F(MaterialTools, SetRenderMatTakesOnlyAnIndexInsideTheList) {
  // With two materials, 0 and 1 are the valid indices, and -1 and 2 lie just past either end. The
  // last row has a good index but no Render: the renderer on the same object must keep its
  // material, so the holder may not go looking for one itself.
  const HolderCase cases[] = {{0, true, 0}, {1, true, 1}, {-1, true, -1}, {2, true, -1}, {0, false, -1}};
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(c.index);
    auto start = std::make_shared<Material>("Start");
    auto a = std::make_shared<Material>("A"), b = std::make_shared<Material>("B");
    engine::GameObject* go = engine::GameObject::Create("Prop");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(start);
    auto* h = go->AddComponent<MaterialHolder>();
    if (c.withRenderer) h->Render = r;
    h->Mats = {a, b};
    h->SetRenderMat(c.index);
    // The sign is tested before the cast, since -1 as a size_t would index far outside the list.
    const MatPtr want = c.expected < 0 ? start : h->Mats[static_cast<std::size_t>(c.expected)];
    EXPECT_EQ(r->sharedMaterial(), want);
    // The holder has to assign the shared material; going through the renderer's own material
    // would leave it with an instanced copy, and writes would no longer reach other wearers.
    EXPECT_FALSE(r->hasInstancedMaterial());
  }
}

// Two holders with the same list hand out the one material object: a write
// to the material shows through both renderers.
TEST_F(MaterialTools, HoldersShareTheMaterialTheyHandOut) {
  auto t = engine::Template::Parse(R"({"name": "Prop", "children": [{"name": "Mesh", "components": [
      {"type": "MeshRenderer", "material": "Start"}]}],
    "components": [{"type": "MaterialHolder", "Render": "Mesh", "Mats": ["Material/Skin", "Material/Hologram"]}]})");
  ASSERT_TRUE(t);
  // Each instance has its own holder and its own list, so the equality below holds only if both
  // lists resolved "Material/Hologram" to one object.
  engine::GameObject* one = engine::Object::Instantiate(*t);
  engine::GameObject* two = engine::Object::Instantiate(*t);
  one->GetComponent<MaterialHolder>()->SetRenderMat(1);
  two->GetComponent<MaterialHolder>()->SetRenderMat(1);
  auto* r1 = one->transform()->Find("Mesh")->gameObject()->GetComponent<engine::MeshRenderer>();
  auto* r2 = two->transform()->Find("Mesh")->gameObject()->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(r1->sharedMaterial());
  EXPECT_EQ(r1->sharedMaterial()->shaderName(), "Town/Hologram");
  EXPECT_EQ(r1->sharedMaterial(), r2->sharedMaterial());
  r1->sharedMaterial()->SetFloat("_Alpha", 0.8f);
  EXPECT_FLOAT_EQ(r2->DrawnFloat(engine::Shader::PropertyToID("_Alpha")), 0.8f);
}

// A model with a two-material body, a skinned mesh without materials, a
// plain mesh and a skinned mesh on an inactive object.
struct Model {
  engine::GameObject* root;
  engine::SkinnedMeshRenderer* body;
  engine::SkinnedMeshRenderer* empty;
  engine::MeshRenderer* weapon;
  engine::SkinnedMeshRenderer* hidden;
  // The body, the weapon and the hidden mesh all wear skin, so removing it shows exactly which
  // renderers the tool reaches.
  MatPtr skin = std::make_shared<Material>("Skin"), cloth = std::make_shared<Material>("Cloth");
};

Model MakeModel() {
  Model m;
  m.root = engine::GameObject::Create("Model");
  // The lambda reads m.root through its reference capture, so the root has to be created before
  // the first call.
  auto child = [&](const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(m.root->transform(), false);
    return go;
  };
  m.body = child("Body")->AddComponent<engine::SkinnedMeshRenderer>();
  m.body->set_sharedMaterials({m.skin, m.cloth});
  m.empty = child("Empty")->AddComponent<engine::SkinnedMeshRenderer>();
  m.weapon = child("Weapon")->AddComponent<engine::MeshRenderer>();
  m.weapon->set_sharedMaterials({m.skin});
  engine::GameObject* off = child("Off");
  m.hidden = off->AddComponent<engine::SkinnedMeshRenderer>();
  m.hidden->set_sharedMaterials({m.skin});
  // It is the object that is switched off, not the renderer component, and only after its material
  // list is in place.
  off->SetActive(false);
  return m;
}

TEST_F(MaterialTools, AddAndRemoveTouchOnlyActiveSkinnedMeshesWithMaterials) {
  Model m = MakeModel();
  auto holo = std::make_shared<Material>("Holo");
  MaterialTool::AddMaterial(m.root, holo);
  MaterialTool::AddMaterial(m.root, holo);
  // Adding does not look for duplicates: two calls turn skin, cloth into skin, cloth, holo, holo,
  // with new entries at the end.
  EXPECT_EQ(m.body->sharedMaterials(), (std::vector<MatPtr>{m.skin, m.cloth, holo, holo}));
  // A mesh with an empty list is skipped, so it does not receive holo as its first material.
  EXPECT_TRUE(m.empty->sharedMaterials().empty());
  EXPECT_EQ(m.weapon->sharedMaterials(), std::vector<MatPtr>{m.skin});
  EXPECT_EQ(m.hidden->sharedMaterials(), std::vector<MatPtr>{m.skin});
  // One removal drops both entries; a material nobody wears changes nothing.
  MaterialTool::RemoveMaterial(m.root, holo);
  EXPECT_EQ(m.body->sharedMaterials(), (std::vector<MatPtr>{m.skin, m.cloth}));
  MaterialTool::RemoveMaterial(m.root, std::make_shared<Material>("Other"));
  EXPECT_EQ(m.body->sharedMaterials(), (std::vector<MatPtr>{m.skin, m.cloth}));
  // Removing a material the inactive mesh wears leaves it on.
  MaterialTool::RemoveMaterial(m.root, m.skin);
  EXPECT_EQ(m.body->sharedMaterials(), std::vector<MatPtr>{m.cloth});
  EXPECT_EQ(m.hidden->sharedMaterials(), std::vector<MatPtr>{m.skin});
  // A null model and a null material are both accepted and do nothing; the list staying at cloth
  // alone shows that no null entry was appended.
  MaterialTool::AddMaterial(nullptr, holo);
  MaterialTool::AddMaterial(m.root, nullptr);
  EXPECT_EQ(m.body->sharedMaterials(), std::vector<MatPtr>{m.cloth});
}

TEST_F(MaterialTools, LoadFromResourceReadsTheMaterialFolder) {
  // The caller gives the bare name, without the "Material/" folder. A repeated load returns the
  // same object, and an unknown name gives null.
  MatPtr holo = MaterialTool::LoadFromResource("Hologram");
  ASSERT_TRUE(holo);
  EXPECT_EQ(holo->shaderName(), "Town/Hologram");
  EXPECT_EQ(MaterialTool::LoadFromResource("Hologram"), holo);
  EXPECT_FALSE(MaterialTool::LoadFromResource("Missing"));
}

TEST_F(MaterialTools, ScriptsSwitchAddAndRemoveMaterials) {
  // The model and the prop are built here and the script finds them by their object names, so
  // "Model" and "Prop" must match the strings in the Lua code.
  Model m = MakeModel();
  engine::GameObject* prop = engine::GameObject::Create("Prop");
  auto* r = prop->AddComponent<engine::MeshRenderer>();
  auto* h = prop->AddComponent<MaterialHolder>();
  h->Render = r;
  h->Mats = {m.skin, m.cloth};
  Start();
  // Two index bases meet here: sharedMaterials is a Lua table counted from 1, so the added third
  // material is at [3], while SetRenderMat keeps the holder's count from 0, so 1 picks cloth. The
  // call with "x" runs under pcall because a wrong argument type raises a script error, which
  // makes BAD "false".
  ASSERT_TRUE(Run(R"(
    local holo = MaterialTool.LoadFromResource("Hologram")
    local model = GameObject.Find("Model")
    MaterialTool.AddMaterial(model, holo)
    local body = model.transform:Find("Body").gameObject:GetComponent("SkinnedMeshRenderer")
    AFTER_ADD = #body.sharedMaterials .. " " .. body.sharedMaterials[3].shader
    MaterialTool.RemoveMaterial(model, holo)
    AFTER_REMOVE = #body.sharedMaterials
    MISSING = tostring(MaterialTool.LoadFromResource("Missing"))
    GameObject.Find("Prop"):GetComponent("MaterialHolder"):SetRenderMat(1)
    BAD = tostring(pcall(function() GameObject.Find("Prop"):GetComponent("MaterialHolder"):SetRenderMat("x") end))
  )"));
  EXPECT_EQ(Str("AFTER_ADD"), "3 Town/Hologram");
  EXPECT_EQ(Num("AFTER_REMOVE"), 2);
  EXPECT_EQ(Str("MISSING"), "nil");
  EXPECT_EQ(Str("BAD"), "false");
  // Cloth is index 1 of the holder's list, and finding it here also shows that the refused call
  // with "x" left the renderer as it was.
  EXPECT_EQ(r->sharedMaterial(), m.cloth);
}

}  // namespace
