// Screen captures a script takes on the booted client (tests/ui/client_frame.h)
// and drops: what they hold goes back while the scripts run on, without a
// scene switch or a collection asked for.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/gpu_device.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"
#include "ui/client_frame.h"

namespace {

bool Near(engine::Color32 a, engine::Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class CapturesOnClient : public ui_test::ClientFrame {
 protected:
  // The pixels the process holds: the device's pictures and the heap's blocks.
  static std::int64_t DevicePictures() { return engine::gpu::Memory().pictures; }
  static std::int64_t Heap() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
  }
};

// A photo mode pressed again and again: 50 captures of 512 x 512 taken by a
// script that keeps none of them, then a few frames of the scripts' own
// work. Each capture holds about 1 MiB on the device and 768 KiB in memory
// behind a script value of a few bytes; they must not stay piled up until
// the next scene switch.
TEST_F(CapturesOnClient, CapturesAScriptDropsGoBackWhileItRunsOn) {
  constexpr int kSide = 512;
  constexpr std::int64_t kEach = std::int64_t{kSide} * kSide * 3;
  const std::string rect =
      "{x = 0, y = 0, width = " + std::to_string(kSide) + ", height = " + std::to_string(kSide) + "}";
  // A first capture, gone before the count starts: what the screen's read
  // and the file's writing keep for the next one is no capture's.
  ASSERT_TRUE(Run("UITools.CaptureScreen(" + rect + ") collectgarbage()"));
  Step(3);
  const std::int64_t device = DevicePictures();
  const std::int64_t heap = Heap();
  ASSERT_TRUE(Run("photos = 0\n"
           "for i = 1, 50 do\n"
           "  local t = UITools.CaptureScreen(" + rect + ")\n"
           "  if t and t.width == " + std::to_string(kSide) + " then photos = photos + 1 end\n"
           "end"));
  ASSERT_EQ(Lua()->GetGlobal("photos").AsInt64(), 50);
  // A few frames of script work: the scripts' frame calls and a little of
  // their own making (a list of small tables, as a panel's refresh makes).
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_TRUE(Run("local rows = {} for i = 1, 200 do rows[i] = {id = i, name = 'row' .. i} end"));
    Step();
  }
  // At most a handful of captures' worth may still wait for the collector.
  EXPECT_LT(DevicePictures() - device, 8 * kEach) << "device pictures grew by " << (DevicePictures() - device);
  EXPECT_LT(Heap() - heap, 8 * kEach) << "the heap grew by " << (Heap() - heap);
}

// A camera that draws into a texture of its own (a model shown in the UI
// through a render-texture camera) captured by a script with the camera
// form: the capture pictures its view, and after it the camera draws into
// its own texture again, frame after frame. It was left drawing to the
// screen: the texture it fed stood still with its last frame, and the
// camera painted its view over the screen under the UI.
TEST_F(CapturesOnClient, ACameraOfATextureOfItsOwnDrawsThereAgainAfterACapture) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(Run("RTCAM = RTCameraCtrl.GetRTCamrea(7) TOOLS = GameObject.New('CaptureTools'):AddComponent('UITools')"));
  engine::Camera* cam = Global("RTCAM").AsObject<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  auto own = std::make_shared<engine::RenderTexture>(64, 64, 24, engine::RenderTextureFormat::ARGB32, "ModelView");
  cam->set_targetTexture(own);
  cam->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  Step(2);
  ASSERT_TRUE(Near(engine::RenderTargets::Of(*own).GetPixel(32, 32), engine::Color32{255, 0, 0, 255}, 2))
      << "the camera does not draw into its texture";
  ASSERT_TRUE(Run("SHOT = TOOLS:CaptureScreen(RTCAM, {x = 0, y = 0, width = 16, height = 16})"));
  ASSERT_TRUE(Run("W = SHOT and SHOT.width or -1"));
  EXPECT_EQ(Number("W"), 16);
  EXPECT_EQ(cam->targetTexture().get(), own.get()) << "the camera no longer draws into its texture";
  cam->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  Step(2);
  const engine::Color32 got = engine::RenderTargets::Of(*own).GetPixel(32, 32);
  EXPECT_TRUE(Near(got, engine::Color32{0, 0, 255, 255}, 2))
      << "the texture stands at " << int{got.r} << "," << int{got.g} << "," << int{got.b};
  ASSERT_TRUE(Run("SHOT = nil RTCameraCtrl.DeleteRTCameraObj(7) GameObject.Destroy(TOOLS.gameObject) TOOLS = nil"));
  Step(1);
}

}  // namespace
