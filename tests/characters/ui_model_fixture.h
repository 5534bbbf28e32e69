#pragma once
// Models shown inside the UI on the client's path: the dolls' bundles and
// pools (DollFixture), the camera layer's render-texture cameras and the
// gesture kit, the UI root with its canvas and UI camera, and the UI models'
// component kinds and script names.
#include <memory>
#include <string>

#include "camera/install.h"
#include "camera/rt_camera_ctrl.h"
#include "characters/show_ui_model.h"
#include "characters/ui_models_install.h"
#include "doll_fixture.h"
#include "engine/render/light.h"
#include "engine/render/render_log.h"
#include "engine/ui/ui.h"
#include "gestures/install.h"
#include "ui/root/ui_manager.h"

namespace characters_test {

class UIModelFixture : public DollFixture {
 protected:
  using ShowUIModel = characters::ShowUIModel;

  void SetUp() override {
    DollFixture::SetUp();
    camera::InstallCameras();
    gestures::InstallGestures();
    characters::InstallUIModels();
    ASSERT_TRUE(ui::UIManager::GetInst());
    Frames(1);
    screen_ = engine::GameObject::Create("Panel_Bag", true);
    screen_->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
    screen_->rectTransform()->SetAnchorMin({0.2f, 0.1f});
    screen_->rectTransform()->SetAnchorMax({0.8f, 0.9f});
    screen_->rectTransform()->SetPivot({0.5f, 0.0f});
    screen_->rectTransform()->SetSizeDelta({-40.0f, -20.0f});
  }
  void TearDown() override {
    gestures::UninstallGestures();
    DollFixture::TearDown();
  }

  ShowUIModel& Show() { return *ShowUIModel::GetInst(); }
  characters::DollControl* DollOf(int id) {
    if (auto* d = Show().Doll(id)) return d;
    for (const auto& [k, d] : Show().LoadingDolls())
      if (k == id) return d.get();
    return nullptr;
  }
  // An image of the screen that shows a render texture.
  engine::RawImage* Image(const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(screen_->transform(), false);
    return go->AddComponent<engine::RawImage>();
  }
  // A render-texture doll of the bear for side 1 or 2.
  int RTBear(int side, bool light, engine::RawImage* image = nullptr, bool mask = true,
             ShowUIModel::ObjectCallback cb = {}) {
    return Show().CreateUIModelRT(side, "Monster_Bear", light, 150, engine::Vector3(0, -1, 5),
                                  engine::Vector3(0, 180, 0), nullptr, 256, 128, image, mask, std::move(cb));
  }
  int UIBear(int side, std::optional<engine::Vector3> rot = std::nullopt) {
    return Show().CreateUIModel(side, "Monster_Bear", 100, 10, 30, screen_->transform(), rot);
  }
  bool Loaded(int id) { return FramesUntil([&] { return Show().Doll(id) && Show().Doll(id)->ModelObj(); }); }
  const characters::ModelLightInfo* Light(int key) {
    auto it = Show().m_LightDic().find(key);
    return it == Show().m_LightDic().end() ? nullptr : &it->second;
  }
  // The latest frame's draws that a doll asked of its render-texture camera.
  static int RTDraws() {
    int n = 0;
    for (const auto& d : engine::RenderLog::draws()) n += d.cameraName == "RTCamera" && d.onDemand ? 1 : 0;
    return n;
  }
  // Live light objects of that name (inactive ones too).
  static int LightsNamed(const std::string& name) {
    int n = 0;
    for (engine::Light* l : engine::GameObject::FindObjectsOfType<engine::Light>(true))
      n += l->gameObject()->name() == name ? 1 : 0;
    return n;
  }
  static const engine::LightRecord* LoggedLight(const std::string& name) {
    for (const auto& l : engine::RenderLog::lights())
      if (l.lightName == name) return &l;
    return nullptr;
  }

  engine::GameObject* screen_ = nullptr;
};

}  // namespace characters_test
