#pragma once
// The records that travel through the facade: a Message (name, body, type)
// and NotiData, the event record of the framework's background-thread reports.
#include <any>
#include <string>

namespace core {

// Text form of a message body: texts and numbers as themselves, other
// objects as "(object)".
std::string BodyToString(const std::any& body);

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual std::string ToString() const = 0;
  virtual void SetBody(std::any body) = 0;
  virtual const std::string& Type() const = 0;
  virtual void SetType(std::string type) = 0;
  virtual const std::any& Body() const = 0;
  virtual const std::string& Name() const = 0;
};

class Message : public IMessage {
 public:
  explicit Message(std::string name) : name_(std::move(name)) {}
  Message(std::string name, std::any body) : name_(std::move(name)), body_(std::move(body)) {}
  Message(std::string name, std::any body, std::string type)
      : name_(std::move(name)), type_(std::move(type)), body_(std::move(body)) {}

  // "Notification Name: <name>\nBody:<body or null>\nType:<type or null>"
  std::string ToString() const override;
  void SetBody(std::any body) override { body_ = std::move(body); }
  const std::string& Type() const override { return type_; }
  void SetType(std::string type) override { type_ = std::move(type); }
  const std::any& Body() const override { return body_; }
  const std::string& Name() const override { return name_; }

 private:
  std::string name_;
  std::string type_;
  std::any body_;
};

struct NotiData {
  NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
  std::string evName;
  std::any evParam;
};

}  // namespace core
