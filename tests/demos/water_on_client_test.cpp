// The water waves as the booted client's scene data and scripts set them: a
// wave length that gives no waves (0, or no number) is refused with one
// error line and the surface keeps moving by the default length, with its
// own height and frequency; a sound length set afterwards is taken at once.
#include <cmath>
#include <string>

#include "demos/water.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/render/camera.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "support/booted_client.h"

namespace demos_test {
namespace {

class WaterOnClientTest : public test_support::BootedClient {
 protected:
  static bool Lua(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  // Every corner's height against waveHeight x sin(2 pi (d / length + frequency t)).
  static void ExpectWaves(const demos::Water& w, float length, const std::string& when) {
    const double t = engine::Time::time();
    ASSERT_FALSE(w.meshVertices().empty()) << when;
    for (std::size_t i = 0; i < w.meshVertices().size(); ++i) {
      const engine::Vector3& c = w.meshVertices()[i];
      ASSERT_TRUE(std::isfinite(c.y)) << when << ": corner " << i << " stands at " << c.y;
      const double d = std::hypot(c.x - 2.0, c.z - 2.0);
      const double expected = w.waveHeight * std::sin(2.0 * M_PI * (d / length + w.waveFrequency * t));
      EXPECT_NEAR(c.y, expected, 2e-3) << when << ": corner " << i << " at " << t;
    }
  }
};

struct RefusedLength {
  const char* name;
  bool fromSceneData;   // the template's value, else the script's after a few frames
  const char* length;   // as the template or the script writes it
  const char* said;     // the number the error line names
};

TEST_F(WaterOnClientTest, AWaveLengthOfNoWavesIsRefusedOnceAndTheSurfaceKeepsItsOtherSettings) {
  const RefusedLength cases[] = {
      {"zero in the scene", true, "0", "0"},
      {"zero from a script", false, "0", "0"},
      {"minus zero from a script", false, "-0.0", "-0"},
      {"no number from a script", false, "0/0", "no number"},
  };
  for (const RefusedLength& c : cases) {
    SCOPED_TRACE(c.name);
    if (!engine::Camera::main()) {
      engine::GameObject* cam = engine::GameObject::Create("Main Camera");
      cam->SetTag("MainCamera");
      cam->AddComponent<engine::Camera>();
    }
    const std::string length = c.fromSceneData ? c.length : "0.71";
    auto tpl = engine::Template::Parse(R"({"name": "Pond", "components": [{"type": "MeshFilter", "mesh": "Plane"},
        {"type": "Water", "waveHeight": 0.3, "waveFrequency": 0.25, "waveLength": )" + length + "}]}");
    ASSERT_TRUE(tpl);
    engine::LogCapture log;
    engine::GameObject* pond = engine::Object::Instantiate(*tpl);
    ASSERT_NE(pond, nullptr);
    pond->SetName("Pond");
    auto* w = pond->GetComponent<demos::Water>();
    ASSERT_NE(w, nullptr);
    Frames([] { return false; }, 3);
    if (!c.fromSceneData) {
      ASSERT_TRUE(Lua(std::string("GameObject.Find('Pond'):GetComponent('Water').waveLength = ") + c.length));
    }
    Frames([] { return false; }, 30);
    ExpectWaves(*w, 0.71f, "refused");
    if (HasFatalFailure()) return;
    EXPECT_FLOAT_EQ(w->waveHeight, 0.3f);
    EXPECT_FLOAT_EQ(w->waveFrequency, 0.25f);
    const auto refusals = log.CountIf([](const engine::LogCapture::Line& l) {
      return l.type == engine::LogType::Error && l.text.find("wave length") != std::string::npos;
    });
    EXPECT_EQ(refusals, 1u) << "one line for the number, not one a frame";
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             std::string("[Water] 'Pond' asks for a wave length of ") + c.said))
        << "the line names the surface and the number";
    ASSERT_TRUE(Lua("GameObject.Find('Pond'):GetComponent('Water').waveLength = 1.5"));
    Frames([] { return false; }, 5);
    ExpectWaves(*w, 1.5f, "set right");
    engine::Object::Destroy(pond);
    Frames([] { return false; }, 1);
  }
}

}  // namespace
}  // namespace demos_test
