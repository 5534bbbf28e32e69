#pragma once
// Behaviour bases of the framework. Base gives its subclasses cached access
// to the facade and to five managers of the facade's registry (a destroyed
// manager counts as absent and is looked up again), and makes views listen
// for message names. View is the base of behaviours that receive messages
// for which no command is bound. Manager is the base of the framework
// managers registered with the facade by name.
#include <string>
#include <vector>

#include "core/controller.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace core {

class AppFacade;
class ILuaManager;
class IResourceManager;
class TimerManager;
class ThreadManager;
class InputManager;

class Base : public engine::Behaviour {
 public:
  AppFacade& CachedFacade();
  ILuaManager* CachedLuaManager();
  IResourceManager* CachedResourceManager();
  TimerManager* CachedTimerManager();
  ThreadManager* CachedThreadManager();
  InputManager* CachedInputManager();

  // Makes the view listen for the names; nothing for an empty list.
  void AddViewMessages(IView* view, const std::vector<std::string>& names);
  void RemoveViewMessages(IView* view, const std::vector<std::string>& names);

 private:
  template <class T>
  T* Cached(engine::Ref<engine::Object>& cache, const char* name);

  AppFacade* facadeCache_ = nullptr;
  engine::Ref<engine::Object> luaManagerCache_;
  engine::Ref<engine::Object> resourceManagerCache_;
  engine::Ref<engine::Object> timerManagerCache_;
  engine::Ref<engine::Object> threadManagerCache_;
  engine::Ref<engine::Object> inputManagerCache_;
};

class View : public Base, public IView {
 public:
  void OnMessage(const IMessage&) override {}
  // Messages sent on other threads reach the view there: it is retired from
  // the controller before it is marked dead and freed. A view that has its
  // own OnDestroy calls this one.
  void OnDestroy() override;
};

class Manager : public Base {
 public:
  void Start() override {}
  void Update() override {}
};

}  // namespace core
