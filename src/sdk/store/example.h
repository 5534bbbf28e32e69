#pragma once
// The publisher SDK's demo screen: Sign In, Pay and Rating buttons, a hint
// shown exactly while the publisher account is signed in, and a text with
// the rating check's answers. Each button hands one fixed request to the
// SDK's connector or to the SDK; the screen keeps no state of its own. It
// needs the SDK and its connector in the same scene. Main thread.
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"

namespace sdk {

class Example : public engine::Behaviour {
 public:
  engine::UiRef<engine::Button> SignInBtn;
  engine::UiRef<engine::Button> PayBtn;
  engine::UiRef<engine::Button> RatingBtn;
  engine::UiRef<engine::Text> Hint;
  engine::UiRef<engine::Text> Text;
  bool isMsPay = false;

  // The demo order.
  static constexpr const char* kGoodsKey = "8D14C6A0E93B7F5";
  static constexpr const char* kStoreGoodsKey = "demo01";
  static constexpr const char* kComment = "zqdem123456789";
  static constexpr const char* kCallbackId = "3e0f9b52-7c41-4d8a-9e26-0b5f7a1c3d88";

  void Start() override;
  void Update() override;
  void SignIn();
  void Pay();
  void Rating();

  static void Register();
};

}  // namespace sdk
