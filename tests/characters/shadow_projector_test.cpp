// Projected shadows on the client's stack: the light-camera fit on its own
// (rows of boxes and light directions), then a scene made from template
// data with the object "ShadowProjector" (projector and behaviour) beside
// the light "Parkour_light_Cha", character models registered and removed as
// the scenes and scripts do, frames stepped, and what the frame drew read
// from the render log.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "characters/install_shadows.h"
#include "characters/shadow_projector.h"
#include "characters/shadow_utils.h"
#include "characters/upper_layers.h"
#include "characters_fixture.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/core/system_info.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"

namespace {

using characters::ShadowProjector;
using characters::ShadowUtils;
using characters_test::CharactersFixture;
using engine::Bounds;
using engine::Camera;
using engine::GameObject;
using engine::LayerMask;
using engine::Vector3;

// Absolute tolerance for distances, sizes and aspects; directions and rotations are compared with
// engine::Approximately instead.
constexpr float kEps = 1e-4f;

// ---- the fit on its own ---------------------------------------------------------

struct FitCase {
  const char* name;
  // Extents are half sizes: {2, 1, 3} is a box of 4 by 2 by 6.
  Vector3 center, extents;
  Vector3 forward, up;
  Vector3 position;  // where the camera ends
  // What the camera should show: width over height, half the height (an orthographicSize), and the
  // depth from the near plane at 0.
  float aspect, size, far;
};

// A plain TEST without the fixture: the fit needs just a camera and a box, so no scene, projector
// or script is involved.
TEST(LightCamera, FitsTheBoxAlongTheLight) {
  // Distance from the centre of the cube with extents 1 to its corner, which is how far the box
  // reaches along the diagonal view.
  const float r3 = std::sqrt(3.0f);
  const Vector3 diag = glm::normalize(Vector3(-1.0f, -1.0f, -1.0f));
  // Worked for the first row: looking down -y with +z up, the extents {2, 1, 3} give half width 2
  // (x), half height 3 (z) and half depth 1 (y). So size is 3, aspect 2/3, far 2 * 1 = 2, and the
  // camera backs off by 1 to (0, 1, 0). Flat boxes take fallbacks: no depth gives far 0.1 and no
  // height gives size 1.
  const FitCase cases[] = {
      {"looking straight down", {0, 0, 0}, {2, 1, 3}, {0, -1, 0}, {0, 0, 1}, {0, 1, 0}, 2.0f / 3.0f, 3.0f, 2.0f},
      // Across the diagonal view the cube reaches sqrt(2) sideways and 4/sqrt(6) upwards.
      {"along the diagonal", {0, 0, 0}, {1, 1, 1}, diag, {0, 1, 0}, -diag * r3, std::sqrt(3.0f) / 2.0f,
       4.0f / std::sqrt(6.0f), 2.0f * r3},
      {"no depth along the view", {1, 2, 3}, {1, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 2, 3}, 1.0f, 1.0f, 0.1f},
      {"no height across the view", {0, 0, 5}, {2, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 4}, 2.0f, 1.0f, 2.0f},
      // The aspect would be 0, and past the floats: the camera takes 1.
      {"no width across the view", {0, 0, 5}, {0, 2, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 4}, 1.0f, 2.0f, 2.0f},
      {"a width beyond any height", {0, 0, 0}, {1e30f, 1e-10f, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, -1}, 1.0f, 1e-10f,
       2.0f},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // There is no fixture to do this, so each row clears the world itself and leaves no camera
    // behind for the next one.
    engine::ResetWorld();
    GameObject* go = GameObject::Create("Light camera");
    // The rotation is an input of the fit: it has to be set before SetLightCamera, which places
    // the camera but keeps its direction.
    go->transform()->SetRotation(engine::LookRotation(c.forward, c.up));
    auto* cam = go->AddComponent<Camera>();
    // Starts as a perspective camera, so that the check after the call shows the fit itself
    // switching it to orthographic.
    cam->orthographic = false;
    ShadowUtils::SetLightCamera(Bounds{c.center, c.extents}, *cam);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_NEAR(glm::distance(go->transform()->position(), c.position), 0.0f, kEps);
    EXPECT_TRUE(engine::Approximately(go->transform()->forward(), glm::normalize(c.forward)));
    EXPECT_EQ(cam->nearClipPlane, 0.0f);
    EXPECT_NEAR(cam->farClipPlane, c.far, kEps);
    // A row can give 0 for a value to leave it unchecked.
    if (c.aspect > 0.0f) {
      EXPECT_NEAR(cam->aspect(), c.aspect, kEps);
    }
    if (c.size > 0.0f) {
      EXPECT_NEAR(cam->orthographicSize, c.size, kEps);
    }
    EXPECT_TRUE(std::isfinite(cam->aspect()));
    // An orthographic projection divides by the width, height and depth of the view, so a box that
    // is flat in one of them would put infinities or NaNs here if the fit passed the zero on.
    const engine::Matrix4x4 projection = cam->projectionMatrix();
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_TRUE(std::isfinite(projection[col][row])) << row << "," << col;
  }
}

// ---- the scene ------------------------------------------------------------------

constexpr int kCharacter = 8;
// The layer the models are moved to while they cast; the light camera's culling mask is this one
// bit, 1 << 11 = 2048.
constexpr int kCaster = 11;
// The layer the shadow falls on, the one "Ground" has in kScene; the projector ignores the others
// through ~(1 << 15).
constexpr int kReceive = 15;

// The scene root with the projector and the light beside it.
constexpr const char* kScene = R"({"name": "Scene", "children": [
  {"name": "Parkour_light_Cha", "rotation": [50, 30, 0]},
  {"name": "ShadowProjector", "components": [
     {"type": "Projector", "orthographic": true, "material": "ShadowProjectorMat", "shader": "Shadow/Projector"},
     {"type": "ShadowProjector", "shadowReplaceShader": "Shadow/Replace", "boundsOffset": 0.5}]},
  {"name": "Ground", "layer": 15, "components": [{"type": "MeshRenderer", "material": "Ground"}]}]})";

// A character model: a body, a ground shadow, an inactive weapon and an
// effect on the default layer.
std::string ModelJson(const std::string& name) {
  // The name is pasted in unescaped, so it must not contain quotes or backslashes. The four
  // children each take a different path through registration: one that casts, one that gets
  // hidden, one that is inactive, and one without a renderer whose own layer differs from the
  // root's.
  return R"({"name": ")" + name + R"(", "layer": 8, "children": [
    {"name": "Body", "layer": 8, "components": [{"type": "SkinnedMeshRenderer", "materials": ["Skin", "Cloth"],
       "bounds": {"center": [0, 0.85, 0], "size": [0.6, 1.7, 0.4]}}]},
    {"name": "Shadow", "layer": 8, "components": [{"type": "MeshRenderer", "material": "BlobShadow"}]},
    {"name": "Weapon", "layer": 8, "active": false, "components": [{"type": "MeshRenderer", "material": "Steel"}]},
    {"name": "Glow", "layer": 0}]})";
}

// Fixture for the tests in a scene. MakeScene has to run before Projector() is used, because that
// helper goes straight through the found object without a null check.
class Shadows : public CharactersFixture {
 protected:
  void SetUp() override {
    CharactersFixture::SetUp();
    characters::InstallShadows();
  }

  // A template that does not parse records a test failure and gives null; MakeScene and Model use
  // the result at once, so they need valid JSON.
  static GameObject* Make(const std::string& json) {
    auto tpl = engine::Template::Parse(json);
    EXPECT_TRUE(tpl);
    return tpl ? engine::Object::Instantiate(*tpl) : nullptr;
  }
  GameObject* MakeScene() {
    scene_ = Make(kScene);
    scene_->SetName("Scene");
    Frames();  // the behaviour starts
    return scene_;
  }
  static GameObject* Model(const std::string& name, const Vector3& at) {
    GameObject* m = Make(ModelJson(name));
    // Set explicitly because scripts look the model up by this name with GameObject.Find.
    m->SetName(name);
    m->transform()->SetPosition(at);
    return m;
  }
  // Looks the object up in the world on each call, so it does not depend on the instance that
  // ShadowProjector::GetInstance keeps.
  static ShadowProjector* Projector() { return GameObject::Find("ShadowProjector")->GetComponent<ShadowProjector>(); }
  static int LayerOf(GameObject* model, const char* child) { return model->transform()->Find(child)->gameObject()->layer(); }

  // Where a fresh camera turned like the light ends for a box.
  static void ExpectFittedTo(const Bounds& box) {
    // The expected values come from SetLightCamera itself, so this checks which box the projector
    // fitted and whether the results were passed on, not the fitting maths. The maths is covered
    // by the LightCamera rows.
    ShadowProjector* p = Projector();
    GameObject* probe = GameObject::Create("Probe");
    // The same box seen from another direction gives another fit, so the probe takes the
    // projector's rotation first.
    probe->transform()->SetRotation(p->transform()->rotation());
    auto* want = probe->AddComponent<Camera>();
    ShadowUtils::SetLightCamera(box, *want);
    const Camera* cam = p->shadowCamera();
    EXPECT_NEAR(glm::distance(cam->transform()->position(), probe->transform()->position()), 0.0f, kEps);
    EXPECT_NEAR(cam->orthographicSize, want->orthographicSize, kEps);
    EXPECT_NEAR(cam->aspect(), want->aspect(), kEps);
    EXPECT_NEAR(cam->farClipPlane, want->farClipPlane, kEps);
    // The projector has to cover the same volume as the camera, or the texture would be thrown at
    // another size or place than it was drawn from.
    const engine::Projector* pr = p->projector();
    EXPECT_NEAR(pr->orthographicSize, want->orthographicSize, kEps);
    EXPECT_NEAR(pr->aspectRatio, want->aspect(), kEps);
    EXPECT_EQ(pr->nearClipPlane, 0.0f);
    EXPECT_NEAR(pr->farClipPlane, want->farClipPlane, kEps);
    // Removed at once, so that the probe's camera does not take part in the frames stepped
    // afterwards.
    engine::Object::DestroyImmediate(probe);
  }
  // The default offset repeats "boundsOffset" in kScene, and the two must change together. It is
  // added on each side: the body's half size {0.3, 0.85, 0.2} becomes {0.8, 1.35, 0.7}.
  static Bounds BodyBox(GameObject* model, float offset = 0.5f) {
    Bounds b = model->transform()->Find("Body")->GetComponent<engine::Renderer>()->bounds();
    b.extents += Vector3(offset);
    return b;
  }

  GameObject* scene_ = nullptr;
};

TEST_F(Shadows, StartSetsUpTheCameraAndTurnsToTheLight) {
  MakeScene();
  ShadowProjector* p = Projector();
  ASSERT_TRUE(p);
  const Camera* cam = p->shadowCamera();
  ASSERT_TRUE(cam);
  // Camera and projector share one object, so a single turn towards the light aims both.
  EXPECT_EQ(cam->gameObject(), p->gameObject());
  EXPECT_TRUE(cam->orthographic);
  EXPECT_EQ(cam->cullingMask, 1 << kCaster);
  EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->backgroundColor, engine::Color(0.0f));
  EXPECT_EQ(cam->replacementShader(), "Shadow/Replace");
  EXPECT_EQ(cam->replacementTag(), "RenderType");
  // The camera stays off until there is a texture to draw into; the first caster brings that
  // about.
  EXPECT_FALSE(cam->enabled());
  // The view before any fit: half height 1 and depth 0.1. These stand until a caster's box
  // replaces them.
  EXPECT_EQ(cam->orthographicSize, 1.0f);
  EXPECT_EQ(cam->nearClipPlane, 0.0f);
  EXPECT_EQ(cam->farClipPlane, 0.1f);
  // A mask of layers to skip, hence the complement: every bit is set but bit 15.
  EXPECT_EQ(p->projector()->ignoreLayers, ~(1 << kReceive));
  GameObject* light = GameObject::Find("Parkour_light_Cha");
  EXPECT_EQ(p->m_LightObject.get(), light);
  EXPECT_TRUE(engine::Approximately(p->transform()->rotation(), light->transform()->rotation()));
  EXPECT_FALSE(p->shadowTexture());
  EXPECT_EQ(ShadowProjector::GetInstance(false), p);
}

TEST_F(Shadows, AModelCastsAfterTheNextFrame) {
  MakeScene();
  GameObject* model = Model("Hero", {3, 0, 2});
  // True means a projector was found to take the model; without one the call returns false, as
  // WhatCastsNothing checks.
  ASSERT_TRUE(ShadowProjector::AddShadowCasterList(model, true, false));
  ShadowProjector* p = Projector();
  // Every object of the model is on the caster layer, inactive ones too.
  for (const char* child : {"Body", "Shadow", "Weapon", "Glow"}) EXPECT_EQ(LayerOf(model, child), kCaster) << child;
  EXPECT_EQ(model->layer(), kCaster);
  // The ground shadow is hidden before the renderers are taken: only the body casts.
  EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
  // Of the four children "Shadow" is hidden by now, "Weapon" is inactive and "Glow" has no
  // renderer, which leaves one.
  ASSERT_EQ(p->casterRenderers().size(), 1u);
  EXPECT_EQ(p->casterRenderers()[0]->gameObject()->name(), "Body");
  // Registration just marks the texture as due; it is built during the next frame, so several
  // changes in one frame cost one build.
  EXPECT_TRUE(p->textureDirty());
  ASSERT_EQ(p->projectorList().size(), 1u);

  Frames();
  const auto& tex = p->shadowTexture();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 256);
  EXPECT_EQ(tex->height(), 256);
  EXPECT_EQ(tex->depth(), 0);
  EXPECT_EQ(tex->format(), engine::RenderTextureFormat::ARGB4444);  // the OpenGL ES 3 device
  EXPECT_FALSE(tex->sRGB);
  EXPECT_FALSE(tex->useMipMap);
  EXPECT_TRUE(tex->clampWrap);
  EXPECT_EQ(tex->antiAliasing, 1);
  EXPECT_TRUE(tex->IsCreated());
  const auto& mat = p->projector()->material;
  // The render target is bound to the material by its name, so the two must agree for the shadow
  // to show.
  EXPECT_EQ(mat->GetTexture("_ShadowTex"), tex->name());
  // The defaults of the two shader values; PropertyChangesRebuildTheTextureOnce sets 0.338 again
  // to show that an equal value changes nothing.
  EXPECT_FLOAT_EQ(mat->GetFloat("_bulerWidth"), 1.0f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_shadowfactor"), 0.338f);
  EXPECT_TRUE(p->shadowCamera()->enabled());
  EXPECT_EQ(p->shadowCamera()->targetTexture(), tex);
  EXPECT_FALSE(p->textureDirty());
  ExpectFittedTo(BodyBox(model));

  // The next frame draws the casters into the texture and throws it.
  Frames();
  const engine::CameraDraw* draw = nullptr;
  int drawIndex = -1;
  // Kept by value because draw points into it for the checks below.
  const auto draws = engine::RenderLog::draws();
  // The index is kept along with the draw, since the renderer records refer to their camera draw
  // by its number.
  for (std::size_t i = 0; i < draws.size(); ++i)
    if (draws[i].cameraName == "ShadowProjector") draw = &draws[i], drawIndex = static_cast<int>(i);
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->targetName, tex->name());
  EXPECT_EQ(draw->replacementShader, "Shadow/Replace");
  EXPECT_EQ(draw->replacementTag, "RenderType");
  std::vector<std::string> drawn;
  for (const auto& r : engine::RenderLog::rendererDraws())
    if (r.draw == drawIndex) drawn.push_back(r.objectName);
  // One entry although the body has two materials: the log is expected to hold one record for the
  // renderer here.
  EXPECT_EQ(drawn, std::vector<std::string>{"Body"});
  ASSERT_EQ(engine::RenderLog::projectors().size(), 1u);
  const auto& rec = engine::RenderLog::projectors()[0];
  EXPECT_TRUE(rec.orthographic);
  EXPECT_EQ(rec.materialName, "ShadowProjectorMat");
  EXPECT_EQ(rec.ignoreLayers, ~(1 << kReceive));
  EXPECT_NEAR(rec.orthographicSize, p->shadowCamera()->orthographicSize, kEps);
}

TEST_F(Shadows, ASecondModelWidensTheFitWithoutANewTexture) {
  MakeScene();
  GameObject* a = Model("A", {0, 0, 0});
  GameObject* b = Model("B", {4, 0, -1});
  ShadowProjector::AddShadowCasterList(a, true, false);
  Frames();
  // Holds on to the first texture, so the comparison after the second model is with that very
  // object.
  const auto first = Projector()->shadowTexture();
  ShadowProjector::AddShadowCasterList(b, true, false);
  // The first caster made the texture due; a further one joins it and changes the box alone.
  EXPECT_FALSE(Projector()->textureDirty());
  Frames();
  EXPECT_EQ(Projector()->shadowTexture(), first);
  // The two bodies span x from -0.3 to 4.3 and z from -1.2 to 0.2, so the joint box has half sizes
  // 2.3, 0.85 and 0.7, and 2.8, 1.35 and 1.2 with the offset.
  Bounds box = a->transform()->Find("Body")->GetComponent<engine::Renderer>()->bounds();
  box.Encapsulate(b->transform()->Find("Body")->GetComponent<engine::Renderer>()->bounds());
  box.extents += Vector3(0.5f);
  ExpectFittedTo(box);
}

TEST_F(Shadows, ADestroyedFirstCasterLeavesTheBoxToTheOthers) {
  MakeScene();
  GameObject* first = Model("First", {-6, 0, 0});
  GameObject* second = Model("Second", {20, 0, 10});
  ShadowProjector::AddShadowCasterList(first, true, false);
  ShadowProjector::AddShadowCasterList(second, true, false);
  // Destroyed before any frame, so the very first fit already meets a dead entry at the head of
  // the list and must skip it rather than begin the box with it.
  engine::Object::DestroyImmediate(first);
  Frames();
  // The origin stays out of the view: the box is the second model's alone.
  ExpectFittedTo(BodyBox(second));
  EXPECT_EQ(Projector()->casterRenderers().size(), 2u);  // the dead entry waits for the removal

  // With every caster gone the camera stays where the last fit left it.
  const Vector3 before = Projector()->shadowCamera()->transform()->position();
  engine::Object::DestroyImmediate(second);
  Frames();
  EXPECT_TRUE(engine::Approximately(Projector()->shadowCamera()->transform()->position(), before));
}

TEST_F(Shadows, AnEmptyListLeavesTheCameraAlone) {
  MakeScene();
  const Vector3 before = Projector()->shadowCamera()->transform()->position();
  // Several frames, to show that stepping alone neither moves the camera nor makes a texture while
  // nothing is registered.
  Frames(3);
  EXPECT_TRUE(engine::Approximately(Projector()->shadowCamera()->transform()->position(), before));
  EXPECT_FALSE(Projector()->shadowTexture());
  EXPECT_FALSE(Projector()->shadowCamera()->enabled());
}

TEST_F(Shadows, RemovalGivesEachObjectItsOwnLayerBack) {
  MakeScene();
  GameObject* model = Model("Hero", {0, 0, 0});
  GameObject* twice = Model("Twice", {2, 0, 0});
  ShadowProjector::AddShadowCasterList(model, true, false);
  ShadowProjector::AddShadowCasterList(twice, true, false);
  // By now the model is on the caster layer. If this second registration's layer 11 were what
  // removal restored, the model would never get back to 8.
  ShadowProjector::AddShadowCasterList(twice, false, false);
  ShadowProjector* p = Projector();
  EXPECT_EQ(p->casterRenderers().size(), 2u);  // the twice-added body once
  // Counts registrations, not models: one for "Hero" and two for "Twice". The renderer list holds
  // each body once.
  EXPECT_EQ(p->casterObjectCount(), 3u);
  EXPECT_EQ(p->projectorList().size(), 1u);
  Frames();
  ASSERT_TRUE(p->shadowTexture());

  ShadowProjector::RemoveAllShadowCasterList();
  for (GameObject* m : {model, twice}) {
    SCOPED_TRACE(m->name());
    EXPECT_EQ(m->layer(), kCharacter);
    EXPECT_EQ(LayerOf(m, "Body"), kCharacter);
    EXPECT_EQ(LayerOf(m, "Weapon"), kCharacter);
    EXPECT_EQ(LayerOf(m, "Glow"), 0);  // it was on the default layer, not on "Character"
    EXPECT_TRUE(m->transform()->Find("Shadow")->gameObject()->activeSelf());
  }
  EXPECT_TRUE(p->casterRenderers().empty());
  EXPECT_EQ(p->casterObjectCount(), 0u);
  EXPECT_TRUE(p->projectorList().empty());
  EXPECT_TRUE(p->hiddenShadowChildren().empty());
  // Removal drops the texture, turns the camera off and clears its target, so no camera keeps
  // drawing into a texture that is gone.
  EXPECT_FALSE(p->shadowTexture());
  EXPECT_FALSE(p->shadowCamera()->enabled());
  EXPECT_FALSE(p->shadowCamera()->targetTexture());

  // A fresh cycle makes a fresh texture.
  ShadowProjector::AddShadowCasterList(model, true, false);
  // With the lists empty the next caster counts as a first one again and makes the texture due.
  EXPECT_TRUE(p->textureDirty());
  Frames();
  EXPECT_TRUE(p->shadowTexture());
}

TEST_F(Shadows, CastersAddedOnlyOnTheInstanceStayButTheirShadowsShowAgain) {
  MakeScene();
  GameObject* model = Model("Hero", {0, 0, 0});
  ShadowProjector* p = ShadowProjector::GetInstance(false);
  ASSERT_TRUE(p);
  // Called on the instance, this skips the projector list that the static AddShadowCasterList
  // fills. The static removal then leaves the renderers and layers of this projector as they are,
  // but still shows the hidden ground shadows.
  p->SetShadowCasterList(model, true);
  EXPECT_TRUE(p->projectorList().empty());
  ShadowProjector::RemoveAllShadowCasterList();
  EXPECT_EQ(p->casterRenderers().size(), 1u);
  EXPECT_EQ(model->layer(), kCaster);
  EXPECT_TRUE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
}

// The lookup goes through the scene layer's find, which also finds the
// inactive roots of loaded scenes that the engine's own find passes by.
class SceneFind final : public characters::IScenesLayer {
 public:
  GameObject* found = nullptr;
  // Keeps each name asked for, so the test can count lookups and tell a remembered instance from a
  // new search.
  std::vector<std::string> asked;
  GameObject* Find(const std::string& nameOrPath) override {
    // Records the name and answers with the same object whatever it is; a null found plays a scene
    // without a projector.
    asked.push_back(nameOrPath);
    return found;
  }
};

TEST_F(Shadows, TheInstanceIsFoundThroughTheScenesFind) {
  SceneFind scenes;
  // The shared table now points at a local object, so it has to be reset before the test returns.
  characters::GetUpperLayers().scenes = &scenes;
  GameObject* root = Make(R"({"name": "ShadowProjector", "components": [{"type": "ShadowProjector"}]})");
  root->SetName("ShadowProjector");
  root->SetActive(false);
  ASSERT_EQ(GameObject::Find("ShadowProjector"), nullptr);  // the engine's find sees no inactive object
  scenes.found = root;
  ShadowProjector* p = ShadowProjector::GetInstance(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->gameObject(), root);
  EXPECT_EQ(scenes.asked, (std::vector<std::string>{"ShadowProjector"}));
  // Known and alive: no new lookup unless asked for.
  EXPECT_EQ(ShadowProjector::GetInstance(false), p);
  EXPECT_EQ(scenes.asked.size(), 1u);
  // A lookup that finds nothing keeps the known instance.
  scenes.found = nullptr;
  // Passing true forces a search, which the count of 2 confirms; the null result does not replace
  // the instance already known.
  EXPECT_EQ(ShadowProjector::GetInstance(true), p);
  EXPECT_EQ(scenes.asked.size(), 2u);
  EXPECT_TRUE(ShadowProjector::AddShadowCasterList(Model("Hero", {0, 0, 0}), true, false));
  characters::GetUpperLayers().scenes = nullptr;
}

TEST_F(Shadows, WhatCastsNothing) {
  // No projector in the scene: nothing is registered and nothing is shown.
  GameObject* model = Model("Hero", {0, 0, 0});
  EXPECT_FALSE(ShadowProjector::AddShadowCasterList(model, true, true));
  EXPECT_EQ(model->layer(), kCharacter);
  // Hidden by hand, so that a removal without any instance would be noticed if it switched the
  // child on.
  model->transform()->Find("Shadow")->gameObject()->SetActive(false);
  ShadowProjector::RemoveAllShadowCasterList();  // no instance was ever found
  EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
  ShadowProjector::SetLightObject(model);  // nothing to turn

  MakeScene();
  ShadowProjector* p = Projector();
  // A missing object changes nothing.
  p->SetShadowCasterList(nullptr, true);
  EXPECT_EQ(p->casterObjectCount(), 0u);
  // A model whose renderers are all inactive is recorded for its layers only.
  GameObject* hidden = Model("Hidden", {0, 0, 0});
  hidden->SetActive(false);
  ShadowProjector::AddShadowCasterList(hidden, false, false);
  // The object is counted so that its layers can be restored, but with no renderer to draw no
  // texture becomes due.
  EXPECT_EQ(p->casterObjectCount(), 1u);
  EXPECT_TRUE(p->casterRenderers().empty());
  EXPECT_FALSE(p->textureDirty());
  ShadowProjector::RemoveAllShadowCasterList();
  EXPECT_EQ(hidden->layer(), kCharacter);
}

TEST_F(Shadows, PropertyChangesRebuildTheTextureOnce) {
  MakeScene();
  ShadowProjector* p = Projector();
  ShadowProjector::AddShadowCasterList(Model("Hero", {0, 0, 0}), true, false);
  Frames();
  const auto first = p->shadowTexture();
  // Both values equal the current ones, so neither setter marks the texture.
  p->SetTextureWidth(256);
  p->SetShadowFactor(0.338f);
  EXPECT_FALSE(p->textureDirty());
  // Two real changes before one frame: they share a single rebuild.
  p->SetTextureWidth(128);
  p->SetBulerWidth(2.0f);
  EXPECT_TRUE(p->textureDirty());
  // Switched before the frame because the format is chosen when the texture is built: ARGB4444 on
  // the OpenGL ES 3 device, ARGB32 here.
  engine::SystemInfo::SetGraphicsDeviceType(engine::GraphicsDeviceType::OpenGLCore);
  Frames();
  const auto second = p->shadowTexture();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->width(), 128);
  EXPECT_EQ(second->format(), engine::RenderTextureFormat::ARGB32);
  // The rebuild releases the old texture even though the test still holds a reference to it.
  EXPECT_FALSE(first->IsCreated());
  EXPECT_FLOAT_EQ(p->projector()->material->GetFloat("_bulerWidth"), 2.0f);
  Frames();
  EXPECT_EQ(p->shadowTexture(), second);

  // A size the texture cannot have is refused with an error line.
  engine::LogCapture log;
  // The refused value leaves the old height of 256 and does not make a rebuild due.
  p->SetTextureHeight(100);
  EXPECT_EQ(p->TextureHeight(), 256);
  EXPECT_FALSE(p->textureDirty());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "TextureHeight"));
}

// A scene's texture size past an int (a typo in a bundle) is refused with
// the error line, not wrapped round into another size (2^32 + 128 is not 128).
TEST_F(Shadows, ASceneTextureSizePastAnIntIsRefused) {
  // Cut to 32 bits, the first two would both become 128 (2^32 + 128 and -2^32 + 128), a size that
  // is accepted elsewhere. The third is 2^64 - 1, past a signed 64-bit number as well. The last
  // fits an int but is refused as a size.
  for (const char* size : {"4294967424", "-4294967168", "18446744073709551615", "100"}) {
    SCOPED_TRACE(size);
    // The size is pasted without quotes, so the parser meets it as a JSON number and not as text.
    auto tpl = engine::Template::Parse(std::string(R"({"name": "ShadowProjector", "components": [
        {"type": "Projector", "orthographic": true}, {"type": "ShadowProjector", "m_TextureWidth": )") + size +
                                       R"(, "m_TextureHeight": )" + size + "}]}");
    ASSERT_TRUE(tpl);
    engine::LogCapture log;
    GameObject* go = engine::Object::Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    const ShadowProjector* p = go->GetComponent<ShadowProjector>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TextureWidth(), 256);
    EXPECT_EQ(p->TextureHeight(), 256);
    // One line each for the width and the height, both given the same bad size.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("ShadowProjector.m_TextureWidth: ") + size +
                                                         " is not a texture size"));
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(Shadows, ScriptsRegisterAndRemoveTheirModels) {
  Start();
  MakeScene();
  GameObject* model = Model("Hero", {1, 0, 1});
  // A turn of 90 degrees about x points the forward axis straight down, which is the (0, -1, 0)
  // expected of the projector below.
  GameObject::Create("Sun")->transform()->SetEulerAngles({90, 0, 0});
  ASSERT_TRUE(Run(R"(
    local hero = GameObject.Find("Hero")
    ADDED = tostring(ShadowProjector.AddShadowCasterList(hero, true, false))
    local p = ShadowProjector.GetInstance(false)
    FOUND = tostring(p ~= nil)
    ShadowProjector.SetLightObject(GameObject.Find("Sun"))
  )"));
  EXPECT_EQ(Str("ADDED"), "true");
  EXPECT_EQ(Str("FOUND"), "true");
  EXPECT_EQ(model->layer(), kCaster);
  EXPECT_TRUE(engine::Approximately(Projector()->transform()->forward(), Vector3(0, -1, 0)));
  Frames();
  // The model is fitted along the new light, since the helper copies the projector's present
  // rotation.
  ExpectFittedTo(BodyBox(model));
  // After the removal the model is added once more through the instance, so the count below is 1.
  // The last line passes a string where an object belongs: the binding raises a script error,
  // which pcall turns into false.
  ASSERT_TRUE(Run(R"(
    ShadowProjector.RemoveAllShadowCasterList()
    ShadowProjector.GetInstance(true):SetShadowCasterList(GameObject.Find("Hero"), false)
    BAD = tostring(pcall(function() ShadowProjector.AddShadowCasterList("Hero", true, false) end))
  )"));
  EXPECT_EQ(Projector()->casterObjectCount(), 1u);
  EXPECT_EQ(Str("BAD"), "false");
}

}  // namespace
