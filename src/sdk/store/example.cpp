/*
 * Connects three buttons to the publisher SDK and mirrors its sign-in flag on a hint. Start
 * attaches the click handlers, and Update polls the flag every frame. Each handler looks up the
 * SDK or its connector again at the press, so nothing is cached here, and a missing one ends the
 * press with an error line.
 */
#include "sdk/store/example.h"

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"

namespace sdk {

void Example::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<Example, engine::ConvertingFields>("Example", [](auto& f, auto& c) {
      f("SignInBtn", engine::RefPath(c.SignInBtn));
      f("PayBtn", engine::RefPath(c.PayBtn));
      f("RatingBtn", engine::RefPath(c.RatingBtn));
      f("Hint", engine::RefPath(c.Hint));
      f("Text", engine::RefPath(c.Text));
      f("isMsPay", c.isMsPay);
    });
  });
}

void Example::Start() {
  // A reference that resolves to no button is passed over, so the others still get their handlers.
  if (engine::Button* b = SignInBtn.get(this)) b->onClick.AddListener([this] { SignIn(); });
  if (engine::Button* b = PayBtn.get(this)) b->onClick.AddListener([this] { Pay(); });
  if (engine::Button* b = RatingBtn.get(this)) b->onClick.AddListener([this] { Rating(); });
}

void Example::Update() {
  QNSDK* sdk = QNSDK::Instance();
  engine::Text* hint = Hint.get(this);
  if (!sdk || !hint) return;
  // Only the value 1 shows the hint; any other number hides it.
  hint->gameObject()->SetActive(sdk->IsSignInSuccess == 1);
}

void Example::SignIn() {
  engine::Debug::Log("SignIn");
  QNSDKConector* c = QNSDKConector::Instance();
  if (!c) {
    engine::Debug::LogError("[Example] the publisher SDK's connector is not in the scene");
    return;
  }
  c->QNLogin();
}

void Example::Pay() {
  engine::Debug::Log("pay");
  QNSDKConector* c = QNSDKConector::Instance();
  if (!c) {
    engine::Debug::LogError("[Example] the publisher SDK's connector is not in the scene");
    return;
  }
  // isMsPay is the one argument taken from a registered field; the keys, comment and callback id
  // are the class's constants.
  c->Payment(kGoodsKey, kStoreGoodsKey, isMsPay, 1, std::string(kComment), std::string(kCallbackId));
}

void Example::Rating() {
  QNSDK* sdk = QNSDK::Instance();
  if (!sdk) {
    engine::Debug::LogError("[Example] the publisher SDK is not in the scene");
    return;
  }
  auto word = [](bool b) { return std::string(b ? "True" : "False"); };
  // One press asks once: each question is a request to the account service.
  const bool review = sdk->IsRatingReview();
  // Written before the early return so that a refusal stays on screen as "RatingFalse". After a
  // yes the second text replaces this one within the same call, which leaves "RatingTrue" to the
  // log.
  if (engine::Text* t = Text.get(this)) t->AssignText("Rating" + word(review));
  engine::Debug::Log("Rating" + word(review));
  if (!review) return;
  if (engine::Text* t = Text.get(this)) t->AssignText("Rating///////");
  engine::Debug::Log("Rating///////");
  sdk->ShowRatingReview();
}

}  // namespace sdk
