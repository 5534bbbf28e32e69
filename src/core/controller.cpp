/*
 * Keeps commands by name and views with their names under one lock, and routes a message to the
 * bound command or else to the listening views in table order. ExecuteCommand copies what it needs
 * under the lock and calls out without it, so a handler may itself send, register or retire. A
 * view can be retired between the copying and the call; the Deliveries record, shared by the table
 * entry and the running delivery, settles that case.
 */
#include "core/controller.h"

#include <algorithm>

namespace core {

// The instance is never deleted, so it can still be reached while other static objects are being
// destroyed at exit.
Controller& Controller::Instance() {
  // Function-local static: created once, under the language's own lock.
  static Controller* instance = new Controller();
  return *instance;
}

// During construction the call reaches Controller's own InitTables, even if a subclass overrides
// it.
Controller::Controller() { InitTables(); }

void Controller::InitTables() {
  commandTable_.clear();
  viewTable_.clear();
}

// A second registration under the same name replaces the first. Deliveries that have already
// copied the old factory still finish with it.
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

// The caller must hold tableLock_ and must not use the result after releasing it or changing
// viewTable_: the pointer goes into the vector's storage.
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
  // A view that is not an engine object keeps a null lifetime and counts as alive until it is
  // retired.
  if (auto* obj = dynamic_cast<engine::Object*>(view)) life = obj->lifetime();
  ViewEntry* e = FindEntry(view);
  if (!e) {
    // No live entry was found, so any entry left at this address belongs to an earlier view. It is
    // dropped with its retired Deliveries, and the new view starts with a fresh record.
    viewTable_.erase(std::remove_if(viewTable_.begin(), viewTable_.end(),
                                    [view](const ViewEntry& d) { return d.view == view; }),
                     viewTable_.end());
    viewTable_.push_back(ViewEntry{view, std::move(life), names});
    return;
  }
  // Names are merged into the existing entry: a view listening for A and B that registers B and C
  // ends with A, B, C and gets each message once.
  for (const auto& n : names) {
    if (std::find(e->names.begin(), e->names.end(), n) == e->names.end()) e->names.push_back(n);
  }
}

// The entry stays even when its last name is removed, so HasViewEntry still reports the view.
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

void Controller::RetireView(const IView* view) {
  std::unique_lock<std::mutex> lock(tableLock_);
  for (auto& e : viewTable_) {
    if (e.view != view || e.deliveries->retired) continue;
    std::shared_ptr<Deliveries> d = e.deliveries;
    // Set before the wait, so that no new delivery can join the running ones while the lock is
    // released.
    d->retired = true;
    // A delivery on this thread is the one destroying the view: it is not
    // waited for.
    const std::thread::id self = std::this_thread::get_id();
    // With running threads {self, self}, as in nested sends, this returns at once; with {self,
    // other} it blocks until the other thread's entry is gone. Waiting for its own entry would
    // never end, as that delivery cannot return before this call does.
    deliveryEnded_.wait(lock, [&d, self] {
      return std::all_of(d->running.begin(), d->running.end(), [self](std::thread::id t) { return t == self; });
    });
  }
}

void Controller::ExecuteCommand(const IMessage& message) {
  CommandFactory factory;
  struct Target {
    IView* view;
    std::shared_ptr<Deliveries> deliveries;
  };
  std::vector<Target> views;
  {
    std::lock_guard<std::mutex> lock(tableLock_);
    auto it = commandTable_.find(message.Name());
    if (it != commandTable_.end()) {
      // A bound name hides the views: they are not even collected, and they get nothing if the
      // factory returns null.
      factory = it->second;
    } else {
      for (const auto& e : viewTable_) {
        if (!e.alive()) continue;
        if (std::find(e.names.begin(), e.names.end(), message.Name()) != e.names.end()) {
          // The shared pointer keeps the Deliveries record valid even if the table entry is erased
          // before the view's turn comes.
          views.push_back(Target{e.view, e.deliveries});
        }
      }
    }
  }
  if (factory) {
    std::unique_ptr<ICommand> command = factory();
    if (command) command->Execute(message);
    return;
  }
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& t : views) {
    {
      // A view destroyed since (by an earlier view of this delivery, or on
      // the main thread while this one runs elsewhere) is skipped; one that
      // is not cannot go until its call has returned.
      std::lock_guard<std::mutex> lock(tableLock_);
      if (t.deliveries->retired) continue;
      // Checked and recorded under one lock, so RetireView either sees this thread as running or
      // has already set the flag that skips the view.
      t.deliveries->running.push_back(self);
    }
    // A destructor does the signing off, so it also happens when OnMessage throws; otherwise
    // RetireView on another thread would wait forever. It removes one occurrence of the thread,
    // leaving those of outer deliveries to the same view in place.
    struct Ended {
      Controller* c;
      Deliveries* d;
      std::thread::id self;
      ~Ended() {
        {
          std::lock_guard<std::mutex> lock(c->tableLock_);
          d->running.erase(std::find(d->running.begin(), d->running.end(), self));
        }
        c->deliveryEnded_.notify_all();
      }
    } ended{this, t.deliveries.get(), self};
    t.view->OnMessage(message);
  }
}

}  // namespace core
