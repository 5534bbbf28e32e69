#pragma once
// The command controller: message names bound to command classes, and views
// that listen for message names. Sending a message creates a new command
// object for it (commands keep no state between messages) or, when no
// command is bound, delivers it to the views listening for its name.
// The tables are locked, so messages may be sent from any thread; commands
// and views run on the sender's thread after the lock is released.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/message.h"
#include "engine/objects/object.h"

namespace core {

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute(const IMessage& message) = 0;
};

// Base of commands; its Execute does nothing.
class ControllerCommand : public ICommand {
 public:
  void Execute(const IMessage&) override {}
};

class IView {
 public:
  virtual ~IView() = default;
  virtual void OnMessage(const IMessage& message) = 0;
};

// How a command class is recorded: a factory that makes a new instance.
using CommandFactory = std::function<std::unique_ptr<ICommand>()>;

template <class T>
CommandFactory CommandOf() {
  return [] { return std::unique_ptr<ICommand>(new T()); };
}

class IController {
 public:
  virtual ~IController() = default;
  virtual void RegisterCommand(std::string_view name, CommandFactory command) = 0;
  virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& names) = 0;
  virtual void ExecuteCommand(const IMessage& message) = 0;
  virtual void RemoveCommand(std::string_view name) = 0;
  virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& names) = 0;
  virtual bool HasCommand(std::string_view name) = 0;
};

class Controller : public IController {
 public:
  // The single controller, created on first use under a lock.
  static Controller& Instance();

  void RegisterCommand(std::string_view name, CommandFactory command) override;
  void RegisterViewCommand(IView* view, const std::vector<std::string>& names) override;
  void ExecuteCommand(const IMessage& message) override;
  void RemoveCommand(std::string_view name) override;
  void RemoveViewCommand(IView* view, const std::vector<std::string>& names) override;
  bool HasCommand(std::string_view name) override;

  // The view is going (called on the main thread as it is destroyed, before
  // it is marked dead and freed): no message reaches it from now on, and a
  // delivery to it under way on another thread is waited for.
  void RetireView(const IView* view);

  // The names a view listens for (empty when it has no entry).
  std::vector<std::string> ViewNames(const IView* view);
  bool HasViewEntry(const IView* view);

 protected:
  Controller();
  virtual void InitTables();

 private:
  // The threads delivering a message to one view just now; an entry that
  // is retired takes no more.
  struct Deliveries {
    bool retired = false;
    std::vector<std::thread::id> running;
  };
  struct ViewEntry {
    IView* view;
    // Set when the view is an engine object: a destroyed view is skipped
    // (and its entry taken over by a new view at the same address).
    std::shared_ptr<engine::Lifetime> life;
    std::vector<std::string> names;
    std::shared_ptr<Deliveries> deliveries = std::make_shared<Deliveries>();
    // A retired entry's lifetime is not read: the main thread marks it dead
    // without this lock.
    bool alive() const { return !deliveries->retired && (!life || life->alive); }
  };
  ViewEntry* FindEntry(const IView* view);

  std::mutex tableLock_;
  std::condition_variable deliveryEnded_;
  std::unordered_map<std::string, CommandFactory> commandTable_;
  std::vector<ViewEntry> viewTable_;  // insertion order
};

}  // namespace core
