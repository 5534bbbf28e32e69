#include "ui/transitions/ui_switch_screen_update.h"

#include <algorithm>
#include <utility>

#include "engine/render/camera.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace ui {

namespace {
struct SwitchState {
  std::vector<engine::Ref<engine::GameObject>> captures;
  bool open = false;
  std::string first;
  std::string second;
  engine::Ref<UI_SwitchScreen_Update> instance;
};
SwitchState& St() {
  static SwitchState s;
  return s;
}
}  // namespace

void UI_SwitchScreen_Update::AddCapture(engine::GameObject* capture) {
  if (capture) St().captures.emplace_back(capture);
}

std::size_t UI_SwitchScreen_Update::CaptureCount() { return St().captures.size(); }
void UI_SwitchScreen_Update::SetOpen(bool open) { St().open = open; }
bool UI_SwitchScreen_Update::IsOpen() { return St().open; }

void UI_SwitchScreen_Update::ReleaseAll() {
  St().open = false;
  auto captures = std::move(St().captures);
  St().captures.clear();
  for (auto& c : captures)
    if (c) engine::Object::Destroy(c.get());
  if (UI_SwitchScreen_Update* inst = St().instance.get()) {
    inst->m_Playing = false;
    inst->m_Done = {};
    engine::Object::Destroy(inst->gameObject());
  }
  St().instance.reset();
}

UI_SwitchScreen_Update* UI_SwitchScreen_Update::Instance() {
  if (UI_SwitchScreen_Update* inst = St().instance.get()) return inst;
  engine::GameObject* go = engine::GameObject::Find(kObjectName);
  if (!go) {
    go = engine::GameObject::Create(kObjectName);
    go->SetLayer(engine::LayerMask::NameToLayer("UI"));
    go->transform()->SetLocalPosition({0.0f, 0.0f, 60.0f});
  }
  auto* inst = go->GetComponent<UI_SwitchScreen_Update>();
  if (!inst) inst = go->AddComponent<UI_SwitchScreen_Update>();
  St().instance = engine::Ref<UI_SwitchScreen_Update>(inst);
  return inst;
}

void UI_SwitchScreen_Update::SetPrefabName(const std::string& first, const std::string& second) {
  St().first = first;
  St().second = second;
}
const std::string& UI_SwitchScreen_Update::FirstPrefabName() { return St().first; }
const std::string& UI_SwitchScreen_Update::SecondPrefabName() { return St().second; }

void UI_SwitchScreen_Update::SetSwitchScreenParam(std::int32_t depth, std::int32_t height) {
  m_Depth = depth;
  m_Height = height;
}

void UI_SwitchScreen_Update::SetBlackBGShow(bool show) { m_BlackBGShow = show; }

void UI_SwitchScreen_Update::AddCamera(engine::Camera* camera) {
  if (!engine::Ref<engine::Camera>(camera)) return;
  if (std::any_of(m_Cameras.begin(), m_Cameras.end(), [camera](const auto& c) { return c.get() == camera; })) return;
  m_Cameras.emplace_back(camera);
}

std::vector<engine::Camera*> UI_SwitchScreen_Update::Cameras() const {
  std::vector<engine::Camera*> out;
  for (const auto& c : m_Cameras)
    if (c) out.push_back(c.get());
  return out;
}

void UI_SwitchScreen_Update::DoCaptureAndPlay(float first, float second, bool mode, std::function<void()> done) {
  St().open = true;
  m_Mode = mode;
  m_Remaining = std::max(0.0f, first) + std::max(0.0f, second);
  m_Done = std::move(done);
  m_Playing = true;
}

void UI_SwitchScreen_Update::Update() {
  if (!m_Playing) return;
  m_Remaining -= engine::Time::unscaledDeltaTime();
  if (m_Remaining > 0.0f) return;
  m_Playing = false;
  St().open = false;
  // Taken out first: the completion may start the next transition.
  std::function<void()> done = std::move(m_Done);
  m_Done = {};
  if (done) done();
}

}  // namespace ui
