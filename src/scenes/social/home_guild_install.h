#pragma once
// The home and guild scenes' start-up: their component kinds (so that the
// scene assets carry the controllers with their settings), their script
// names, and their controllers for LuaHelper's look-ups. Once per world;
// calling it again changes nothing.
namespace scenes {

void InstallHomeAndGuild();

}  // namespace scenes
