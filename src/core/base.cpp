/*
 * Resolves managers by name through the facade and keeps each result in the calling object, so a
 * repeated request costs only a check of the cached reference. The public getters differ just in
 * the type, cache field and registry name they pass to one shared template. The message methods
 * hand over to the single Controller, which holds the listening names; nothing about them is
 * stored here.
 */
#include "core/base.h"

#include "core/facade.h"
#include "core/input_manager.h"
#include "core/names.h"
#include "core/services.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"

namespace core {

AppFacade& Base::CachedFacade() {
  if (!facadeCache_) facadeCache_ = &AppFacade::Instance();
  return *facadeCache_;
}

// A lookup that finds nothing leaves the cache empty, so the next call asks the facade again; a
// manager registered later is therefore still picked up.
template <class T>
T* Base::Cached(engine::Ref<engine::Object>& cache, const char* name) {
  if (!cache) {
    engine::Object* o = CachedFacade().GetManagerObject(name);
    // A registered object that is not a T is a programming error.
    if (o && !dynamic_cast<T*>(o)) CachedFacade().GetManager<T>(name);
    cache = engine::Ref<engine::Object>(o);
  }
  return dynamic_cast<T*>(cache.get());
}

ILuaManager* Base::CachedLuaManager() { return Cached<ILuaManager>(luaManagerCache_, "LuaManager"); }
IResourceManager* Base::CachedResourceManager() {
  return Cached<IResourceManager>(resourceManagerCache_, "ResourceManager");
}
// The lookup goes by the string, which here differs from the class name.
TimerManager* Base::CachedTimerManager() { return Cached<TimerManager>(timerManagerCache_, "TimeManager"); }
ThreadManager* Base::CachedThreadManager() { return Cached<ThreadManager>(threadManagerCache_, "ThreadManager"); }
InputManager* Base::CachedInputManager() { return Cached<InputManager>(inputManagerCache_, "UserInput"); }

void Base::AddViewMessages(IView* view, const std::vector<std::string>& names) {
  if (names.empty()) return;
  Controller::Instance().RegisterViewCommand(view, names);
}

void View::OnDestroy() { Controller::Instance().RetireView(this); }

void Base::RemoveViewMessages(IView* view, const std::vector<std::string>& names) {
  if (names.empty()) return;
  Controller::Instance().RemoveViewCommand(view, names);
}

}  // namespace core
