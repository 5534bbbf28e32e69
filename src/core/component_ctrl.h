#pragma once
// The attach registry through which single services put themselves on a
// scene object: given a name it finds or creates the object, finds or adds
// the service's component on it, optionally keeps the object across scene
// loads, and remembers the object under the name (the first one stays) so
// that it can be destroyed by name or all at once. Main thread only.
#include <map>
#include <string>
#include <string_view>

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace core {

class MyComponentCtrl {
 public:
  template <class T>
  static T* Attach(std::string_view name, bool findByName, engine::GameObject* parent = nullptr,
                   bool makeChild = true, bool keepAcrossScenes = false);
  static void DestoryObj(std::string_view name);
  static void DestoryAllObj();
  static engine::GameObject* Registered(std::string_view name);
  static std::size_t Count();

 private:
  static engine::GameObject* Host(std::string_view name, bool findByName, engine::GameObject* parent, bool makeChild);
  static void Remember(std::string_view name, engine::GameObject* host, bool keepAcrossScenes);
};

template <class T>
T* MyComponentCtrl::Attach(std::string_view name, bool findByName, engine::GameObject* parent, bool makeChild,
                           bool keepAcrossScenes) {
  engine::GameObject* host = Host(name, findByName, parent, makeChild);
  T* c = host->GetComponent<T>();
  if (!c) c = host->AddComponent<T>();
  Remember(name, host, keepAcrossScenes);
  return c;
}

}  // namespace core
