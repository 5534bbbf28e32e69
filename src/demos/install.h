#pragma once
// The demos layer's start-up: the component kinds that scene and template
// data name (TestScript, TestScript2, TestBattle, TestGame, Spawner,
// StartForce, Body, BgTrigger, Water, Clock, World, with their settings) and
// their script names. Call once at start-up, before scenes load; later
// calls do nothing.
namespace demos {

void InstallDemos();

}  // namespace demos
