#pragma once
// The story layer's script names: DialogueMgr (with its eEventType),
// DialogueAction, DStepInfo, eConditionType and DramaWordPlay.
namespace lua {
class State;
}

namespace story {

void BindStory(lua::State& s);

}  // namespace story
