#pragma once
// A screen-space UI scene for the widget and pointer tests: an 800x600
// screen, a root canvas with a raycaster, and helpers to add rect objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"

namespace uitest {

// Logs every pointer event (but drags) it gets as "<object>.<Event>".
struct PointerLog : engine::Behaviour,
                    engine::IPointerDownHandler,
                    engine::IPointerUpHandler,
                    engine::IPointerClickHandler,
                    engine::IPointerEnterHandler,
                    engine::IPointerExitHandler {
  explicit PointerLog(std::vector<std::string>* out) : log(out) {}
  std::vector<std::string>* log;
  void Add(const char* what) { log->push_back(gameObject()->name() + "." + what); }
  void OnPointerDown(engine::PointerEventData&) override { Add("Down"); }
  void OnPointerUp(engine::PointerEventData&) override { Add("Up"); }
  void OnPointerClick(engine::PointerEventData&) override { Add("Click"); }
  void OnPointerEnter(engine::PointerEventData&) override { Add("Enter"); }
  void OnPointerExit(engine::PointerEventData&) override { Add("Exit"); }
};

// Logs drag events only (so that it is found as the drag handler, not the click one).
struct DragLog : engine::Behaviour, engine::IBeginDragHandler, engine::IDragHandler, engine::IEndDragHandler {
  explicit DragLog(std::vector<std::string>* out) : log(out) {}
  std::vector<std::string>* log;
  void OnBeginDrag(engine::PointerEventData&) override { log->push_back(gameObject()->name() + ".BeginDrag"); }
  void OnDrag(engine::PointerEventData&) override { log->push_back(gameObject()->name() + ".Drag"); }
  void OnEndDrag(engine::PointerEventData&) override { log->push_back(gameObject()->name() + ".EndDrag"); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(800, 600);
    canvasObject = engine::GameObject::Create("Canvas", true);
    canvas = canvasObject->AddComponent<engine::Canvas>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
  }
  void TearDown() override { engine::ResetWorld(); }
  // A rect child at `center` (pixels from the canvas centre) of the given size.
  static engine::GameObject* AddRect(engine::GameObject* parent, const std::string& name, engine::Vector2 center,
                                     engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    auto* rt = go->rectTransform();
    rt->SetAnchoredPosition(center);
    rt->SetSizeDelta(size);
    return go;
  }
  static void Step(float dt = 1.0f / 60.0f) { engine::Engine::Get().Step(dt); }
  // Screen point of a canvas-centre offset.
  static engine::Vector2 At(float x, float y) { return {400.0f + x, 300.0f + y}; }

  engine::GameObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
