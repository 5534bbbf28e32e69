#include "ui/text/install_text.h"

#include <mutex>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "engine/ui/ui_fields.h"
#include "script/lua_manager.h"
#include "ui/text/caret_pos_recorder.h"
#include "ui/text/count_down_timer.h"
#include "ui/text/hollow_out_mask.h"
#include "ui/text/lua_bindings.h"
#include "ui/text/re_input_field.h"
#include "ui/text/reset_width.h"
#include "ui/text/shrink_text.h"
#include "ui/text/ui_auto_scroll_text.h"
#include "ui/text/ui_char_limit.h"
#include "ui/text/ui_image_mirror.h"
#include "ui/text/ui_timer.h"
#include "ui/text/update_match_width_or_height.h"

namespace ui {
namespace {

void RegisterAll() {
  using engine::ComponentRegistry;
  using engine::RefPath;
  ComponentRegistry::Register<HollowOutMask>("HollowOutMask", [](auto& f, auto& m) {
    engine::GraphicFields(f, m);
    f("IsHollowEvent", m.IsHollowEvent);
    HollowOutMask::SceneFields(f, m);
  });
  ComponentRegistry::Register<ReInputField>("ReInputField", [](auto& f, auto& c) { engine::InputFieldFields(f, c); });
  ComponentRegistry::Register<CaretPosRecorder>("CaretPosRecorder", [](auto& f, auto& c) {
    f("caretPosition", engine::IntegerOnly(c.caretPosition));
  });
  ComponentRegistry::Register<CountDownTimer>("CountDownTimer", [](auto& f, auto& c) {
    f("isChinese", c.isChinese);
    f("timeFormat", engine::MemberOf(c.timeFormat, CountDownTimer::TimerFormat::Second,
                                     CountDownTimer::TimerFormat::SecondDayShort, "countdown format"));
  });
  ComponentRegistry::Register<ResetWidth>("ResetWidth", [](auto& f, auto& c) {
    f("m_Offset", c.m_Offset);
    f("m_High", c.m_High);
    f("m_SetHeight", c.m_SetHeight);
    f("m_IsMutil", c.m_IsMutil);
  });
  ComponentRegistry::Register<ShrinkText>("ShrinkText", [](auto& f, auto& c) { engine::TextFields(f, c); });
  ComponentRegistry::Register<UIAutoScrollText>("UIAutoScrollText", [](auto& f, auto& c) {
    f("chatText", RefPath(c.chatText));
    f("content", RefPath(c.content));
    f("bornPoint", RefPath(c.bornPoint));
    f("gonePoint", RefPath(c.gonePoint));
    f("tempText", c.tempText);
  });
  ComponentRegistry::Register<UICharLimit>("UICharLimit", [](auto& f, auto& c) {
    f("CharLimit", engine::IntegerOnly(c.CharLimit));
    f("_input", engine::SceneRefVia<engine::InputField>(
                    c, [](auto& u) { return u.input(); }, [](auto& u, engine::InputField* in) { u.set_input(in); }));
  });
  ComponentRegistry::Register<UIImageMirror>("UIImageMirror", [](auto& f, auto& c) {
    f("_direction", engine::MemberOf(c._direction, UIImageMirror::MirrorDir::Horizontal,
                                     UIImageMirror::MirrorDir::Quater, "mirror direction"));
  });
  ComponentRegistry::Register<UITimer>("UITimer", [](auto& f, auto& c) {
    f("LeftTime", c.LeftTime);
    f("AutoStart", c.AutoStart);
  });
  ComponentRegistry::Register<UpdateMatchWidthOrHeight>("UpdateMatchWidthOrHeight");
}

}  // namespace

void RegisterTextWidgetKinds() {
  static engine::OncePerWorld once;
  once(RegisterAll);
}

void InstallTextWidgets() {
  RegisterTextWidgetKinds();
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder([](lua::State& s) { BindTextWidgets(s); });
    script::LuaManager::AddProbeBinder([](lua::State& s) { BindTextProbes(s); });
  });
}

}  // namespace ui
