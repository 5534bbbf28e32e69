#pragma once
// What a pay screen asks of the store: the goods and their count, two texts
// the game attaches, and whether the purchase goes straight to the app
// store. INavigationCommand is the base that the store's operations take;
// the store command keeps its own copies of the base's four values, and
// every reader takes them from the store command.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/objects/object.h"

namespace sdk {

class INavigationCommand {
 public:
  INavigationCommand() = default;
  virtual ~INavigationCommand() = default;

  engine::Object* ParentContainer() const { return parentContainer_.get(); }
  void SetParentContainer(engine::Object* o) { parentContainer_ = engine::Ref<engine::Object>(o); }
  bool CanHandleBackRequest() const { return canHandleBackRequest_; }
  void SetCanHandleBackRequest(bool on) { canHandleBackRequest_ = on; }
  const std::optional<std::string>& Comment() const { return comment_; }
  void SetComment(std::optional<std::string> t) { comment_ = std::move(t); }
  const std::optional<std::string>& CallbackId() const { return callbackId_; }
  void SetCallbackId(std::optional<std::string> t) { callbackId_ = std::move(t); }

 private:
  engine::Ref<engine::Object> parentContainer_;
  bool canHandleBackRequest_ = false;
  std::optional<std::string> comment_;
  std::optional<std::string> callbackId_;
};

class StoreNavigationCommand : public INavigationCommand {
 public:
  static constexpr const char* kCountError = "DigitalGoodsCount must be greater than zero.";

  std::int32_t DigitalGoodsCount() const { return digitalGoodsCount_; }
  // A count below 1 is an std::out_of_range and keeps the stored count.
  void SetDigitalGoodsCount(std::int32_t count);
  const std::optional<std::string>& Comment() const { return comment_; }
  void SetComment(std::optional<std::string> t) { comment_ = std::move(t); }
  engine::Object* ParentContainer() const { return parentContainer_.get(); }
  void SetParentContainer(engine::Object* o) { parentContainer_ = engine::Ref<engine::Object>(o); }
  bool CanHandleBackRequest() const { return canHandleBackRequest_; }
  void SetCanHandleBackRequest(bool on) { canHandleBackRequest_ = on; }
  const std::optional<std::string>& CallbackId() const { return callbackId_; }
  void SetCallbackId(std::optional<std::string> t) { callbackId_ = std::move(t); }
  bool OpenStorePay() const { return openStorePay_; }
  void SetOpenStorePay(bool on) { openStorePay_ = on; }
  const std::optional<std::string>& DigitalGoodsKey() const { return digitalGoodsKey_; }
  void SetDigitalGoodsKey(std::optional<std::string> t) { digitalGoodsKey_ = std::move(t); }

 private:
  std::int32_t digitalGoodsCount_ = 1;
  std::optional<std::string> comment_;
  engine::Ref<engine::Object> parentContainer_;
  bool canHandleBackRequest_ = true;
  std::optional<std::string> callbackId_;
  bool openStorePay_ = false;
  std::optional<std::string> digitalGoodsKey_;
};

inline void StoreNavigationCommand::SetDigitalGoodsCount(std::int32_t count) {
  if (count < 1) throw std::out_of_range(kCountError);
  digitalGoodsCount_ = count;
}

}  // namespace sdk
