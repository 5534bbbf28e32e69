// The connector's screens: the SDK's screens made from their templates over
// the connector's canvas, and the input mask while one is shown.
#include "sdk/publisher/qnsdk_conector.h"

#include "engine/core/debug.h"
#include "engine/objects/transform.h"
#include "engine/resources/resources.h"

namespace sdk {

namespace {
constexpr const char* kTag = "[QNSDK] ";
}  // namespace

// Null when the template does not load or nothing is instantiated from it; only the first case is
// logged here, so callers must check.
engine::Transform* QNSDKConector::CreatePrefab(const std::string& templatePath, engine::Transform* parent) {
  auto tpl = engine::Resources::LoadTemplate(templatePath);
  if (!tpl) {
    engine::Debug::LogError(std::string(kTag) + "no screen template " + templatePath);
    return nullptr;
  }
  engine::GameObject* go = engine::Object::Instantiate(tpl->get(), parent);
  if (!go) return nullptr;
  ResetScreenLayout(go->transform(), parent);
  return go->transform();
}

// Position, scale and rotation are overwritten on any screen; pivot and anchors belong to a
// RectTransform, so a plain Transform skips them.
void QNSDKConector::ResetScreenLayout(engine::Transform* screen, engine::Transform* parent) {
  screen->SetLocalPosition({0.0f, 0.0f, 0.0f});
  screen->SetLocalScale({1.0f, 1.0f, 1.0f});
  screen->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
  if (auto* rect = dynamic_cast<engine::RectTransform*>(screen)) {
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    if (auto* p = dynamic_cast<engine::RectTransform*>(parent)) rect->SetSizeDelta(p->sizeDelta());
  }
}

// One flag, not a count: after two begins a single end lifts the mask, so overlapping screens
// cannot each hold it.
void QNSDKConector::UIEventMaskBegin() {
  if (!UIMasking) UIMasking = true;
}

void QNSDKConector::UIEventMaskEnd() {
  if (UIMasking) UIMasking = false;
}

// Each call makes another panel under the canvas, and a failed CreatePrefab comes back as null.
engine::GameObject* QNSDKConector::CreatePurchasePanel() {
  engine::Transform* t = CreatePrefab(purchaseObj, uiCanvas.get(this));
  return t ? t->gameObject() : nullptr;
}

}  // namespace sdk
