// The render-texture cameras: one per key under the persistent root, their
// slots and set-up, hiding and deleting, the texture settings.
#include "camera/rt_camera_ctrl.h"
#include "camera_fixture.h"
#include "engine/physics/physics.h"
#include "engine/render/render_log.h"
#include "engine/objects/scene.h"
#include "engine/core/system_info.h"

namespace camera_test {
namespace {

using camera::RTCameraCtrl;
using RTCameraTest = CameraFixture;

TEST_F(RTCameraTest, TheFirstCameraStandsInSlotOneUnderThePersistentRoot) {
  engine::Camera* cam = RTCameraCtrl::GetRTCamrea(101);
  ASSERT_NE(cam, nullptr);
  engine::GameObject* obj = RTCameraCtrl::GetRTCamreaObj(101);
  EXPECT_EQ(cam->gameObject(), obj);
  EXPECT_EQ(obj->name(), "RTCamera");
  ASSERT_NE(RTCameraCtrl::RootObj(), nullptr);
  EXPECT_EQ(RTCameraCtrl::RootObj()->name(), "RTCameraRoot");
  EXPECT_EQ(obj->transform()->parent(), RTCameraCtrl::RootObj()->transform());
  EXPECT_TRUE(Near(obj->transform()->localPosition(), {10, -200, 0}));
  EXPECT_EQ(cam->cullingMask, engine::LayerMask::GetMask({"UIRT"}));
  EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->backgroundColor, engine::Color(0, 0, 0, 0));
  EXPECT_FALSE(cam->useOcclusionCulling);
  EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.3f);
  EXPECT_FLOAT_EQ(cam->farClipPlane, 10.0f);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  EXPECT_EQ(cam->targetTexture(), nullptr);
  EXPECT_TRUE(obj->activeSelf());
  EXPECT_EQ(RTCameraCtrl::CameraIndex(), 1);
  // Adding it again builds nothing.
  RTCameraCtrl::AddRTCamrea(101);
  EXPECT_EQ(RTCameraCtrl::CameraIndex(), 1);
  EXPECT_EQ(RTCameraCtrl::GetRTCamreaObj(101), obj);
  // The root survives a scene load.
  engine::SceneManager::RegisterScene("Other", [] {});
  engine::SceneManager::LoadScene("Other");
  Frames(2);
  EXPECT_EQ(RTCameraCtrl::GetRTCamreaObj(101), obj);
}

TEST_F(RTCameraTest, SlotsGrowWhileAnyCameraLivesAndStartAgainWhenAllAreGone) {
  for (int key : {1, 2, 3}) RTCameraCtrl::AddRTCamrea(key);
  RTCameraCtrl::DeleteRTCameraObj(2);
  Frames(1);
  EXPECT_EQ(RTCameraCtrl::CameraCount(), 2u);
  EXPECT_TRUE(Near(RTCameraCtrl::GetRTCamreaObj(4)->transform()->localPosition(), {40, -200, 0}));
  for (int key : {1, 3, 4}) RTCameraCtrl::DeleteRTCameraObj(key);
  EXPECT_EQ(RTCameraCtrl::CameraIndex(), 0);
  RTCameraCtrl::DeleteRTCameraObj(99);  // unknown: nothing
  EXPECT_TRUE(Near(RTCameraCtrl::GetRTCamreaObj(5)->transform()->localPosition(), {10, -200, 0}));
}

TEST_F(RTCameraTest, SettingsChangedByScriptsShapeOnlyCamerasBuiltAfterwards) {
  engine::Camera* before = RTCameraCtrl::GetRTCamrea(1);
  Scripts();
  ASSERT_TRUE(Run(R"(
    RTCameraCtrl.OneOffset = 20
    RTCameraCtrl.CamFov = 30
    RTCameraCtrl.texture_depth = 24
    RTCameraCtrl.antiAliasing = 4
    local cam = RTCameraCtrl.GetRTCamrea(2)
    fov = cam.fieldOfView
    local obj = RTCameraCtrl.GetRTCamreaObj(2)
    name = obj.name
    RTCameraCtrl.HideRTCameraObj(2)
    active = RTCameraCtrl.GetRTCamreaObj(2).activeSelf
    depth = RTCameraCtrl.texture_depth
  )"));
  EXPECT_EQ(Global("fov").AsNumber(), 30);
  EXPECT_EQ(Global("name").AsString(), "RTCamera");
  EXPECT_FALSE(Global("active").AsBool());  // a get does not show a hidden camera again
  EXPECT_EQ(Global("depth").AsNumber(), 24);
  EXPECT_FLOAT_EQ(before->fieldOfView, 45.0f);
  EXPECT_FLOAT_EQ(before->farClipPlane, 10.0f);
  engine::Camera* after = RTCameraCtrl::GetRTCamrea(2);
  EXPECT_FLOAT_EQ(after->farClipPlane, 20.0f);
  EXPECT_TRUE(Near(after->transform()->localPosition(), {40, -200, 0}));
  EXPECT_EQ(RTCameraCtrl::antiAliasing, 4);
}

// A spacing so wide that a slot's place lies past an int still puts each
// camera at its slot times the spacing, and sees that far.
TEST_F(RTCameraTest, ASpacingNearTheIntLimitPlacesEachSlotAtItsMultiple) {
  Scripts();
  ASSERT_TRUE(Run("RTCameraCtrl.OneOffset = 2147483000"));
  RTCameraCtrl::GetRTCamrea(1);
  engine::Camera* second = RTCameraCtrl::GetRTCamrea(2);
  EXPECT_FLOAT_EQ(second->transform()->localPosition().x, static_cast<float>(2.0 * 2147483000.0));
  EXPECT_FLOAT_EQ(second->farClipPlane, 2147483000.0f);
}

// What the render log shows of the render-texture cameras in one frame.
std::vector<const engine::CameraDraw*> RTDraws() {
  std::vector<const engine::CameraDraw*> out;
  for (const engine::CameraDraw& d : engine::RenderLog::draws())
    if (d.cameraName == "RTCamera") out.push_back(&d);
  return out;
}

TEST_F(RTCameraTest, EachCameraDrawsOnlyTheModelLayerIntoItsUsersTexture) {
  engine::Camera* a = RTCameraCtrl::GetRTCamrea(1);
  engine::Camera* b = RTCameraCtrl::GetRTCamrea(2);
  // The doll's use: a texture made with the class's settings, set as the target.
  auto rt = std::make_shared<engine::RenderTexture>(256, 512, RTCameraCtrl::texture_depth,
                                                    RTCameraCtrl::texture_format(), "DollRT");
  rt->antiAliasing = RTCameraCtrl::antiAliasing;
  a->set_targetTexture(rt);
  RTCameraCtrl::HideRTCameraObj(2);
  Frames(1);
  auto draws = RTDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->camera.get(), a);
  EXPECT_EQ(draws[0]->cullingMask, engine::LayerMask::GetMask({"UIRT"}));
  EXPECT_EQ(draws[0]->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(draws[0]->targetName, "DollRT");
  EXPECT_EQ(draws[0]->pixelWidth, 256);
  EXPECT_EQ(draws[0]->pixelHeight, 512);
  EXPECT_EQ(rt->depth(), 16);
  EXPECT_EQ(rt->format(), engine::RenderTextureFormat::ARGB32);
  // Shown again by its user, the second draws too (to the screen: it has no texture yet).
  RTCameraCtrl::GetRTCamreaObj(2)->SetActive(true);
  Frames(1);
  draws = RTDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1]->camera.get(), b);
  EXPECT_EQ(draws[1]->targetName, "");
  // Deleted (its object goes at the end of the frame), it draws no more.
  RTCameraCtrl::DeleteRTCameraObj(1);
  Frames(2);
  draws = RTDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->camera.get(), b);
}

TEST_F(RTCameraTest, TheFormatIsKeptOnlyOnAnOpenGlEs3Device) {
  RTCameraCtrl::set_rt_texture_format(7);
  EXPECT_EQ(RTCameraCtrl::rt_texture_format(), 7);
  engine::SystemInfo::SetGraphicsDeviceType(engine::GraphicsDeviceType::Vulkan);
  RTCameraCtrl::set_rt_texture_format(7);
  EXPECT_EQ(RTCameraCtrl::rt_texture_format(), 0);
}

TEST_F(RTCameraTest, ACameraDestroyedElsewhereIsDroppedAndMadeAfresh) {
  engine::GameObject* obj = RTCameraCtrl::GetRTCamreaObj(8);
  const auto oldId = obj->GetInstanceID();
  RTCameraCtrl::AddRTCamrea(9);
  engine::Object::DestroyImmediate(obj);
  EXPECT_EQ(RTCameraCtrl::CameraCount(), 1u);
  engine::GameObject* again = RTCameraCtrl::GetRTCamreaObj(8);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetInstanceID(), oldId);
  EXPECT_NE(RTCameraCtrl::GetRTCamrea(8), nullptr);
  EXPECT_TRUE(Near(again->transform()->localPosition(), {30, -200, 0}));
  // A destroyed root is made again with the next camera.
  engine::Object::DestroyImmediate(RTCameraCtrl::RootObj());
  EXPECT_EQ(RTCameraCtrl::RootObj(), nullptr);
  engine::Camera* fresh = RTCameraCtrl::GetRTCamrea(9);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(RTCameraCtrl::RootObj(), nullptr);
  EXPECT_EQ(RTCameraCtrl::CameraCount(), 1u);
  EXPECT_TRUE(Near(fresh->transform()->localPosition(), {10, -200, 0}));
}

}  // namespace
}  // namespace camera_test
