#include "core/controller.h"

#include <algorithm>

namespace core {

Controller& Controller::Instance() {
  // Function-local static: created once, under the language's own lock.
  static Controller* instance = new Controller();
  return *instance;
}

Controller::Controller() { InitTables(); }

void Controller::InitTables() {
  commandTable_.clear();
  viewTable_.clear();
}

void Controller::RegisterCommand(std::string_view name, CommandFactory command) {
  std::lock_guard<std::mutex> lock(tableLock_);
  commandTable_[std::string(name)] = std::move(command);
}

bool Controller::HasCommand(std::string_view name) {
  std::lock_guard<std::mutex> lock(tableLock_);
  return commandTable_.count(std::string(name)) != 0;
}

void Controller::RemoveCommand(std::string_view name) {
  std::lock_guard<std::mutex> lock(tableLock_);
  commandTable_.erase(std::string(name));
}

Controller::ViewEntry* Controller::FindEntry(const IView* view) {
  // An entry whose view was destroyed counts as absent: a new view may now
  // live at the same address.
  for (auto& e : viewTable_) {
    if (e.view == view && e.alive()) return &e;
  }
  return nullptr;
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& names) {
  if (!view) return;
  std::lock_guard<std::mutex> lock(tableLock_);
  std::shared_ptr<engine::Lifetime> life;
  if (auto* obj = dynamic_cast<engine::Object*>(view)) life = obj->lifetime();
  ViewEntry* e = FindEntry(view);
  if (!e) {
    viewTable_.erase(std::remove_if(viewTable_.begin(), viewTable_.end(),
                                    [view](const ViewEntry& d) { return d.view == view; }),
                     viewTable_.end());
    viewTable_.push_back(ViewEntry{view, std::move(life), names});
    return;
  }
  for (const auto& n : names) {
    if (std::find(e->names.begin(), e->names.end(), n) == e->names.end()) e->names.push_back(n);
  }
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(tableLock_);
  ViewEntry* e = FindEntry(view);
  if (!e) return;
  for (const auto& n : names) {
    auto it = std::find(e->names.begin(), e->names.end(), n);
    if (it != e->names.end()) e->names.erase(it);
  }
}

std::vector<std::string> Controller::ViewNames(const IView* view) {
  std::lock_guard<std::mutex> lock(tableLock_);
  ViewEntry* e = FindEntry(view);
  return e ? e->names : std::vector<std::string>{};
}

bool Controller::HasViewEntry(const IView* view) {
  std::lock_guard<std::mutex> lock(tableLock_);
  return FindEntry(view) != nullptr;
}

void Controller::ExecuteCommand(const IMessage& message) {
  CommandFactory factory;
  struct Target {
    IView* view;
    std::shared_ptr<engine::Lifetime> life;
  };
  std::vector<Target> views;
  {
    std::lock_guard<std::mutex> lock(tableLock_);
    auto it = commandTable_.find(message.Name());
    if (it != commandTable_.end()) {
      factory = it->second;
    } else {
      for (const auto& e : viewTable_) {
        if (!e.alive()) continue;
        if (std::find(e.names.begin(), e.names.end(), message.Name()) != e.names.end()) {
          views.push_back(Target{e.view, e.life});
        }
      }
    }
  }
  if (factory) {
    std::unique_ptr<ICommand> command = factory();
    if (command) command->Execute(message);
    return;
  }
  for (const auto& t : views) {
    // A view destroyed by an earlier view of this delivery is skipped.
    if (t.life && !t.life->alive) continue;
    t.view->OnMessage(message);
  }
}

}  // namespace core
