#pragma once
// The manager classes of the start-up command, by manager name.
//
// The start-up command registers fourteen managers with the facade under
// their fixed names (ManagerName::StartUpOrder). Four of them are the core's
// own (TimeManager, ThreadManager, GameManager, UserInput) and are installed
// here by default; the others belong to higher layers, which install their
// class before AppFacade::StartUp runs:
//
//   core::ManagerTypes::Install<script::LuaManager>(core::ManagerName::Lua);
//
// Installing creates nothing: the command later calls the facade's generic
// AddManager<T> for the name, which finds, adopts or creates the component
// on the "GameManager" object. A name with no installed class is skipped by
// the command with a warning, so the core boots before every layer is wired.
// The application view that the command puts on "GlobalGenerator" can be
// replaced the same way (SetAppView<T>).
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace core {

class Facade;

class ManagerTypes {
 public:
  using Factory = std::function<engine::Component*(Facade&, std::string_view name)>;
  using ViewFactory = std::function<void(engine::GameObject&)>;

  template <class T>
  static void Install(std::string_view name);
  static void InstallFactory(std::string_view name, Factory factory);
  static bool IsInstalled(std::string_view name);
  // Runs the installed factory: the facade's AddManager<T>(name); null when
  // nothing is installed under the name.
  static engine::Component* Create(Facade& facade, std::string_view name);

  template <class T>
  static void SetAppView();
  static void SetAppViewFactory(ViewFactory factory);
  static void AttachAppView(engine::GameObject& host);

  // Back to the core's own four managers and view (tests).
  static void ResetToDefaults();
};

}  // namespace core

#include "core/facade.h"

namespace core {
template <class T>
void ManagerTypes::Install(std::string_view name) {
  InstallFactory(name, [](Facade& f, std::string_view n) -> engine::Component* { return f.AddManager<T>(n); });
}
template <class T>
void ManagerTypes::SetAppView() {
  SetAppViewFactory([](engine::GameObject& go) { go.AddComponent<T>(); });
}
}  // namespace core
