// The resource update's file list (files.txt) from the file server.
#include "engine/objects/gameobject.h"
#include "fuzz_target.h"
#include "launch/resource_update_module.h"

ZQ_FUZZ_TARGET(file_list) {
  static launch::ResourceUpdateModule* module =
      engine::GameObject::Create("ResourceUpdate")->AddComponent<launch::ResourceUpdateModule>();
  // An empty text means "read the stored list": not outside input.
  if (size == 0) return 0;
  module->ParseFileTxt(std::string(zq_fuzz::AsText(data, size)));
  return 0;
}
