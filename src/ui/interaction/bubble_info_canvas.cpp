// BubbleInfo's shared world-space canvas, made on first use and kept across
// scene loads, and its show state.
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphics.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/bubble_info_shared.h"

namespace ui {

using namespace bubble_detail;

// Returns the stored canvas while its object lives; otherwise builds a new one and stores it, so
// callers must not keep a second copy.
GameObject* BubbleInfo::UICanvas_3D_Obj() {
  if (GameObject* existing = S().canvasObj.get()) return existing;
  GameObject* root = GameObject::Create("3DGUINodeRoot");
  GameObject* go = GameObject::Create("3DGUIRoot", true);
  go->transform()->SetParent(root->transform(), false);
  const int layer = engine::LayerMask::NameToLayer("Bubble3DUI");
  // A negative index means the project has no such layer; the object then keeps the layer it was
  // created with.
  if (layer >= 0) go->SetLayer(layer);
  auto* canvas = go->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  // Left without a camera here; Place3DUI supplies the current one whenever the canvas has none or
  // its camera's object is inactive.
  canvas->set_worldCamera(nullptr);
  // Placed after the canvas is world-space: a screen canvas places itself.
  go->transform()->SetLocalPosition(engine::Vector3(0.0f));
  // At this scale 100 canvas units span 2 world units.
  go->transform()->SetLocalScale(engine::Vector3(0.02f));
  auto* scaler = go->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = engine::Vector2(1334.0f, 750.0f);
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
  scaler->matchWidthOrHeight = 1.0f;
  scaler->referencePixelsPerUnit = 100.0f;
  go->AddComponent<engine::GraphicRaycaster>();
  // The parent is passed, as persistence applies to root objects; the canvas survives as its
  // child.
  engine::Object::DontDestroyOnLoad(root);
  S().canvasObj = engine::Ref<GameObject>(go);
  S().canvas = engine::Ref<engine::Canvas>(canvas);
  return go;
}

// Unlike UICanvas_3D_Obj, never creates: null until a canvas is stored.
GameObject* BubbleInfo::UICanvas3DObj() { return S().canvasObj.get(); }

void BubbleInfo::SetUICanvas3DObj(GameObject* canvasObj) {
  S().canvasObj = engine::Ref<GameObject>(canvasObj);
  // Both references change together; passing null clears them, so the next UICanvas_3D_Obj call
  // builds afresh.
  S().canvas = engine::Ref<engine::Canvas>(canvasObj ? canvasObj->GetComponent<engine::Canvas>() : nullptr);
  if (canvasObj) canvasObj->SetActive(S().canvasShow);
}

void BubbleInfo::SetUICanvas3DObjShow(bool show) {
  // Remembered even with no canvas, for SetUICanvas3DObj to apply later and Place3DUI to check
  // before reactivating the canvas.
  S().canvasShow = show;
  if (GameObject* go = S().canvasObj.get()) go->SetActive(show);
}

bool BubbleInfo::UICanvas3DObjShow() { return S().canvasShow; }

}  // namespace ui
