#include "core/boot.h"

#include <string>

#include "core/main_behaviour.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"

namespace core {

void BuildBootScene() {
  engine::GameObject::Create("GlobalGenerator");
  engine::GameObject* host = engine::GameObject::Create("GameManager");
  engine::Object::DontDestroyOnLoad(host);
  engine::GameObject* entry = engine::GameObject::Create("Main");
  entry->AddComponent<Main>();
}

void Boot() {
  engine::SceneManager::RegisterScene(std::string(kBootScene), &BuildBootScene);
  engine::SceneManager::LoadScene(std::string(kBootScene));
}

}  // namespace core
