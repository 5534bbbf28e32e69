#pragma once
// The script classes of the text and input widgets: CountDownTimer,
// CaretPosRecorder, HollowOutMask, ShrinkText, UICharLimit, UIImageText,
// ReInputField (through the engine's Text, RectTransform and InputField,
// which gain their editing members here).
namespace lua {
class State;
}

namespace ui {

void BindTextWidgets(lua::State& s);
// What probes read of them (a text's lines, a countdown's format and
// progress), bound only when a probe asks (script::LuaManager::AddProbeBinder).
void BindTextProbes(lua::State& s);

}  // namespace ui
