/*
 * Keeps a process-wide table of named managers and passes command calls on to the shared
 * controller. The table and the cached host object are function-level statics, so every facade
 * sees the same ones. The typed templates in the header come here for the lookup, the store, the
 * host and the cast error. Command calls need the controller pointer, which the constructors set
 * through InitFacade.
 */
#include "core/facade.h"

#include "core/names.h"
#include "core/startup_command.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace core {

namespace {
// The transparent std::less<> lets find take a string_view without building a std::string.
std::map<std::string, engine::Ref<engine::Object>, std::less<>>& Table() {
  static std::map<std::string, engine::Ref<engine::Object>, std::less<>> t;
  return t;
}
engine::Ref<engine::GameObject>& HostCache() {
  static engine::Ref<engine::GameObject> h;
  return h;
}
}  // namespace

Facade::Facade() { Facade::InitFacade(); }

void Facade::ResetRegistryForTests() {
  Table().clear();
  HostCache().reset();
}

engine::Object* Facade::Lookup(std::string_view name) const {
  auto& t = Table();
  auto it = t.find(name);
  if (it == t.end()) return nullptr;
  return it->second.get();  // null once the manager has been destroyed
}

// Overwrites an entry already there: the typed AddManager gets here also when the name is still in
// the table but its manager has been destroyed, since Lookup gives null for both.
void Facade::Register(std::string_view name, engine::Object* obj) {
  Table()[std::string(name)] = engine::Ref<engine::Object>(obj);
}

void Facade::ThrowCast(std::string_view name, const char* type) {
  throw InvalidManagerCast("manager '" + std::string(name) + "' is not a " + type);
}

void Facade::AddManager(std::string_view name, engine::Object* manager) {
  auto& t = Table();
  if (t.find(name) != t.end()) return;
  t.emplace(std::string(name), engine::Ref<engine::Object>(manager));
}

engine::Object* Facade::GetManagerObject(std::string_view name) const { return Lookup(name); }

void Facade::RemoveManager(std::string_view name) {
  auto& t = Table();
  auto it = t.find(name);
  if (it == t.end()) return;
  // A destroyed manager gives null here, so its entry is just erased; an object that is not a
  // component loses its entry but is not destroyed.
  if (auto* c = dynamic_cast<engine::Component*>(it->second.get())) engine::Object::Destroy(c);
  t.erase(it);
}

std::vector<std::string> Facade::ManagerNames() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : Table()) out.push_back(k);
  return out;
}

engine::GameObject* Facade::ManagerHost() {
  auto& h = HostCache();
  // False also once the cached object has been destroyed, so the host is then searched for again.
  if (!h) {
    h = engine::Ref<engine::GameObject>(engine::GameObject::Find(ManagerName::Game));
    if (!h) {
      // The boot scene is expected to hold it; without one the managers still
      // need a home, so make it (and keep it, as the game manager would).
      engine::Debug::LogWarning("Facade: no active \"GameManager\" object; creating one");
      engine::GameObject* go = engine::GameObject::Create(std::string(ManagerName::Game));
      engine::Object::DontDestroyOnLoad(go);
      h = engine::Ref<engine::GameObject>(go);
    }
  }
  return h.get();
}

void Facade::InitFacade() {
  // Runs twice while an AppFacade is built, once from each constructor; the test makes the second
  // run do nothing.
  if (!commandController_) commandController_ = &Controller::Instance();
}

void Facade::RegisterCommand(std::string_view name, CommandFactory command) {
  commandController_->RegisterCommand(name, std::move(command));
}

void Facade::RemoveCommand(std::string_view name) { commandController_->RemoveCommand(name); }

bool Facade::HasCommand(std::string_view name) { return commandController_->HasCommand(name); }

void Facade::RegisterMultiCommand(const CommandFactory& command, const std::vector<std::string>& names) {
  for (const auto& n : names) RegisterCommand(n, command);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& names) {
  for (const auto& n : names) RemoveCommand(n);
}

void Facade::SendMessageCommand(std::string_view name, std::any body) {
  Message m{std::string(name), std::move(body)};
  commandController_->ExecuteCommand(m);
}

AppFacade::AppFacade() { AppFacade::InitFacade(); }

AppFacade& AppFacade::Instance() {
  static AppFacade* instance = nullptr;
  if (!instance) instance = new AppFacade();
  return *instance;
}

void AppFacade::InitFacade() {
  // Must come first: RegisterCommand goes through the controller pointer set there.
  Facade::InitFacade();
  RegisterCommand(NotiConst::START_UP, CommandOf<StartUpCommand>());
}

void AppFacade::ResetForTests() {
  ResetRegistryForTests();
  // Restores the binding that StartUp removes; the constructor binds it only when Instance() first
  // builds the facade.
  Instance().RegisterCommand(NotiConst::START_UP, CommandOf<StartUpCommand>());
}

void AppFacade::StartUp() {
  SendMessageCommand(NotiConst::START_UP);
  RemoveMultiCommand({std::string(NotiConst::START_UP)});
}

namespace {
// The manager registry and its start-up command.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::AppFacade", engine::reset_rank::kCore, [] { AppFacade::ResetForTests(); }};
}  // namespace

}  // namespace core
