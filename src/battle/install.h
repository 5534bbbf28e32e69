#pragma once
// The battle layer's start-up: the KyrelActorCtrl component kind, the
// timeline controller's and commands' kinds, the layer's script names, the resource manager's actor controller (clones of
// model templates get a KyrelActorCtrl) and the model layer's effects.
namespace battle {

void InstallBattle();

}  // namespace battle
