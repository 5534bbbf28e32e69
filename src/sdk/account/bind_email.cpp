/*
 * Runs the e-mail binding screen: the buttons start requests, and Update acts on their outcome a
 * frame or more later. SendBindRequest leaves the body in replyText_ and raises bound_ for a
 * confirmed binding; Update polls both, entering the game through SignInControl or showing the
 * refusal. The requests may overlap, so replyText_ belongs to whichever finished last, while
 * bound_ stays up until Update has used it.
 */
#include "sdk/account/bind_email.h"

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "sdk/account/lauange_change.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/local_ticks.h"
#include "sdk/publisher/page_request.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/sdk_api_url_table.h"
#include "sdk/publisher/url_encoder.h"

namespace sdk {

void BindEmail::RegisterComponent() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<BindEmail, engine::ConvertingFields>("BindEmail", [](auto& f, auto& c) {
      f("UserEmail", engine::RefPath(c.UserEmail));
      f("CodeInput", engine::RefPath(c.CodeInput));
      f("GetCodeBtn", engine::RefPath(c.GetCodeBtn));
      f("BindEmailBtn", engine::RefPath(c.BindEmailBtn));
      f("BackBtn", engine::RefPath(c.BackBtn));
      f("ExitBtn", engine::RefPath(c.ExitBtn));
      f("UserAgreementBtn", engine::RefPath(c.UserAgreementBtn));
      f("TextError", engine::RefPath(c.TextError));
    });
  });
}

void BindEmail::Start() {
  // A later screen's Start replaces this reference, so Instance() follows the newest one.
  instance_ = engine::Ref<BindEmail>(this);
  const std::pair<engine::UiRef<engine::Button>*, void (BindEmail::*)()> wiring[] = {
      {&BackBtn, &BindEmail::CloseScreen},      {&ExitBtn, &BindEmail::CloseScreen},
      {&UserAgreementBtn, &BindEmail::OpenClause}, {&GetCodeBtn, &BindEmail::GetCode},
      {&BindEmailBtn, &BindEmail::BindEmailSave},
  };
  // The handler is copied into each listener because the wiring table is gone when Start returns.
  // A button that the template leaves out is skipped.
  for (const auto& [button, handler] : wiring)
    if (engine::Button* b = button->get(this)) b->onClick.AddListener([this, h = handler] { (this->*h)(); });
  if (engine::Transform* t = TextError.get(this)) t->gameObject()->SetActive(false);
}

void BindEmail::Update() {
  // Tested before the refusal, so a {"stu":3} that arrives while the confirmation waits is not
  // shown.
  if (bound_) {
    SignInControl* signIn = SignInControl::Instance();
    // The game is entered once the sign-in screen has its answer.
    if (signIn && signIn->AnswerAwaited()) return;
    // Cleared before EnterGame, so one confirmation leads into the game once and not again on the
    // next frame.
    bound_ = false;
    replyText_.clear();
    if (signIn) signIn->EnterGame();
    return;
  }
  // The whole body is compared, so the same JSON with an extra space or field would not match. The
  // test holds on every frame until another reply comes; hence the check below that activates the
  // notice only when it is off.
  if (replyText_ == kRefused) {
    engine::Transform* t = TextError.get(this);
    if (!t) return;
    if (!t->gameObject()->activeSelf()) t->gameObject()->SetActive(true);
    if (auto* label = t->gameObject()->GetComponentInChildren<engine::Text>()) label->AssignText(RefusalMessage());
  }
}

const char* BindEmail::RefusalMessage() {
  return LauangeChange::lauange == Lauange::English
             ? "The e-mail address could not be bound: check the code and try again."
             : "邮箱绑定失败，请检查识别码后重试。";
}

// `middle` goes in as it stands, so the caller must start it with "&" and escape its values.
// GetCode's "&flag=1" gives "?email=E&flag=1&token=T&_=TICKS&sign=S". The signature is the one the
// SDK instance holds, not one computed over this query; without it the parameter stays empty.
std::string BindEmail::RequestUrl(const std::string& middle) const {
  const std::string email = UserEmail.get(this) ? UserEmail.get(this)->text() : std::string();
  const QNSDK* sdk = QNSDK::Instance();
  return SdkApiUrlTable::UserBindEmailUrl() + "?email=" + URLEncoder::Encode(email) + middle + "&token=" +
         URLEncoder::Encode(QNSDK::Token.value_or("")) + "&_=" + LocalTicksText() + "&sign=" +
         URLEncoder::Encode(sdk && sdk->sign ? *sdk->sign : std::string());
}

void BindEmail::GetCode() {
  if (engine::Transform* t = TextError.get(this)) t->gameObject()->SetActive(false);
  StartRoutine(SendBindRequest(RequestUrl("&flag=1"), Kind::Code));
}

void BindEmail::BindEmailSave() {
  const std::string code = CodeInput.get(this) ? CodeInput.get(this)->text() : std::string();
  StartRoutine(SendBindRequest(RequestUrl("&code=" + URLEncoder::Encode(code)), Kind::Bind));
}

// The URL is taken by value because the coroutine goes on after its caller has returned; a
// reference to the caller's temporary text would dangle after the wait.
engine::Routine BindEmail::SendBindRequest(std::string url, Kind kind) {
  PageReply reply;
  co_await FetchPage(url, reply);
  // Only a reply that arrived as one counts; a failed transfer leaves no
  // reply text and logs its error.
  if (!reply.ok) engine::Debug::LogWarning("[BindEmail] " + reply.error);
  // Replaced on failure too, which ends a refusal still on show.
  replyText_ = reply.ok ? reply.body : std::string();
  // The address is bound once the server says so: a reply that comes
  // after the confirmation (a second press finding the code used up, a
  // code request) while it waits for the sign-in's answer does not undo it.
  if (kind == Kind::Bind && replyText_ == kBound) bound_ = true;
}

void BindEmail::OpenClause() {
  const std::string url = SdkApiUrlTable::UserModuleUrl() + "/" + QNSDK::Token.value_or("") + "?action=clause";
  engine::Application::OpenURL(url, "the terms page");
}

void BindEmail::CloseScreen() { engine::Object::Destroy(gameObject()); }

}  // namespace sdk
