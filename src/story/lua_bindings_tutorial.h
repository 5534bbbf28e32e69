#pragma once
// The tutorial's script names: TutorialNav, TutorialLookAt, TutorialHelper
// and ElementSide.
namespace lua {
class State;
}

namespace story {

void BindTutorial(lua::State& s);

}  // namespace story
