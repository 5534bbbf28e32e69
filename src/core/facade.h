#pragma once
// The application facade: the one meeting point of the long-lived services.
// It keeps the manager registry (framework managers are behaviour components
// on the scene object "GameManager", found by their fixed names) and fronts
// the command controller (a message name bound to a command class runs a new
// command object; other messages go to the listening views).
//
// The registry is used from the main thread only; messages may be sent from
// any thread (the controller locks its tables).
#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/controller.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/transform.h"

namespace core {

// Raised when a registry entry is not of the class the caller asked for.
class InvalidManagerCast : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Facade {
 public:
  virtual ~Facade() = default;
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  // Returns the manager under the name, first finding, adopting (an active
  // component of class T elsewhere in the scene is moved under the host) or
  // creating it on the host object.
  template <class T>
  T* AddManager(std::string_view name);
  // Registers the object when no entry has the name; the first one stays.
  void AddManager(std::string_view name, engine::Object* manager);
  // The object under the name, or null; an entry that is not a T raises
  // InvalidManagerCast. T may be an interface the manager implements.
  template <class T>
  T* GetManager(std::string_view name) const;
  // The same, but null (never raising) for an entry that is not a T: for the
  // callers to whom a manager of another class counts as none.
  template <class T>
  T* FindManager(std::string_view name) const {
    return dynamic_cast<T*>(Lookup(name));
  }
  engine::Object* GetManagerObject(std::string_view name) const;
  // Frees the name at once; a component manager is destroyed at the end of the frame.
  void RemoveManager(std::string_view name);
  // The scene object named "GameManager" that carries the managers.
  engine::GameObject* ManagerHost();
  // The names registered so far, in key order.
  std::vector<std::string> ManagerNames() const;

  virtual void RemoveCommand(std::string_view name);
  virtual void RegisterCommand(std::string_view name, CommandFactory command);
  virtual void InitFacade();
  virtual bool HasCommand(std::string_view name);
  void RegisterMultiCommand(const CommandFactory& command, const std::vector<std::string>& names);
  void RemoveMultiCommand(const std::vector<std::string>& names);
  // Runs the command bound to the name, or delivers to the listening views.
  void SendMessageCommand(std::string_view name, std::any body = {});

  // Empties the class-wide manager registry and host cache (tests).
  static void ResetRegistryForTests();

 protected:
  Facade();
  IController* commandController_ = nullptr;

 private:
  engine::Object* Lookup(std::string_view name) const;
  void Register(std::string_view name, engine::Object* obj);
  [[noreturn]] static void ThrowCast(std::string_view name, const char* type);
};

class AppFacade final : public Facade {
 public:
  // The single facade, created on first use (main thread).
  static AppFacade& Instance();
  void InitFacade() override;
  // Runs the start-up command once: sends "StartUp", then removes its binding.
  void StartUp();
  // Empties the manager registry and binds "StartUp" again (tests).
  static void ResetForTests();

 private:
  AppFacade();
};

// ---- templates -----------------------------------------------------------

template <class T>
T* Facade::GetManager(std::string_view name) const {
  engine::Object* o = Lookup(name);
  if (!o) return nullptr;
  T* t = dynamic_cast<T*>(o);
  if (!t) ThrowCast(name, typeid(T).name());
  return t;
}

template <class T>
T* Facade::AddManager(std::string_view name) {
  if (engine::Object* o = Lookup(name)) {
    T* t = dynamic_cast<T*>(o);
    if (!t) ThrowCast(name, typeid(T).name());
    return t;
  }
  if (T* existing = engine::GameObject::FindObjectOfType<T>()) {
    if (engine::GameObject* host = ManagerHost()) {
      if (existing->gameObject() != host) existing->transform()->SetParent(host->transform());
    }
    Register(name, existing);
    return existing;
  }
  engine::GameObject* host = ManagerHost();
  T* created = host->template AddComponent<T>();
  Register(name, created);
  return created;
}

}  // namespace core
