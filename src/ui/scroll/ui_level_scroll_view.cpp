/*
 * Connects the list it finds to this view's handlers, or logs an error and stops when there is
 * none.
 */
#include "ui/scroll/ui_level_scroll_view.h"

#include "engine/core/debug.h"

namespace ui {

void UILevelScrollView::Start() {
  UIWarpContent* list = gameObject()->GetComponentInChildren<UIWarpContent>();
  warpContent = engine::Ref<UIWarpContent>(list);
  if (!list) {
    engine::Debug::LogError("[UILevelScrollView] " + gameObject()->name() + ": no active UIWarpContent on or below it");
    return;
  }
  // Set before Init, so that items initialised during that call already have their handler.
  list->onInitializeItem = &UILevelScrollView::OnLevelItemInit;
  list->Init(50);
  list->onStop = &UILevelScrollView::OnLevelListStop;
}

}  // namespace ui
