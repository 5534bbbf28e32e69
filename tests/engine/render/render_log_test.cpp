// The render log: what each camera would draw in each frame, in depth
// order, into the screen or its render texture, and the renderers each
// draw saw, as they were in that frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/render_log.h"
#include "engine/render/renderer.h"
#include "engine/core/resets.h"
#include "engine/render/texture2d.h"
#include "engine/core/time.h"

namespace {

using engine::Camera;
using engine::CameraClearFlags;
using engine::GameObject;
using engine::RenderLog;
using engine::RenderTexture;

// Each test sets up cameras, steps the engine and compares the frame's log with the expected
// lines. Cam makes the cameras, Step runs one frame, and Log turns the recorded draws into short
// strings, so that order, settings and target are checked in one comparison. The engine, the
// screen and the log are global, so the world is reset before and after each test.
class RenderLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    // The expected lines spell out pixel sizes, so the screen needs a fixed size, set after the
    // reset.
    engine::Screen::SetResolution(800, 600);
  }
  void TearDown() override { engine::ResetWorld(); }
  // By default a camera sees all layers, as a mask of -1 has every bit set, and clears to the
  // skybox.
  static Camera* Cam(const std::string& name, float depth, int mask = -1,
                     CameraClearFlags clear = CameraClearFlags::Skybox) {
    auto* c = GameObject::Create(name)->AddComponent<Camera>();
    c->depth = depth;
    c->cullingMask = mask;
    c->clearFlags = clear;
    return c;
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  // "name depth mask clear target WxH" per draw, "*" marking draws on demand.
  static std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (const engine::CameraDraw& d : RenderLog::draws()) {
      // Checked here so that each comparison also proves that no draw is left over from an earlier
      // frame.
      EXPECT_EQ(d.frame, engine::Time::frameCount());
      // Depth and clear flags are printed as whole numbers, so tests use whole depths. The flags
      // read 1 for Skybox, 2 for SolidColor, 3 for Depth and 4 for Nothing.
      out.push_back((d.onDemand ? "*" : "") + d.cameraName + " " + std::to_string(static_cast<int>(d.depth)) + " " +
                    std::to_string(d.cullingMask) + " " + std::to_string(static_cast<int>(d.clearFlags)) + " " +
                    (d.targetName.empty() ? "screen" : d.targetName) + " " + std::to_string(d.pixelWidth) + "x" +
                    std::to_string(d.pixelHeight));
    }
    return out;
  }
};

// The masks show up as signed numbers: 1 << 5 is 32 and its complement is -33.
TEST_F(RenderLogTest, EachFrameTheCamerasDrawInDepthOrder) {
  Camera* ui = Cam("UICamera", 1, 1 << 5, CameraClearFlags::Depth);
  Camera* main = Cam("Main Camera", -1, ~(1 << 5), CameraClearFlags::SolidColor);
  Camera* sub = Cam("SubCamera", 0, 0, CameraClearFlags::Nothing);
  // The disabled camera and the one on an inactive object have depths of their own, so either
  // would appear as an extra last line if it drew.
  Cam("Off", 5)->SetEnabled(false);
  Cam("Hidden", 6)->gameObject()->SetActive(false);
  Cam("SameDepthAsSub", 0, 256);
  // Creating cameras records nothing; only a frame does.
  EXPECT_TRUE(RenderLog::draws().empty());

  struct FrameCase {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> draws;
  };
  // The rows build on each other: each changes the world the previous one left, so their order
  // matters.
  const FrameCase frames[] = {
      {"every enabled camera, lowest depth first, equal depths as enabled", [] {},
       {"Main Camera -1 -33 2 screen 800x600", "SubCamera 0 0 4 screen 800x600", "SameDepthAsSub 0 256 1 screen 800x600",
        "UICamera 1 32 3 screen 800x600"}},
      {"a new depth reorders the next frame", [&] { sub->depth = 2; },
       {"Main Camera -1 -33 2 screen 800x600", "SameDepthAsSub 0 256 1 screen 800x600", "UICamera 1 32 3 screen 800x600",
        "SubCamera 2 0 4 screen 800x600"}},
      {"a disabled camera draws no more, its settings as they stand", [&] {
         ui->SetEnabled(false);
         main->cullingMask = 1;
         // Half the width of the view, so 800 pixels become 400 while the height stays 600.
         main->rect = {0.0f, 0.0f, 0.5f, 1.0f};
       },
       {"Main Camera -1 1 2 screen 400x600", "SameDepthAsSub 0 256 1 screen 800x600", "SubCamera 2 0 4 screen 800x600"}},
      {"a destroyed camera is gone", [&] { engine::Object::DestroyImmediate(sub->gameObject()); },
       {"Main Camera -1 1 2 screen 400x600", "SameDepthAsSub 0 256 1 screen 800x600"}},
  };
  int drawn = 0;
  for (const FrameCase& f : frames) {
    SCOPED_TRACE(f.name);
    f.change();
    Step();
    ++drawn;
    EXPECT_EQ(Log(), f.draws);
    // The log's frame number follows the engine's clock, while framesDrawn counts the frames drawn
    // since the reset, one for each row.
    EXPECT_EQ(RenderLog::frame(), engine::Time::frameCount());
    EXPECT_EQ(RenderLog::framesDrawn(), drawn);
  }
  // Main has the lowest depth, -1, so it is the first draw.
  EXPECT_TRUE(RenderLog::draws()[0].camera == engine::Ref<Camera>(main));
  EXPECT_EQ(RenderLog::draws()[0].depthTextureMode, engine::DepthTextureMode::None);
  // The draw takes the mode when the frame runs, so the change shows after the next step.
  main->depthTextureMode = engine::DepthTextureMode::Depth;
  Step();
  EXPECT_EQ(RenderLog::draws()[0].depthTextureMode, engine::DepthTextureMode::Depth);
  EXPECT_EQ(RenderLog::draws()[0].projection, main->projectionMatrix());
}

TEST_F(RenderLogTest, RenderTexturesAndDrawsOnDemand) {
  auto rt = std::make_shared<RenderTexture>(256, 128, 16, engine::RenderTextureFormat::ARGB32, "RT_Doll");
  EXPECT_EQ(rt->depth(), 16);
  EXPECT_EQ(rt->format(), engine::RenderTextureFormat::ARGB32);
  // Making the object does not create its surface; the first draw into it does.
  EXPECT_FALSE(rt->IsCreated());
  Cam("Main Camera", 0);
  // A render-texture camera that draws only when asked (kept disabled).
  Camera* rtCam = Cam("RTCamera", -10, 1 << 14, CameraClearFlags::SolidColor);
  rtCam->backgroundColor = {0, 0, 0, 0};
  rtCam->set_targetTexture(rt);
  rtCam->SetEnabled(false);

  // Asked to draw from a late update: the draw comes before the frame's own.
  struct Asker : engine::Behaviour {
    Camera* cam = nullptr;
    // Late updates run before the frame's cameras, so this draw comes first in the log.
    void LateUpdate() override { cam->Render(); }
  };
  GameObject::Create("Asker")->AddComponent<Asker>()->cam = rtCam;
  Step();
  // The star marks the draw asked for. There is no second line for RTCamera, since a disabled
  // camera gets no draw of its own. Its mask 1 << 14 prints as 16384, and its size is the
  // texture's, not the screen's.
  EXPECT_EQ(Log(), (std::vector<std::string>{"*RTCamera -10 16384 2 RT_Doll 256x128", "Main Camera 0 -1 1 screen 800x600"}));
  EXPECT_TRUE(rt->IsCreated());  // its pixels were cleared
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(10, 10), (engine::Color32{0, 0, 0, 0}));
  // The record holds the target weakly, so it has to be locked before comparing.
  EXPECT_EQ(RenderLog::draws()[0].target.lock(), rt);

  // Enabled, it draws each frame into its texture, in depth order.
  engine::Object::DestroyImmediate(GameObject::Find("Asker"));
  rtCam->SetEnabled(true);
  Step();
  EXPECT_EQ(Log(), (std::vector<std::string>{"RTCamera -10 16384 2 RT_Doll 256x128", "Main Camera 0 -1 1 screen 800x600"}));
  rt->Release();
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_TRUE(rt->Create());
  EXPECT_TRUE(rt->IsCreated());
  // With no target the camera goes back to the screen and takes the screen's size.
  rtCam->set_targetTexture(nullptr);
  Step();
  EXPECT_EQ(Log(), (std::vector<std::string>{"RTCamera -10 16384 2 screen 800x600", "Main Camera 0 -1 1 screen 800x600"}));
}

TEST_F(RenderLogTest, SteadyFramesReuseTheLog) {
  for (int i = 0; i < 4; ++i) Cam("Camera" + std::to_string(i), static_cast<float>(i));
  Step();
  // The addresses of the records and of one name are kept, to show that later frames refill the
  // same storage instead of allocating anew.
  const engine::CameraDraw* first = RenderLog::draws().data();
  const char* name = RenderLog::draws()[3].cameraName.data();
  for (int i = 0; i < 50; ++i) Step();
  ASSERT_EQ(RenderLog::draws().size(), 4u);
  EXPECT_EQ(RenderLog::draws().data(), first);
  EXPECT_EQ(RenderLog::draws()[3].cameraName.data(), name);
  // One frame before the loop and 50 in it.
  EXPECT_EQ(RenderLog::framesDrawn(), 51);
  engine::ResetWorld();
  EXPECT_TRUE(RenderLog::draws().empty());
  EXPECT_EQ(RenderLog::framesDrawn(), 0);
}

// The renderer records of steady frames are kept from one frame to the next
// and still say what each frame drew: a renamed object or material, another
// material list, a renderer that stops drawing (the next takes its record).
TEST_F(RenderLogTest, RendererRecordsOfSteadyFramesFollowRenamesAndMaterialChanges) {
  Cam("Main", 0);
  auto stone = std::make_shared<engine::Material>("Stone");
  auto moss = std::make_shared<engine::Material>("Moss");
  std::vector<engine::MeshRenderer*> renderers;
  for (const char* name : {"Rock", "Tree", "Hut"}) {
    auto* r = GameObject::Create(name)->AddComponent<engine::MeshRenderer>();
    // All three share one material, so a single rename of it must reach every record.
    r->set_sharedMaterial(stone);
    renderers.push_back(r);
  }
  // "object: material, material" per renderer drawn.
  auto drawn = [] {
    std::vector<std::string> out;
    for (const engine::RendererDraw& d : RenderLog::rendererDraws()) {
      std::string line = d.objectName + ":";
      for (const std::string& m : d.materials) line += " " + m;
      out.push_back(line);
    }
    return out;
  };
  // Two frames, so that the records are already being reused when the changes begin.
  Step();
  Step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Rock: Stone", "Tree: Stone", "Hut: Stone"}));
  renderers[1]->gameObject()->SetName("Oak");
  Step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Rock: Stone", "Oak: Stone", "Hut: Stone"}));
  moss->set_name("Lichen");
  // The list grows from one name to two, so the kept record has to take the new length as well as
  // new names.
  renderers[2]->set_sharedMaterials({stone, moss});
  Step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Rock: Stone", "Oak: Stone", "Hut: Stone Lichen"}));
  stone->set_name("Granite");
  Step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Rock: Granite", "Oak: Granite", "Hut: Granite Lichen"}));
  // Dropping the first renderer moves the others up one place, so each kept record must be
  // refilled for another object.
  renderers[0]->SetEnabled(false);
  Step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Oak: Granite", "Hut: Granite Lichen"}));
  // The names alone don't prove it: the record's reference must also have moved on to the renderer
  // that now comes first.
  EXPECT_EQ(RenderLog::rendererDraws()[0].renderer.get(), renderers[1]);
  // Enabled again, Rock returns to the front rather than joining the end.
  renderers[0]->SetEnabled(true);
  Step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Rock: Granite", "Oak: Granite", "Hut: Granite Lichen"}));
  EXPECT_EQ(RenderLog::rendererDraws()[0].renderer.get(), renderers[0]);
}

}  // namespace
