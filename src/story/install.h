#pragma once
// The story layer's start-up: the dialogue and drama component kinds, their
// script names, and LuaHelper's look-up of the dialogue manager.
namespace story {

void InstallStory();
// The tutorial's component kinds and script names (InstallStory calls it).
void InstallTutorial();

}  // namespace story
