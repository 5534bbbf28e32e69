/*
 * Keeps a process-wide table that maps manager names to the functions that make them, and uses it
 * at start-up. StartUpCommand attaches the view to its host object, then walks the start-up order
 * and has ManagerTypes create each installed manager on the facade. A factory for any further name
 * must therefore be installed before the command runs. AppView takes the update messages and keeps
 * their latest texts under one lock, so they can be read from another thread.
 */
#include "core/startup_command.h"

#include <unordered_map>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/manager_types.h"
#include "core/names.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"

namespace core {

namespace {
struct Registry {
  std::unordered_map<std::string, ManagerTypes::Factory> factories;
  ManagerTypes::ViewFactory view;
};
// Built on the first call, so a factory can be installed from another file's static initializer
// whatever the order in which those run. The language guards only this construction against
// concurrent callers; later access to the table takes no lock.
Registry& Reg() {
  static Registry r = [] {
    Registry x;
    auto own = [&x](std::string_view name, ManagerTypes::Factory f) { x.factories[std::string(name)] = std::move(f); };
    own(ManagerName::Timer, [](Facade& f, std::string_view n) -> engine::Component* { return f.AddManager<TimerManager>(n); });
    own(ManagerName::Thread, [](Facade& f, std::string_view n) -> engine::Component* { return f.AddManager<ThreadManager>(n); });
    own(ManagerName::Game, [](Facade& f, std::string_view n) -> engine::Component* { return f.AddManager<GameManager>(n); });
    own(ManagerName::UserInput, [](Facade& f, std::string_view n) -> engine::Component* { return f.AddManager<InputManager>(n); });
    x.view = [](engine::GameObject& go) { go.AddComponent<AppView>(); };
    return x;
  }();
  return r;
}
}  // namespace

void ManagerTypes::InstallFactory(std::string_view name, Factory factory) {
  Reg().factories[std::string(name)] = std::move(factory);
}

bool ManagerTypes::IsInstalled(std::string_view name) { return Reg().factories.count(std::string(name)) != 0; }

engine::Component* ManagerTypes::Create(Facade& facade, std::string_view name) {
  auto& f = Reg().factories;
  auto it = f.find(std::string(name));
  // Null means either an unknown name or an empty function stored under it; calling an empty
  // std::function would throw.
  if (it == f.end() || !it->second) return nullptr;
  return it->second(facade, name);
}

void ManagerTypes::SetAppViewFactory(ViewFactory factory) { Reg().view = std::move(factory); }

void ManagerTypes::AttachAppView(engine::GameObject& host) {
  // An empty view factory turns attaching off: the host is left as it is.
  if (Reg().view) Reg().view(host);
}

void ManagerTypes::ResetToDefaults() {
  auto keep = [](std::string_view n) {
    return n == ManagerName::Timer || n == ManagerName::Thread || n == ManagerName::Game || n == ManagerName::UserInput;
  };
  auto& f = Reg().factories;
  for (auto it = f.begin(); it != f.end();) {
    // The erased entry's iterator is invalid and cannot be advanced, so the loop goes on from the
    // one erase returns.
    it = keep(it->first) ? std::next(it) : f.erase(it);
  }
  Reg().view = [](engine::GameObject& go) { go.AddComponent<AppView>(); };
}

void StartUpCommand::Execute(const IMessage&) {
  if (engine::GameObject* gg = engine::GameObject::Find("GlobalGenerator")) ManagerTypes::AttachAppView(*gg);
  for (std::string_view name : ManagerName::StartUpOrder) {
    if (!ManagerTypes::IsInstalled(name)) {
      engine::Debug::LogWarning("StartUp: no manager class installed for \"" + std::string(name) + "\"");
      // A missing manager does not stop the ones after it in the order.
      continue;
    }
    ManagerTypes::Create(AppFacade::Instance(), name);
  }
}

void AppView::Awake() {
  const std::vector<std::string> names = {"UpdateMessage", "UpdateExtract", "UpdateDownload", "UpdateProgress"};
  // Removed first, so that a repeated Awake does not add to an earlier registration.
  RemoveViewMessages(this, names);
  AddViewMessages(this, names);
}

void AppView::OnMessage(const IMessage& message) {
  const std::string& n = message.Name();
  // A message without a body gives an empty text, which clears what was stored: "UpdateProgress"
  // with the body "12.50 kb/s" and then with none leaves progress_ empty.
  std::string text = message.Body().has_value() ? BodyToString(message.Body()) : std::string();
  if (n == "UpdateMessage") {
    UpdateMessage(std::move(text));
  } else if (n == "UpdateExtract") {
    UpdateExtract(std::move(text));
  } else if (n == "UpdateDownload") {
    UpdateDownload(std::move(text));
  } else if (n == "UpdateProgress") {
    UpdateProgress(std::move(text));
  }
}

void AppView::UpdateMessage(std::string t) {
  std::lock_guard<std::mutex> l(lock_);
  message_ = std::move(t);
}
void AppView::UpdateExtract(std::string t) {
  std::lock_guard<std::mutex> l(lock_);
  extract_ = std::move(t);
}
void AppView::UpdateDownload(std::string t) {
  std::lock_guard<std::mutex> l(lock_);
  download_ = std::move(t);
}
void AppView::UpdateProgress(std::string t) {
  std::lock_guard<std::mutex> l(lock_);
  progress_ = std::move(t);
}
// Returns a copy made before the lock is released, so a writer on another thread cannot change it
// under the caller.
std::string AppView::UpdateMessageText() const {
  std::lock_guard<std::mutex> l(lock_);
  return message_;
}
std::string AppView::UpdateExtractText() const {
  std::lock_guard<std::mutex> l(lock_);
  return extract_;
}
std::string AppView::UpdateDownloadText() const {
  std::lock_guard<std::mutex> l(lock_);
  return download_;
}
std::string AppView::UpdateProgressText() const {
  std::lock_guard<std::mutex> l(lock_);
  return progress_;
}

namespace {
// The manager factories and the view.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::ManagerTypes", engine::reset_rank::kCore, [] { ManagerTypes::ResetToDefaults(); }};
}  // namespace

}  // namespace core
