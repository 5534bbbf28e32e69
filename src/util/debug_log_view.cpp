#include "util/debug_log_view.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "util/debug_log.h"

namespace util {

namespace {
const engine::Rect kRect{0.0f, 30.0f, 400.0f, 700.0f};

engine::GUIStyle Green() {
  engine::GUIStyle s;
  s.normal.textColor = engine::Color(0.0f, 1.0f, 0.0f, 1.0f);
  return s;
}
}  // namespace

void DebugLogView::Start() { DebugLog::Init(); }

void DebugLogView::OnGUI() {
  if (!DebugLog::IsEnable() || !isShowMessageOnScreen) return;
  static const engine::GUIStyle green = Green();
  // Into the kept text: a copy of the buffer each pass would cost the frame
  // an allocation.
  DebugLog::OutStrInto(text_);
  engine::GUI::Label(kRect, text_, green);
}

void DebugLogView::Install() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<DebugLogView>(
        "DebugLog", [](auto& f, auto& v) { f("isShowMessageOnScreen", v.isShowMessageOnScreen); });
  });
}

}  // namespace util
