#pragma once
// A screen-space scroll view for the recycling list tests: an 800 x 600
// screen, a canvas, and a 400 x 300 scroll view at the screen centre with a
// viewport and a content anchored to its top-left corner; helpers to step
// frames and drag with injected pointer moves.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"

namespace liststest {

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(800, 600);
    canvasObject = engine::GameObject::Create("Canvas", true);
    canvasObject->AddComponent<engine::Canvas>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
  }
  void TearDown() override { engine::ResetWorld(); }

  static engine::GameObject* Rect(engine::GameObject* parent, const std::string& name, engine::Vector2 anchorMin,
                                  engine::Vector2 anchorMax, engine::Vector2 size,
                                  engine::Vector2 pivot = {0.5f, 0.5f}) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    auto* rt = go->rectTransform();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    return go;
  }
  // A scroll view of the given kind (T is ScrollRect or a scroll view of an
  // upper layer) with its content at the top-left corner of the view.
  template <class T = engine::ScrollRect>
  T* MakeScrollView(bool vertical, engine::Vector2 contentSize = {400, 0}) {
    root = Rect(canvasObject, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
    root->AddComponent<engine::Image>()->color = engine::Color(0.0f);
    T* sr = root->template AddComponent<T>();
    sr->horizontal = !vertical;
    sr->vertical = vertical;
    sr->movementType = engine::ScrollRect::MovementType::Unrestricted;
    sr->inertia = false;
    engine::GameObject* viewport = Rect(root, "Viewport", {0, 0}, {1, 1}, {0, 0});
    content = Rect(viewport, "Content", {0, 1}, {0, 1}, contentSize, {0, 1})->rectTransform();
    sr->set_viewport(viewport->rectTransform());
    sr->set_content(content);
    scroll = sr;
    return sr;
  }
  // An inactive cell template under the list's object.
  engine::GameObject* MakeCell(const std::string& name, engine::Vector2 size) {
    engine::GameObject* cell = Rect(root, name, {0, 1}, {0, 1}, size, {0, 1});
    cell->SetActive(false);
    return cell;
  }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // The player drags from the screen point by (dx, dy) pixels over `moves` frames.
  static void Drag(engine::Vector2 from, engine::Vector2 by, int moves = 4) {
    engine::Input::InjectPointerDown(0, from);
    Step();
    for (int i = 1; i <= moves; ++i) {
      engine::Input::InjectPointerMove(0, from + by * (static_cast<float>(i) / static_cast<float>(moves)));
      Step();
    }
    engine::Input::InjectPointerUp(0, from + by);
    Step();
  }

  engine::GameObject* canvasObject = nullptr;
  engine::GameObject* root = nullptr;
  engine::ScrollRect* scroll = nullptr;
  engine::RectTransform* content = nullptr;
  engine::LogCapture log;
};

}  // namespace liststest
