// Materials as property sets, shared and per-renderer copies, property
// blocks, keywords, and the lights and fog each frame records.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/core/resets.h"
#include "engine/render/shader.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Light;
using engine::Material;
using engine::MaterialPropertyBlock;
using engine::MeshRenderer;
using engine::RenderLog;
using engine::Shader;

// Exercises material values and checks them at three places: on the material itself, through a
// renderer's Drawn getters, and in RenderLog after a stepped frame. Most tests turn on who owns a
// value: a shared material seen by several renderers, an instance belonging to one renderer, or a
// property block laid over either. Objects, lights, fog settings and the log are engine-wide
// state, so the world is reset before and after each test, and pointers to components do not
// outlive a reset.
class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  // Lights, draws and fog are recorded while a frame runs, so a test has to step before it reads
  // RenderLog.
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
};

TEST_F(MaterialTest, PropertyIdsAndNamesReachTheSameValues) {
  const int tint = Shader::PropertyToID("_TintColor");
  EXPECT_GT(tint, 0);
  EXPECT_EQ(Shader::PropertyToID("_TintColor"), tint);
  EXPECT_NE(Shader::PropertyToID("_tintcolor"), tint);  // names are case-sensitive
  EXPECT_EQ(Shader::PropertyName(tint), "_TintColor");

  // Each value is written with one kind of key and read with the other (id then name, name then
  // id), so the two sets of overloads must agree on the same slot.
  Material m("Body", "Character/Skin");
  m.SetColor(tint, Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(m.GetColor("_TintColor"), Color(0.1f, 0.2f, 0.3f, 0.4f));
  m.SetFloat("_shadowfactor", 0.338f);
  EXPECT_FLOAT_EQ(m.GetFloat(Shader::PropertyToID("_shadowfactor")), 0.338f);
  m.SetTexture(Shader::PropertyToID("_ShadowTex"), "ShadowRT");
  EXPECT_EQ(m.GetTexture("_ShadowTex"), "ShadowRT");
  EXPECT_TRUE(m.HasProperty(Shader::PropertyToID("_ShadowTex")));

  // A number PropertyToID never gave names nothing: no write lands anywhere.
  const std::uint64_t writes = m.writeCount();
  // Zero, a negative number and 1073741824 lie on both sides of the ids handed out; using one as
  // an unchecked index would reach outside the table.
  for (int bad : {0, -3, 1 << 30}) {
    m.SetFloat(bad, 5.0f);
    EXPECT_EQ(m.GetFloat(bad), 0.0f) << bad;
    EXPECT_FALSE(m.HasProperty(bad)) << bad;
  }
  // Reading back 0 cannot tell a dropped write from one stored elsewhere; the unchanged count can.
  EXPECT_EQ(m.writeCount(), writes);
}

// Two renderers share material S; each row does one thing through the first
// renderer and says what both then read of "_Alpha" (S starts at 0.5) and
// whether S itself changed.
TEST_F(MaterialTest, SharedAndInstanceMaterials) {
  // The floats are what the first and second renderer draw afterwards. sharedChanged is judged by
  // S's write count and firstStillShares by pointer identity, so a block can change what is drawn
  // while both of these stay as they were.
  struct Row {
    const char* what;
    std::function<void(MeshRenderer&)> act;
    float first, second;
    bool sharedChanged, firstStillShares;
  };
  // Looked up once and used across the resets in the loop below, so an id has to keep its meaning
  // through ResetWorld.
  const int alpha = Shader::PropertyToID("_Alpha");
  const std::vector<Row> rows = {
      {"write through the instance", [&](MeshRenderer& r) { r.material()->SetFloat(alpha, 0.1f); }, 0.1f, 0.5f, false,
       false},
      {"write through the shared material", [&](MeshRenderer& r) { r.sharedMaterial()->SetFloat(alpha, 0.2f); },
       0.2f, 0.2f, true, true},
      {"instance of every slot", [&](MeshRenderer& r) { r.materials()[0]->SetFloat(alpha, 0.3f); }, 0.3f, 0.5f,
       false, false},
      {"property block", [&](MeshRenderer& r) {
         // The block dies at the end of this lambda, while the drawn value is read after it: the
         // renderer must keep its own copy.
         MaterialPropertyBlock b;
         b.SetFloat(alpha, 0.4f);
         r.SetPropertyBlock(b);
       }, 0.4f, 0.5f, false, true},
      {"instance written twice is one copy", [&](MeshRenderer& r) {
         // The first call makes the copy and the second must return that same one; a fresh copy
         // each time would lose earlier writes.
         auto a = r.material();
         auto b = r.material();
         EXPECT_EQ(a, b);
         b->SetFloat(alpha, 0.6f);
       }, 0.6f, 0.5f, false, false},
      {"own material given", [&](MeshRenderer& r) {
         auto own = std::make_shared<Material>("Own");
         r.set_material(own);
         EXPECT_EQ(r.material(), own);  // no copy of what is already its own
         own->SetFloat(alpha, 0.7f);
       }, 0.7f, 0.5f, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // SetUp runs once for the whole test, so each row clears the previous row's bodies itself.
    engine::ResetWorld();
    auto shared = std::make_shared<Material>("MAT_Town_01", "Town/Hologram");
    shared->SetFloat(alpha, 0.5f);
    auto* r1 = GameObject::Create("Body_1")->AddComponent<MeshRenderer>();
    auto* r2 = GameObject::Create("Body_2")->AddComponent<MeshRenderer>();
    r1->set_sharedMaterial(shared);
    r2->set_sharedMaterial(shared);
    // Taken after the 0.5 is written, so only writes made by the row's action count as a change.
    const std::uint64_t writes = shared->writeCount();
    row.act(*r1);
    // The drawn value takes the block first and the material second: in the block row this gives
    // 0.4 while the material still holds 0.5.
    EXPECT_FLOAT_EQ(r1->DrawnFloat(alpha), row.first);
    EXPECT_FLOAT_EQ(r2->DrawnFloat(alpha), row.second);
    EXPECT_EQ(shared->writeCount() != writes, row.sharedChanged);
    // Making an instance puts it in the renderer's slot, so sharedMaterial() then returns the
    // instance and no longer S.
    EXPECT_EQ(r1->sharedMaterial() == shared, row.firstStillShares);
    EXPECT_EQ(r2->sharedMaterial(), shared);
    // The row with its own material has also stopped sharing, but no copy was made there, so its
    // name gets no suffix.
    if (!row.firstStillShares && r1->sharedMaterial()->name() != "Own") {
      EXPECT_EQ(r1->sharedMaterial()->name(), "MAT_Town_01 (Instance)");
    }
  }
}

TEST_F(MaterialTest, SharedMaterialListsAreReplacedNotCopied) {
  auto a = std::make_shared<Material>("A"), b = std::make_shared<Material>("B"), h = std::make_shared<Material>("H");
  auto* r = GameObject::Create("Body")->AddComponent<MeshRenderer>();
  r->set_sharedMaterials({a, b});
  // This is a local copy of the list: the push_back reaches the renderer only when the list is set
  // again.
  auto list = r->sharedMaterials();
  list.push_back(h);
  r->set_sharedMaterials(list);
  ASSERT_EQ(r->sharedMaterials().size(), 3u);
  EXPECT_EQ(r->sharedMaterials()[2], h);  // the asset itself, no per-renderer copy
  // The argument is a slot index; slot 2 is the one just added.
  EXPECT_FALSE(r->hasInstancedMaterial(2));
  // Every slot made its own: none of the assets changes.
  for (const auto& m : r->materials()) m->EnableKeyword("HOLOGRAM_ON");
  // These pointers still name the assets, since materials() replaced the renderer's slots and not
  // the objects a, b and h.
  for (const auto& m : {a, b, h}) EXPECT_FALSE(m->IsKeywordEnabled("HOLOGRAM_ON")) << m->name();
  EXPECT_EQ(r->sharedMaterials()[2]->name(), "H (Instance)");
}

TEST_F(MaterialTest, PropertyBlocksOverrideWithoutCopies) {
  auto shared = std::make_shared<Material>("Skin");
  shared->SetColor("_Color", Color(1.0f));
  shared->SetTexture("_MainTex", "skin");
  shared->SetFloat("_Cutoff", 0.5f);
  auto* r = GameObject::Create("Body")->AddComponent<MeshRenderer>();
  r->set_sharedMaterial(shared);

  MaterialPropertyBlock b;
  EXPECT_TRUE(b.isEmpty());
  b.SetColor("_Color", Color(1.0f, 0.0f, 0.0f, 1.0f));
  b.SetTexture("_MainTex", "skin_hurt");
  b.SetFloat("_Color", 3.0f);  // a float of the same name is another property
  r->SetPropertyBlock(b);
  b.SetFloat("_Cutoff", 0.9f);  // the renderer holds a copy: later writes do not reach it

  const int color = Shader::PropertyToID("_Color"), tex = Shader::PropertyToID("_MainTex"),
            cutoff = Shader::PropertyToID("_Cutoff");
  // The block's red wins over the material's white, although the block also holds a float called
  // _Color.
  EXPECT_EQ(r->DrawnVector(color), Color(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(r->DrawnTexture(tex), "skin_hurt");
  // The block had no _Cutoff when it was handed over, so the lookup falls through to the
  // material's 0.5.
  EXPECT_FLOAT_EQ(r->DrawnFloat(cutoff), 0.5f);
  EXPECT_EQ(shared->GetColor("_Color"), Color(1.0f));
  EXPECT_FALSE(r->hasInstancedMaterial());

  MaterialPropertyBlock read;
  r->GetPropertyBlock(read);
  EXPECT_FLOAT_EQ(read.GetFloat("_Color"), 3.0f);
  // Has needs the kind as well as the id, because one name can hold a float and a colour side by
  // side.
  EXPECT_FALSE(read.Has(cutoff, MaterialPropertyBlock::Kind::Float));

  // A clone carries the block; clearing ours leaves the clone's.
  GameObject* copy = engine::Object::Instantiate(r->gameObject());
  // Setting an empty block removes the override altogether, so the renderer draws the material's
  // own values again.
  r->SetPropertyBlock(MaterialPropertyBlock{});
  EXPECT_FALSE(r->HasPropertyBlock());
  EXPECT_EQ(r->DrawnTexture(tex), "skin");
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->DrawnTexture(tex), "skin_hurt");
}

TEST_F(MaterialTest, KeywordsAreASetAndInstancesCopyThem) {
  auto shared = std::make_shared<Material>("Water");
  shared->EnableKeyword("FOG_ON");
  // Enabling twice must leave one entry. The expected list is in both enabling and alphabetical
  // order, so this check does not settle which of the two the material follows.
  shared->EnableKeyword("FOG_ON");
  shared->EnableKeyword("UNDERWATER");
  EXPECT_EQ(shared->shaderKeywords(), (std::vector<std::string>{"FOG_ON", "UNDERWATER"}));
  auto* r = GameObject::Create("Sea")->AddComponent<MeshRenderer>();
  r->set_sharedMaterial(shared);
  auto own = r->material();
  EXPECT_TRUE(own->IsKeywordEnabled("UNDERWATER"));
  own->DisableKeyword("UNDERWATER");
  // Disabling a keyword that was not enabled does nothing, so callers need not ask first.
  own->DisableKeyword("NEVER_SET");
  EXPECT_FALSE(own->IsKeywordEnabled("UNDERWATER"));
  EXPECT_TRUE(shared->IsKeywordEnabled("UNDERWATER"));
  EXPECT_FALSE(shared->IsKeywordEnabled("underwater"));
  EXPECT_EQ(own->renderQueue(), shared->renderQueue());
}

// A copy of another material's properties holds the source's values, and
// only its names, whatever the copy held before: nothing, the same names
// with other values (as a copy taken again after the source changed), other
// names, more or fewer of them.
TEST_F(MaterialTest, ACopiedPropertySetIsTheSourcesWhateverTheCopyHeldBefore) {
  // Two different matrices, so a stale one left in the copy cannot pass for the source's.
  const engine::Matrix4x4 rays(2.0f), other(3.0f);
  // Writes one property of each kind (float, vector, texture, matrix), so every check after a copy
  // covers all four.
  auto fill = [&](Material& m, float f, const char* texture, const engine::Matrix4x4& matrix) {
    m.SetFloat("_DownSampleValue", f);
    m.SetVector("_HeightParams", engine::Vector4(f));
    m.SetTexture("_MainTex", texture);
    m.SetMatrix("_FrustumCornersWS", matrix);
  };
  Material source("Fog", "Hidden/UnderWaterFog");
  // The long texture name is later replaced by a short one and the reverse, so the copy has to
  // cope with strings growing and shrinking.
  fill(source, 1.5f, "a camera's picture whose name is longer than a short one", rays);
  struct Row {
    const char* what;
    std::function<void(Material&)> before;
  } rows[] = {
      {"an empty copy", [](Material&) {}},
      {"the same names, other values", [&](Material& m) { fill(m, 7.0f, "x", other); }},
      {"other names", [](Material& m) {
         m.SetFloat("_Alpha", 0.5f);
         m.SetTexture("_Mask", "Mask");
       }},
      {"the same names and one more", [&](Material& m) {
         fill(m, 7.0f, "x", other);
         m.SetMatrix("_ZMatrix", other);
       }},
      {"as many names, one of them another", [&](Material& m) {
         fill(m, 7.0f, "x", other);
         m.SetFloat("_Alpha", 0.5f);
         // After this copy m holds four names like the source, but with _Alpha in place of
         // _DownSampleValue. Comparing only the number of properties, or only the number of
         // floats, would wrongly take the two sets as matching.
         Material rest("Rest");
         rest.SetVector("_HeightParams", engine::Vector4(7.0f));
         rest.SetTexture("_MainTex", "x");
         rest.SetMatrix("_FrustumCornersWS", other);
         rest.SetFloat("_Alpha", 0.5f);
         m.CopyPropertiesFromMaterial(rest);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Material copy("Copy");
    row.before(copy);
    copy.CopyPropertiesFromMaterial(source);
    EXPECT_FLOAT_EQ(copy.GetFloat("_DownSampleValue"), 1.5f);
    EXPECT_EQ(copy.GetVector("_HeightParams"), engine::Vector4(1.5f));
    EXPECT_EQ(copy.GetTexture("_MainTex"), "a camera's picture whose name is longer than a short one");
    EXPECT_EQ(copy.GetMatrix("_FrustumCornersWS"), rays);
    // Asks for presence and not for a value, since a missing float reads as 0 and could hide a
    // leftover name.
    for (const char* gone : {"_Alpha", "_Mask", "_ZMatrix"}) EXPECT_FALSE(copy.HasProperty(gone)) << gone;
    // Taken again after the source changed, it follows.
    fill(source, 2.5f, "short", other);
    // The copy now has exactly the source's names, so this round checks that values alone are
    // refreshed.
    copy.CopyPropertiesFromMaterial(source);
    EXPECT_FLOAT_EQ(copy.GetFloat("_DownSampleValue"), 2.5f);
    EXPECT_EQ(copy.GetVector("_HeightParams"), engine::Vector4(2.5f));
    EXPECT_EQ(copy.GetTexture("_MainTex"), "short");
    EXPECT_EQ(copy.GetMatrix("_FrustumCornersWS"), other);
    // The source is shared by all the rows, and the next one expects 1.5 from its first copy.
    fill(source, 1.5f, "a camera's picture whose name is longer than a short one", rays);
  }
}

TEST_F(MaterialTest, EachFrameRecordsItsLightsAndFog) {
  auto* cam = GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
  // Bit 9 is 512 and the lamp's bit 8 is 256; they have no bit in common, which is what keeps the
  // lamp out of this camera's count.
  cam->cullingMask = 1 << 9;  // "Character" only
  auto* sun = GameObject::Create("Parkour_light_Cha")->AddComponent<Light>();
  sun->type = engine::LightType::Directional;
  sun->color = Color(1.0f, 0.9f, 0.8f, 1.0f);
  sun->intensity = 1.2f;
  sun->shadows = engine::LightShadows::Soft;
  // A quarter turn about x tips the forward axis from +z to -y, the direction checked in the
  // record.
  sun->transform()->SetEulerAngles({90.0f, 0.0f, 0.0f});
  auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
  lamp->cullingMask = 1 << 8;  // misses the camera
  // Two ways of being off, a disabled component and an inactive object; neither light may be
  // recorded.
  GameObject::Create("Off")->AddComponent<Light>()->SetEnabled(false);
  GameObject::Create("Hidden")->AddComponent<Light>()->gameObject()->SetActive(false);
  engine::RenderSettings::set_fog(true);
  engine::RenderSettings::set_fogMode(engine::FogMode::Linear);
  engine::RenderSettings::set_fogStartDistance(10.0f);
  engine::RenderSettings::set_fogEndDistance(30.0f);
  engine::RenderSettings::set_fogDensity(std::numeric_limits<float>::quiet_NaN());  // refused

  Step();
  ASSERT_EQ(RenderLog::lights().size(), 2u);
  // A reference into the log, read only before the next Step records the lights anew.
  const engine::LightRecord& s = RenderLog::lights()[0];
  EXPECT_EQ(s.lightName, "Parkour_light_Cha");
  EXPECT_EQ(s.type, engine::LightType::Directional);
  EXPECT_EQ(s.color, Color(1.0f, 0.9f, 0.8f, 1.0f));
  EXPECT_FLOAT_EQ(s.intensity, 1.2f);
  EXPECT_EQ(s.shadows, engine::LightShadows::Soft);
  EXPECT_NEAR(s.forward.y, -1.0f, 1e-5f);  // pointing down
  EXPECT_EQ(s.frame, engine::Time::frameCount());
  // The lamp is listed even though it misses the camera: culling masks affect a draw's lightCount,
  // not the frame's list of lights.
  EXPECT_EQ(RenderLog::lights()[1].lightName, "Lamp");
  ASSERT_EQ(RenderLog::draws().size(), 1u);
  EXPECT_EQ(RenderLog::draws()[0].lightCount, 1);
  const engine::FogRecord& f = RenderLog::fog();
  EXPECT_TRUE(f.enabled);
  EXPECT_EQ(f.mode, engine::FogMode::Linear);
  EXPECT_FLOAT_EQ(f.startDistance, 10.0f);
  EXPECT_FLOAT_EQ(f.endDistance, 30.0f);
  // The value density had before the refused NaN; the setter leaves it alone.
  EXPECT_FLOAT_EQ(f.density, 0.01f);

  // A destroyed light and a changed colour show in the next frame's record.
  engine::Object::DestroyImmediate(lamp->gameObject());
  sun->intensity = 0.5f;
  Step();
  ASSERT_EQ(RenderLog::lights().size(), 1u);
  EXPECT_FLOAT_EQ(RenderLog::lights()[0].intensity, 0.5f);

  // The reset must empty the log, the fog settings and the light registry at once, with no frame
  // stepped in between. The sun and cam pointers are not to be used after it.
  engine::ResetWorld();
  EXPECT_TRUE(RenderLog::lights().empty());
  EXPECT_FALSE(engine::RenderSettings::fog());
  EXPECT_TRUE(Light::allLights().empty());
}

TEST_F(MaterialTest, ClonedLightsKeepTheirFields) {
  // The registry reads and writes a light's fields by name; a clone goes through it.
  auto* l = GameObject::Create("Sun")->AddComponent<Light>();
  l->type = engine::LightType::Spot;
  l->spotAngle = 45.0f;
  l->color = Color(0.0f, 0.5f, 1.0f, 1.0f);
  GameObject* copy = engine::Object::Instantiate(l->gameObject());
  auto* c = copy->GetComponent<Light>();
  // Stops the test here if the clone has no light, since the lines below dereference it.
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, engine::LightType::Spot);
  EXPECT_FLOAT_EQ(c->spotAngle, 45.0f);
  EXPECT_EQ(c->color, Color(0.0f, 0.5f, 1.0f, 1.0f));
}

}  // namespace
