// What the shadows and image effects stand on: renderer boxes in the world,
// projectors and replacement shaders in the render log, the image effects a
// camera runs after its draw, blits and immediate-mode quads with their
// material values, and the device's capabilities.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/render/gpu_context.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/render/shader.h"
#include "engine/core/system_info.h"
#include "engine/objects/template.h"
#include "engine/render/texture2d.h"
#include "engine/objects/transform.h"
#include "engine/engine_fixture.h"
#include "support/gpu.h"

namespace {

using engine::Bounds;
using engine::GameObject;
using engine::RenderLog;
using engine::Vector3;
using enginetest::EngineTest;

// These tests build a few objects in an empty world, run a frame with Step or call the drawing
// functions directly, and then read back what the components and RenderLog report. The log is the
// shared state: a frame replaces its contents, so each check reads the frame just run. TraceEffect
// adds a second record, a static list of the calls made to image effects, which a test clears
// before it counts. Pixels are compared only where the device can return them, so the other checks
// rest on recorded names, sizes and values.
class RenderEffects : public EngineTest {};

// A turned box is refitted to the world axes. A quarter turn about y swaps the x and z half sizes,
// (1, 2, 0.5) to (0.5, 2, 1). A quarter turn about z swaps x and y and carries the centre from (0,
// 1, 0) to (-1, 0, 0). In the scaled case the centre doubles to (0, 2, 0) before the position (5,
// 0, -2) is added, giving (5, 2, -2).
TEST_F(RenderEffects, RendererBoxesFollowTheirObjects) {
  struct Case {
    Vector3 position, euler, scale;
    Vector3 center, extents;
  };
  // Local box: centre (0, 1, 0), half size (1, 2, 0.5).
  const Case cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 2, 0.5f}},
                        {{5, 0, -2}, {0, 0, 0}, {2, 2, 2}, {5, 2, -2}, {2, 4, 1}},
                        {{0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 1, 0}, {0.5f, 2, 1}},
                        {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {-1, 0, 0}, {2, 1, 0.5f}}};
  for (const Case& c : cases) {
    // The template gives the full size (2, 4, 1), while Bounds holds half sizes, so the local
    // extents are (1, 2, 0.5).
    auto tpl = engine::Template::Parse(R"({"name": "M", "components": [{"type": "MeshRenderer",
        "materials": ["A", "B"], "bounds": {"center": [0, 1, 0], "size": [2, 4, 1]}}]})");
    ASSERT_TRUE(tpl);
    GameObject* go = engine::Object::Instantiate(*tpl);
    go->transform()->SetPosition(c.position);
    go->transform()->SetEulerAngles(c.euler);
    go->transform()->SetLocalScale(c.scale);
    auto* r = go->GetComponent<engine::MeshRenderer>();
    // An ASSERT rather than an EXPECT, because the next line indexes the second material and must
    // not run on a shorter list.
    ASSERT_EQ(r->sharedMaterials().size(), 2u);
    EXPECT_EQ(r->sharedMaterials()[1]->name(), "B");
    const Bounds b = r->bounds();
    EXPECT_TRUE(engine::Approximately(b.center, c.center)) << b.center.x << " " << b.center.y;
    EXPECT_TRUE(engine::Approximately(b.extents, c.extents)) << b.extents.x << " " << b.extents.y;
  }
  // Bounds are written as centre and half size. The second box spans x 3 to 5 and y -2 to 2, so
  // the union runs from (-1, -2, -1) to (5, 2, 1): each axis takes the outer edge of either box.
  Bounds a{{0, 0, 0}, {1, 1, 1}};
  a.Encapsulate(Bounds{{4, 0, 0}, {1, 2, 1}});
  EXPECT_TRUE(engine::Approximately(a.min(), Vector3(-1, -2, -1)));
  EXPECT_TRUE(engine::Approximately(a.max(), Vector3(5, 2, 1)));
}

// A renderer's box is its mesh's as the mesh is now: the object's mesh
// filter's (named in a template or handed over by code, its vertices edited)
// or a skinned renderer's own; the unit cube without a mesh. A box a
// template gives stays as given whatever the mesh becomes, and is the only
// one a saved object writes.
TEST_F(RenderEffects, RendererBoxesAreTheirMeshesUnlessATemplateSetsThem) {
  using engine::Mesh;
  // Changes the vertices in place through the filter without handing over another mesh, so the
  // renderer has to notice an edit and not just a new pointer. For the unit cube, y from -0.5 to
  // 0.5 becomes -2 to 2 and then 0 to 4, which gives centre (0, 2, 0) and half height 2.
  const auto stretched = [](engine::MeshFilter& f) {
    std::shared_ptr<Mesh> m = f.mesh();
    std::vector<Vector3> vs = m->vertices();
    for (Vector3& v : vs) v = v * Vector3(1, 4, 1) + Vector3(0, 2, 0);
    m->SetVertices(vs);
  };
  // One way for a renderer to come by its box, with the local box expected from it.
  struct Case {
    const char* name;
    const char* components;
    std::function<void(GameObject&)> change;  // what code does to the object after it is made
    Vector3 center, extents;
    bool saved;  // the box is written when the object is saved
    bool named = true;  // the mesh is a built-in one, which a saved object names
  };
  // The built-in plane is 10 by 10 and flat, hence half sizes (5, 0, 5). The last row stretches
  // its plane as well, yet expects the template's own box, since a given box takes precedence over
  // the mesh.
  const Case cases[] = {
      {"a template's plane", R"({"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshRenderer"})", nullptr,
       {0, 0, 0}, {5, 0, 5}, false},
      {"a skinned renderer's quad", R"({"type": "SkinnedMeshRenderer", "mesh": "Quad"})", nullptr, {0, 0, 0},
       {0.5f, 0.5f, 0}, false},
      {"a mesh handed over", R"({"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"})",
       [](GameObject& go) { go.GetComponent<engine::MeshFilter>()->set_sharedMesh(Mesh::BuiltIn("Plane")); },
       {0, 0, 0}, {5, 0, 5}, false},
      {"a skinned renderer's mesh handed over", R"({"type": "SkinnedMeshRenderer", "mesh": "Quad"})",
       [](GameObject& go) { go.GetComponent<engine::SkinnedMeshRenderer>()->set_sharedMesh(Mesh::BuiltIn("Plane")); },
       {0, 0, 0}, {5, 0, 5}, false},
      {"vertices edited", R"({"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"})",
       [&](GameObject& go) { stretched(*go.GetComponent<engine::MeshFilter>()); }, {0, 2, 0}, {0.5f, 2, 0.5f},
       false, false},
      {"no mesh", R"({"type": "MeshRenderer"})", nullptr, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, false},
      {"a template's box over another mesh",
       R"({"type": "MeshFilter", "mesh": "Plane"},
          {"type": "MeshRenderer", "bounds": {"center": [0, 1, 0], "size": [2, 4, 1]}})",
       [&](GameObject& go) { stretched(*go.GetComponent<engine::MeshFilter>()); }, {0, 1, 0}, {1, 2, 0.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tpl = engine::Template::Parse(std::string(R"({"name": "M", "position": [3, 0, 0], "components": [)") +
                                       c.components + "]}");
    ASSERT_TRUE(tpl);
    GameObject* go = engine::Object::Instantiate(*tpl);
    // Rows with nothing to change hold an empty std::function, and calling one would throw.
    if (c.change) c.change(*go);
    // Asking for the base type finds the plain and the skinned renderer alike, so one loop serves
    // both kinds of row.
    auto* r = go->GetComponent<engine::Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(engine::Approximately(r->localBounds().center, c.center));
    EXPECT_TRUE(engine::Approximately(r->localBounds().extents, c.extents));
    // The object is only moved, not turned or scaled, so its world centre is the local centre plus
    // the template's position.
    EXPECT_TRUE(engine::Approximately(r->bounds().center, c.center + Vector3(3, 0, 0)));
    // A clone's box is its own mesh's: its source's changes do not reach it.
    GameObject* clone = engine::Object::Instantiate(go);
    // The clone already exists when its source gets another mesh, so a box shared between the two
    // would show up as the quad's in the checks below. Rows without a mesh filter skip this step.
    if (auto* f = go->GetComponent<engine::MeshFilter>()) f->set_sharedMesh(Mesh::BuiltIn("Quad"));
    auto* copied = clone->GetComponent<engine::Renderer>();
    EXPECT_TRUE(engine::Approximately(copied->localBounds().center, c.center));
    EXPECT_TRUE(engine::Approximately(copied->localBounds().extents, c.extents));
    // Saved and loaded again, the object has the same box.
    const engine::Template saved = engine::Template::FromObject(clone);
    // Looks for the quoted key in the dumped text, so a box written anywhere in the saved tree
    // counts. The dump is printed on failure to show where it came from.
    EXPECT_EQ(saved.tree().dump().find("\"bounds\"") != std::string::npos, c.saved) << saved.tree().dump();
    // An edited mesh has no built-in name to be saved under, so loading it could not bring the
    // same box back.
    if (!c.named) continue;
    GameObject* loaded = engine::Object::Instantiate(saved);
    auto* reloaded = loaded->GetComponent<engine::Renderer>();
    EXPECT_TRUE(engine::Approximately(reloaded->localBounds().center, c.center));
    EXPECT_TRUE(engine::Approximately(reloaded->localBounds().extents, c.extents));
  }
}

// The camera sees layer 11 alone. Of the four renderers, one is on layer 0 and one is disabled, so
// two draws are left.
TEST_F(RenderEffects, CamerasRecordTheirReplacementShaderAndTheRenderersOfTheirLayers) {
  GameObject* camObj = GameObject::Create("Cam");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->cullingMask = 1 << 11;
  cam->SetReplacementShader("Shadow/Replace", "RenderType");
  // Two objects share the name R11 on purpose: the log must list both, one record per renderer and
  // not per name.
  for (int layer : {11, 0, 11}) {
    GameObject* go = GameObject::Create("R" + std::to_string(layer));
    go->SetLayer(layer);
    go->AddComponent<engine::SkinnedMeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("Skin"));
  }
  GameObject::Find("R0")->SetLayer(0);
  auto* off = GameObject::Create("Off")->AddComponent<engine::MeshRenderer>();
  off->gameObject()->SetLayer(11);
  // This one is on the camera's layer, so being disabled is the only thing that keeps it out of
  // the log.
  off->SetEnabled(false);
  GameObject* projObj = GameObject::Create("Proj");
  auto* p = projObj->AddComponent<engine::Projector>();
  p->orthographic = true;
  p->orthographicSize = 3.0f;
  // A set bit is a layer the projector skips, so this mask leaves it layer 15 alone.
  p->ignoreLayers = ~(1 << 15);
  p->material = std::make_shared<engine::Material>("ShadowMat");
  projObj->transform()->SetPosition({1, 2, 3});
  Step();

  ASSERT_EQ(RenderLog::draws().size(), 1u);
  EXPECT_EQ(RenderLog::draws()[0].replacementShader, "Shadow/Replace");
  EXPECT_EQ(RenderLog::draws()[0].replacementTag, "RenderType");
  std::vector<std::string> drawn;
  for (const auto& d : RenderLog::rendererDraws()) {
    drawn.push_back(d.objectName);
    EXPECT_EQ(d.materials, std::vector<std::string>{"Skin"});
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"R11", "R11"}));
  ASSERT_EQ(RenderLog::projectors().size(), 1u);
  const auto& rec = RenderLog::projectors()[0];
  EXPECT_EQ(rec.projectorName, "Proj");
  EXPECT_TRUE(rec.orthographic);
  EXPECT_EQ(rec.orthographicSize, 3.0f);
  EXPECT_EQ(rec.ignoreLayers, ~(1 << 15));
  EXPECT_EQ(rec.materialName, "ShadowMat");
  EXPECT_EQ(rec.position, Vector3(1, 2, 3));
  // The second frame shows that the log does not carry over: the projector's record goes once it
  // is disabled, and the camera's draw no longer names a replacement shader.
  p->SetEnabled(false);
  cam->ResetReplacementShader();
  Step();
  EXPECT_TRUE(RenderLog::projectors().empty());
  EXPECT_EQ(RenderLog::draws()[0].replacementShader, "");
}

// Records its calls and passes the image on through a material.
class TraceEffect : public engine::ImageEffect {
 public:
  // One list for all instances, so that the order between different effects can be read. It lives
  // as long as the program, so a test has to clear it before use.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  std::string tag;
  bool opaque = false;
  // Decides the effect's place in the chain: those answering true run before the others, whatever
  // order they were added in.
  bool atOpaqueStage() const override { return opaque; }
  // A null texture on either side stands for the screen, and is written that way in the trace.
  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& src,
                     const std::shared_ptr<engine::RenderTexture>& dst) override {
    Calls().push_back(tag + ":" + (src ? src->name() : "screen") + ">" + (dst ? dst->name() : "screen"));
    // An effect has to fill its destination itself, as the next one reads from it. This blit also
    // leaves one immediate draw in the log for each effect that ran.
    engine::Graphics::Blit(src, dst);
  }
};

// The late effect is added first, so running it second can only come from the opaque stage. The
// image goes through numbered intermediate textures and the last enabled effect writes the
// camera's target: two effects give 0 to 1 to Target, one gives 0 straight to Target.
TEST_F(RenderEffects, ImageEffectsRunAfterTheirCameraOpaqueOnesFirst) {
  TraceEffect::Calls().clear();
  GameObject* camObj = GameObject::Create("Cam");
  auto* cam = camObj->AddComponent<engine::Camera>();
  auto target = std::make_shared<engine::RenderTexture>(64, 32, 24, engine::RenderTextureFormat::ARGB32, "Target");
  cam->set_targetTexture(target);
  auto* late = camObj->AddComponent<TraceEffect>();
  late->tag = "late";
  auto* early = camObj->AddComponent<TraceEffect>();
  early->tag = "opaque";
  early->opaque = true;
  auto* off = camObj->AddComponent<TraceEffect>();
  off->tag = "off";
  off->SetEnabled(false);
  Step();
  EXPECT_EQ(TraceEffect::Calls(),
            (std::vector<std::string>{"opaque:ImageEffect0>ImageEffect1", "late:ImageEffect1>Target"}));
  // Two effects ran, so there are two blits. The disabled one leaves neither a call nor a draw.
  ASSERT_EQ(RenderLog::immediateDraws().size(), 2u);
  EXPECT_TRUE(RenderLog::immediateDraws()[1].blit);
  EXPECT_EQ(RenderLog::immediateDraws()[1].targetName, "Target");
  // Render on demand runs them too.
  TraceEffect::Calls().clear();
  // With the late effect off, the opaque one is last in the chain and must now write to the target
  // itself.
  late->SetEnabled(false);
  cam->Render();
  EXPECT_EQ(TraceEffect::Calls(), (std::vector<std::string>{"opaque:ImageEffect0>Target"}));
}

TEST_F(RenderEffects, QuadsKeepTheirMaterialValuesAndBlitsCopyPixels) {
  auto src = std::make_shared<engine::RenderTexture>(4, 4, 0, engine::RenderTextureFormat::ARGB32, "Src");
  auto dst = std::make_shared<engine::RenderTexture>(4, 4, 0, engine::RenderTextureFormat::ARGB32, "Dst");
  engine::RenderTargets::Fill(src, {0, 0, 4, 4}, engine::Color32{10, 20, 30, 255});
  engine::Graphics::Blit(src, dst);
  // Where the device can give pixels back, the copy is there.
  if (test_support::GpuForPixels()) {
    EXPECT_EQ(engine::RenderTargets::Of(*dst).GetPixel(3, 3), (engine::Color32{10, 20, 30, 255}));
  }

  engine::Material mat("Fx", "Hidden/Fx");
  mat.SetFloat("_Amount", 0.5f);
  // A diagonal of 2, so that it can't be mistaken for the identity, which is what an unset matrix
  // reads as.
  engine::Matrix4x4 m(2.0f);
  mat.SetMatrix("_Rays", m);
  EXPECT_EQ(mat.GetMatrix("_Rays"), m);
  EXPECT_EQ(mat.GetMatrix("_Unset"), engine::Matrix4x4(1.0f));
  EXPECT_TRUE(mat.HasProperty("_Rays"));
  // Immediate-mode quads go to the active target, which stays set for both of them; it is put back
  // to the screen at the end.
  engine::RenderTargets::SetActive(dst);
  // The push must come before LoadOrtho, so that the pop brings back the earlier, non-orthographic
  // state for the second quad.
  engine::GL::PushMatrix();
  engine::GL::LoadOrtho();
  // The pass set here applies to the quads that follow, and the material's values are recorded as
  // they stand at that time.
  EXPECT_TRUE(mat.SetPass(0));
  engine::GL::Begin(engine::GL::QUADS);
  // The texture coordinate comes before its vertex, because a vertex takes the coordinate current
  // when it is issued. The arguments are the unit, then u and v.
  engine::GL::MultiTexCoord2(0, 1, 0);
  engine::GL::Vertex3(1, 0, 2);
  engine::GL::End();
  engine::GL::PopMatrix();
  mat.SetFloat("_Amount", 1.0f);  // later writes do not reach the record
  engine::GL::Begin(engine::GL::QUADS);
  engine::GL::Vertex3(0, 0, 0);
  engine::GL::End();
  engine::RenderTargets::SetActive(nullptr);

  // Three records in call order: the blit, the orthographic quad and the quad after the pop.
  const auto draws = RenderLog::immediateDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_TRUE(draws[0].blit);
  EXPECT_EQ(draws[0].sourceName, "Src");
  const auto& q = draws[1];
  EXPECT_FALSE(q.blit);
  EXPECT_EQ(q.mode, engine::GL::QUADS);
  EXPECT_EQ(q.targetName, "Dst");
  EXPECT_EQ(q.materialName, "Fx");
  EXPECT_EQ(q.shaderName, "Hidden/Fx");
  EXPECT_EQ(q.pass, 0);
  EXPECT_TRUE(q.orthographic);
  ASSERT_EQ(q.vertices.size(), 1u);
  EXPECT_EQ(q.vertices[0].uv, engine::Vector2(1, 0));
  EXPECT_EQ(q.vertices[0].position, Vector3(1, 0, 2));
  // Still 0.5, though the material was set to 1 after the quad was drawn.
  EXPECT_EQ(q.values->GetFloat("_Amount"), 0.5f);
  EXPECT_EQ(q.values->GetMatrix("_Rays"), m);
  EXPECT_FALSE(draws[2].orthographic);  // popped
  EXPECT_EQ(draws[2].targetName, "Dst");
  // A negative pass is refused with false.
  EXPECT_FALSE(mat.SetPass(-1));
}

// Capabilities can be switched off to stand in for a weaker device. The change is global, so
// ResetWorld has to restore it or later tests would see it too.
TEST_F(RenderEffects, TheDeviceReportsWhatItCanDraw) {
  using engine::SystemInfo;
  EXPECT_TRUE(SystemInfo::supportsImageEffects());
  EXPECT_TRUE(SystemInfo::supportsRenderTextures());
  EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::Depth));
  SystemInfo::SetSupportsRenderTextureFormat(engine::RenderTextureFormat::Depth, false);
  SystemInfo::SetSupportsImageEffects(false);
  EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::Depth));
  // Turning one format off leaves the others alone.
  EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::ARGB32));
  EXPECT_FALSE(SystemInfo::supportsImageEffects());
  engine::ResetWorld();
  EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::Depth));
  EXPECT_TRUE(SystemInfo::supportsImageEffects());
}

}  // namespace
