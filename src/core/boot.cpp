/*
 * Creates the object that carries the framework, either directly or as part of the boot scene,
 * whose builder is registered under its name and then requested by that name.
 */
#include "core/boot.h"

#include <string>

#include "core/facade.h"
#include "core/main_behaviour.h"
#include "core/names.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"

namespace core {

void BootFramework() {
  // A launch run again after a reconnection finds the managers registered.
  if (AppFacade::Instance().GetManagerObject(ManagerName::Game)) return;
  // The host stands before its entry behaviour has started and filled the facade, so the manager
  // check above does not cover that interval.
  if (engine::GameObject::Find(std::string(ManagerName::Game))) return;
  engine::GameObject* host = engine::GameObject::Create(std::string(ManagerName::Game));
  engine::Object::DontDestroyOnLoad(host);
  host->AddComponent<Main>();
}

void BuildBootScene() {
  engine::GameObject::Create("GlobalGenerator");
  BootFramework();
}

void Boot() {
  engine::SceneManager::RegisterScene(std::string(kBootScene), &BuildBootScene);
  engine::SceneManager::LoadScene(std::string(kBootScene));
}

}  // namespace core
