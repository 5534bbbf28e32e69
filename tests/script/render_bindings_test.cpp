// Materials, renderers, property blocks, lights and the fog as the scripts
// drive them, through the script bridge's own bindings.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/render/shader.h"
#include "script_fixture.h"

namespace {

using script_test::ScriptFixture;

// Body gains a third material by taking the list out, appending to the Lua table and assigning the
// whole table back. Body2 starts on the same hologram, but the script reaches it through material
// rather than sharedMaterial, so its writes must land in a copy that belongs to Body2 alone.
TEST_F(ScriptFixture, ScriptsAddTheHologramAndWriteInstancesNotTheSharedMaterial) {
  Start();
  auto a = std::make_shared<engine::Material>("A"), b = std::make_shared<engine::Material>("B");
  auto holo = std::make_shared<engine::Material>("MAT_Town_01", "Town/Hologram");
  // 0.5 is exact as a float, so an untouched shared material prints as plain "0.5" below.
  holo->SetFloat("_Alpha", 0.5f);
  auto* body = engine::GameObject::Create("Body")->AddComponent<engine::SkinnedMeshRenderer>();
  auto* other = engine::GameObject::Create("Body2")->AddComponent<engine::SkinnedMeshRenderer>();
  body->set_sharedMaterials({a, b});
  other->set_sharedMaterial(holo);
  engine::GameObject::Create("Holo")->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(holo);
  ASSERT_TRUE(Run(R"(
    local holo = GameObject.Find("Holo"):GetComponent("MeshRenderer").sharedMaterial
    local r = GameObject.Find("Body"):GetComponent("SkinnedMeshRenderer")
    local list = r.sharedMaterials
    list[#list + 1] = holo
    r.sharedMaterials = list
    local names = {}
    for _, m in ipairs(r.sharedMaterials) do names[#names + 1] = m.name end
    NAMES = table.concat(names, ",")
    local mine = GameObject.Find("Body2"):GetComponent("SkinnedMeshRenderer").material
    local alpha = Shader.PropertyToID("_Alpha")
    mine:SetFloat(alpha, 0.9)
    mine:EnableKeyword("HOLO_FLICKER")
    mine:SetColor("_Color", 1, 0, 0)
    MINE = mine.name .. " " .. mine:GetFloat("_Alpha") .. " " .. tostring(mine:IsKeywordEnabled("HOLO_FLICKER"))
    SHARED = holo:GetFloat(alpha) .. " " .. tostring(holo:IsKeywordEnabled("HOLO_FLICKER"))
    local r2, g2, b2, a2 = mine:GetColor("_Color")
    COLOR = r2 .. g2 .. b2 .. a2
    BAD = tostring(pcall(function() mine:SetFloat(1.5, 1) end))
  )"));
  EXPECT_EQ(Str("NAMES"), "A,B,MAT_Town_01");
  // Reading material gives a copy with " (Instance)" added to its name. 0.9 has no exact float, so
  // it comes back as 0.89999997615814 when Lua prints it with 14 digits.
  EXPECT_EQ(Str("MINE"), "MAT_Town_01 (Instance) 0.89999997615814 true");
  // Read after the instance was written, so a write leaking into the shared material would show
  // here as 0.89999997615814 or true.
  EXPECT_EQ(Str("SHARED"), "0.5 false");
  // The script passes only red, green and blue; the last 1 is the alpha filled in for the missing
  // argument.
  EXPECT_EQ(Str("COLOR"), "1001");
  // A property id must be a whole number: 1.5 raises a script error, which pcall turns into false.
  EXPECT_EQ(Str("BAD"), "false");
  // Compares pointers: the third slot holds the very material the script took from Holo, not a
  // copy with the same name.
  EXPECT_EQ(body->sharedMaterials()[2], holo);
}

// An int a material keeps is kept as its float: what a script reads back
// with GetInt is that float cut to an int, held to an int's ends, and 0 for
// no number; ints a float holds exactly come back as they went in.
TEST_F(ScriptFixture, AMaterialsIntReadsBackWithinAnIntsRange) {
  Start();
  engine::GameObject::Create("Hero")->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(
      std::make_shared<engine::Material>("Skin"));
  // Each value is written by name and read by id, then the other way round. The 0 written in
  // between keeps the second reading from passing on what the first write left behind.
  ASSERT_TRUE(Run(R"(
    local m = GameObject.Find("Hero"):GetComponent("MeshRenderer").material
    local rows = {
      {"SetInt", 2147483647}, {"SetInt", -2147483648}, {"SetInt", 16777216}, {"SetInt", -3},
      {"SetFloat", 1e30}, {"SetFloat", -1e30}, {"SetFloat", 1/0}, {"SetFloat", -1/0}, {"SetFloat", 0/0},
      {"SetFloat", 7.9}, {"SetFloat", -7.9},
    }
    local out = {}
    for i, row in ipairs(rows) do
      m[row[1]](m, "_Stencil", row[2])
      out[i] = string.format("%d", m:GetInt(Shader.PropertyToID("_Stencil")))
      m[row[1]](m, "_Stencil", 0)
      m[row[1]](m, Shader.PropertyToID("_Stencil"), row[2])
      out[i] = out[i] .. "/" .. string.format("%d", m:GetInt("_Stencil"))
    end
    INTS = table.concat(out, " ")
  )"));
  // 2147483647 rounds up to 2147483648 as a float, one past the int range, and is held to
  // 2147483647 on reading. The cut goes towards zero, so -7.9 gives -7 and not -8.
  EXPECT_EQ(Str("INTS"),
            "2147483647/2147483647 -2147483648/-2147483648 16777216/16777216 -3/-3 "
            "2147483647/2147483647 -2147483648/-2147483648 2147483647/2147483647 -2147483648/-2147483648 0/0 "
            "7/7 -7/-7");
}

// Block values are read back through a second block that GetPropertyBlock fills, while the light
// and the fog are checked in the render log after a stepped frame. The two bad enum values are
// assigned after good ones, so the later checks also show that a refused assignment leaves the
// earlier value standing.
TEST_F(ScriptFixture, ScriptsSetPropertyBlocksLightsAndFog) {
  Start();
  auto shared = std::make_shared<engine::Material>("Skin");
  auto* r = engine::GameObject::Create("Hero")->AddComponent<engine::MeshRenderer>();
  r->set_sharedMaterial(shared);
  engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
  engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
  ASSERT_TRUE(Run(R"(
    local r = GameObject.Find("Hero"):GetComponent("MeshRenderer")
    local block = MaterialPropertyBlock.New()
    block:SetFloat("_Hurt", 1)
    block:SetVector(Shader.PropertyToID("_Offset"), 1, 2, 3, 4)
    r:SetPropertyBlock(block)
    local back = MaterialPropertyBlock.New()
    r:GetPropertyBlock(back)
    local x, y, z, w = back:GetVector("_Offset")
    BLOCK = back:GetFloat("_Hurt") .. " " .. x .. y .. z .. w .. " " .. tostring(r:HasPropertyBlock())
    local sun = GameObject.Find("Sun"):GetComponent("Light")
    sun.type = Light.LightType.Directional
    sun.color = {1, 0.5, 0, 1}
    sun.intensity = 2
    sun.shadows = Light.LightShadows.Hard
    sun.cullingMask = 512
    BADTYPE = tostring(pcall(function() sun.type = 9 end))
    RenderSettings.fog = true
    RenderSettings.fogMode = RenderSettings.FogMode.Linear
    RenderSettings.fogStartDistance = 10
    RenderSettings.fogEndDistance = 30
    RenderSettings.fogColor = {0, 0.2, 0.4}
    BADFOG = tostring(pcall(function() RenderSettings.fogMode = 0 end))
    FOG = RenderSettings.fogMode .. " " .. RenderSettings.fogColor[3]
  )"));
  EXPECT_EQ(Str("BLOCK"), "1 1234 true");
  EXPECT_EQ(Str("BADTYPE"), "false");
  EXPECT_EQ(Str("BADFOG"), "false");
  // The mode is still 1, Linear, after the refused 0. Index 3 is blue, since Lua counts from 1,
  // and 0.4 shows its float rounding.
  EXPECT_EQ(Str("FOG"), "1 0.40000000596046");
  // The block belongs to the renderer, so setting it must not count as a write to the material.
  EXPECT_TRUE(shared->writeCount() == 0);
  // The material was never given _Hurt, so the 1 can only come from the block.
  EXPECT_FLOAT_EQ(r->DrawnFloat(engine::Shader::PropertyToID("_Hurt")), 1.0f);
  // The log is read only after this frame has run with the script's settings.
  Step(1.0f / 60.0f);
  // Stops the test here when no light was logged, as the next line takes element 0.
  ASSERT_EQ(engine::RenderLog::lights().size(), 1u);
  const engine::LightRecord& l = engine::RenderLog::lights()[0];
  EXPECT_EQ(l.type, engine::LightType::Directional);
  EXPECT_EQ(l.color, engine::Color(1.0f, 0.5f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(l.intensity, 2.0f);
  EXPECT_EQ(l.shadows, engine::LightShadows::Hard);
  EXPECT_EQ(l.cullingMask, 512);
  EXPECT_TRUE(engine::RenderLog::fog().enabled);
  EXPECT_FLOAT_EQ(engine::RenderLog::fog().endDistance, 30.0f);
  // fogColor was given three numbers, so its alpha defaults to 1.
  EXPECT_FLOAT_EQ(engine::RenderLog::fog().color.a, 1.0f);
}

}  // namespace
