#pragma once
// The start-up command (bound to "StartUp" by the application facade): puts
// the application view on "GlobalGenerator" and registers the fourteen
// framework managers with the facade under their fixed names, in order.
// AppView is the application view: it listens for the four update messages
// and keeps the last text of each.
#include <mutex>
#include <string>

#include "core/base.h"
#include "core/controller.h"

namespace core {

class StartUpCommand : public ControllerCommand {
 public:
  void Execute(const IMessage& message) override;
};

class AppView : public View {
 public:
  void Awake() override;
  void OnMessage(const IMessage& message) override;

  // The texts last received (messages may arrive on background threads).
  std::string UpdateMessageText() const;
  std::string UpdateExtractText() const;
  std::string UpdateDownloadText() const;
  std::string UpdateProgressText() const;

 private:
  void UpdateMessage(std::string text);
  void UpdateExtract(std::string text);
  void UpdateDownload(std::string text);
  void UpdateProgress(std::string text);

  mutable std::mutex lock_;
  std::string message_, extract_, download_, progress_;
};

}  // namespace core
