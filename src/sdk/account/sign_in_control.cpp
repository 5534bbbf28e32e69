#include "sdk/account/sign_in_control.h"

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "sdk/account/account_api.h"
#include "sdk/account/account_prefs.h"
#include "sdk/account/bind_email.h"
#include "sdk/account/guest_control.h"
#include "sdk/account/register.h"
#include "sdk/publisher/held_flag.h"
#include "sdk/publisher/page_request.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "util/strings.h"

namespace sdk {

namespace {

void Show(engine::Transform* t, bool on) {
  if (t && t->gameObject()->activeSelf() != on) t->gameObject()->SetActive(on);
}
void Show(engine::Behaviour* b, bool on) {
  if (b) Show(b->transform(), on);
}

engine::Text* LabelOf(engine::Transform* panel) {
  return panel ? panel->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
}

void SetField(engine::InputField* f, const std::string& text, bool editable) {
  if (!f) return;
  if (f->text() != text) f->SetTextWithoutNotify(text);
  f->readOnly = !editable;
}

}  // namespace

void SignInControl::RegisterComponent() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<SignInControl, engine::ConvertingFields>(
        "SignInControl", [](auto& f, auto& c) {
          f("UserInput", engine::RefPath(c.UserInput));
          f("PasswordInput", engine::RefPath(c.PasswordInput));
          f("LoginBtn", engine::RefPath(c.LoginBtn));
          f("RegisterBtn", engine::RefPath(c.RegisterBtn));
          f("ExitBtn", engine::RefPath(c.ExitBtn));
          f("SwitchBtn", engine::RefPath(c.SwitchBtn));
          f("EnterBtn", engine::RefPath(c.EnterBtn));
          f("GuestBtn", engine::RefPath(c.GuestBtn));
          f("BindEmailBtn", engine::RefPath(c.BindEmailBtn));
          f("ForgetPasswordBtn", engine::RefPath(c.ForgetPasswordBtn));
          f("Register", c.Register);
          f("Guest", c.Guest);
          f("BindEmailObj", c.BindEmailObj);
          f("AlreadyLoggedIn", engine::RefPath(c.AlreadyLoggedIn));
          f("Worning", engine::RefPath(c.Worning));
          f("BindHint", engine::RefPath(c.BindHint));
        });
  });
}

void SignInControl::ResetForTests() {
  instance_.reset();
  isEmailBind = false;
}

// The screen of record from its creation, before its first frame.
void SignInControl::Awake() { instance_ = engine::Ref<SignInControl>(this); }

void SignInControl::Start() {
  const std::pair<engine::UiRef<engine::Button>*, void (SignInControl::*)()> wiring[] = {
      {&LoginBtn, &SignInControl::Login},         {&GuestBtn, &SignInControl::GuestSignIn},
      {&RegisterBtn, &SignInControl::SignUp},     {&ExitBtn, &SignInControl::ExitUI},
      {&SwitchBtn, &SignInControl::SignOutAsync}, {&EnterBtn, &SignInControl::EnterGame},
      {&BindEmailBtn, &SignInControl::BindEmail}, {&ForgetPasswordBtn, &SignInControl::ForgetPassword},
  };
  for (const auto& [button, handler] : wiring)
    if (engine::Button* b = button->get(this)) b->onClick.AddListener([this, h = handler] { (this->*h)(); });
}

void SignInControl::OnEnable() {
  // The requests of a screen that was hidden ended with it, unanswered.
  answeredRequest_ = lastRequest_;
  if (engine::Text* label = LabelOf(Worning.get(this))) label->set_text(std::string());
  Show(Worning.get(this), false);
}

void SignInControl::Update() {
  const bool signedIn = AccountPrefs::IsSignInSuccess() == 1;
  if (shownLayout_ != (signedIn ? 1 : 0)) ApplyLayout(signedIn);
  Show(BindHint.get(this), signedIn && !isEmailBind);
  Show(BindEmailBtn.get(this), signedIn && !isEmailBind);
}

// The layout of the flag: applied when the flag changes (and when a reply
// stores another account), with the stored account in the fields. The
// stored password is never shown: its field holds a mask.
void SignInControl::ApplyLayout(bool signedIn) {
  shownLayout_ = signedIn ? 1 : 0;
  Show(AlreadyLoggedIn.get(this), signedIn);
  Show(LoginBtn.get(this), !signedIn);
  Show(RegisterBtn.get(this), !signedIn);
  Show(GuestBtn.get(this), !signedIn);
  Show(PasswordInput.get(this), true);
  Show(SwitchBtn.get(this), signedIn);
  Show(EnterBtn.get(this), signedIn);
  Show(ForgetPasswordBtn.get(this), !signedIn);
  engine::InputField* user = UserInput.get(this);
  engine::InputField* password = PasswordInput.get(this);
  if (signedIn) {
    accountName_ = AccountPrefs::User();
    SetField(password, kMask, false);
    SetField(user, accountName_, false);
  } else {
    if (user) user->readOnly = false;
    if (password) password->readOnly = false;
  }
}

void SignInControl::OnDestroy() { QNSDKConector::UIEventMaskEnd(); }

void SignInControl::Login() {
  accountName_ = UserInput.get(this) ? UserInput.get(this)->text() : std::string();
  accountPassword_ = PasswordInput.get(this) ? PasswordInput.get(this)->text() : std::string();
  SignInAsync(accountName_, accountPassword_);
}

void SignInControl::SignInAsync(const std::string& account, const std::string& password) {
  std::string why;
  auto request = AccountApi::SignedAccountRequest("/user/signin", account, password, &why);
  if (!request) {
    engine::Debug::LogWarning("[SignIn] " + why);
    return;
  }
  Send(Kind::SignIn, std::move(*request), account, password);
}

void SignInControl::SignOutAsync() {
  std::string why;
  auto request = AccountApi::SignOutRequest(&why);
  if (!request) {
    engine::Debug::LogWarning("[SignIn] " + why);
    return;
  }
  Send(Kind::SignOut, std::move(*request), {}, {});
}

// A request sent while an earlier one is out (sign in tapped twice, a
// sign-out after a sign-in) replaces it: the earlier reply, when it comes,
// would sign in or out once more over the newer answer.
void SignInControl::Send(Kind kind, AccountRequest request, const std::string& account, const std::string& password) {
  StartRoutine(RequestRoutine(kind, std::move(request), account, password, ++lastRequest_));
}

engine::Routine SignInControl::RequestRoutine(Kind kind, AccountRequest request, std::string account,
                                              std::string password, std::uint64_t number) {
  PageReply reply;
  co_await FetchPage(request.url, reply, request.formBody);
  if (number != lastRequest_) co_return;
  answeredRequest_ = number;
  const auto doc = AccountApi::ParseReply(reply.body);
  if (!doc) {
    if (!reply.ok) engine::Debug::LogWarning("[SignIn] " + reply.error);
    co_return;
  }
  const pugi::xml_node root = doc->document_element();
  const std::string_view name = root.name();
  bool emailChecked = false;
  if (name == "Error") {
    ShowWarning(AccountApi::RefusalText(root));
  } else if (!reply.ok) {
    // Only a reply that arrived as one counts, whatever its body says.
    ShowWarning("Error");
  } else if (kind == Kind::SignIn && name == "User" && root.attribute("Account") && AccountApi::NamesAnAccount(root)) {
    const std::string id(util::Trim(root.child("Id").text().get()));
    const std::string token(util::Trim(root.child("Token").text().get()));
    AccountPrefs::StoreAccount(account, password);
    shownLayout_ = -1;
    // The login result comes before the flags: the rating requests that wait
    // for a sign-in go out as soon as it gives the account's id and token.
    enterAfterLoginResult_ = false;
    if (QNSDKConector::loginResultEvent.ListenerCount() > 0) {
      HeldFlag raising(raisingLoginResult_);
      QNSDKConector::loginResultEvent.Invoke(id, token);
    }
    HideWarning();
    if (QNSDK* sdk = QNSDK::Instance()) sdk->IsSignInSuccess = 1;
    AccountPrefs::SetSignedIn(1);
    CheckEmailBinding(root.attribute("BindEmail").value(), static_cast<bool>(root.attribute("BindEmail")));
    emailChecked = true;
    if (enterAfterLoginResult_) {
      enterAfterLoginResult_ = false;
      EnterGame();
    }
  } else if (kind == Kind::SignOut && name == "User" && !root.attribute("Account") && !root.attribute("Id")) {
    HideWarning();
    if (QNSDK* sdk = QNSDK::Instance()) sdk->IsSignInSuccess = 0;
    AccountPrefs::SetSignedIn(0);
    accountName_.clear();
    accountPassword_.clear();
    SetField(UserInput.get(this), std::string(), true);
    SetField(PasswordInput.get(this), std::string(), true);
    shownLayout_ = -1;
    if (QNSDKConector::secondLoginEvent.ListenerCount() > 0) QNSDKConector::secondLoginEvent.Invoke();
    engine::Debug::Log("Sign Out Success!");
  } else {
    ShowWarning("Error");
  }
  if (!reply.ok) engine::Debug::LogWarning("[SignIn] " + reply.error);
  else if (!emailChecked) CheckEmailBinding({}, false);
}

void SignInControl::CheckEmailBinding(const std::string& bindEmail, bool present) {
  if (!present) {
    engine::Debug::Log("用户登出，不做绑定邮箱检测。");
    return;
  }
  isEmailBind = !(bindEmail.empty() || bindEmail == "False");
}

void SignInControl::ShowWarning(const std::string& text) {
  engine::Transform* panel = Worning.get(this);
  Show(panel, true);
  if (engine::Text* label = LabelOf(panel)) label->set_text(text);
}

void SignInControl::HideWarning() { Show(Worning.get(this), false); }

std::string SignInControl::WarningText() const {
  engine::Transform* panel = Worning.get(this);
  if (!panel || !panel->gameObject()->activeSelf()) return {};
  engine::Text* label = LabelOf(panel);
  return label ? label->text() : std::string();
}

void SignInControl::EnterGame() {
  // Asked for by a listener of the login result: the account is signed in
  // once the result has been raised, and the game is entered then.
  if (raisingLoginResult_) {
    enterAfterLoginResult_ = true;
    return;
  }
  // Entered before the answer (a remembered account's sign-out and sign-in
  // go out as the screen opens, offering entry at once), the game would go
  // on with the requests dropped and no login result would ever come.
  if (AnswerAwaited()) {
    engine::Debug::LogWarning("[SignIn] the account server's answer is awaited: the game is not entered yet");
    return;
  }
  // A remembered account is shown as signed in from its flag alone, before
  // its sign-out and sign-in again: when the server does not take the
  // sign-out, nothing signs it in this run, and the game would go on with no
  // login result. Switching the account asks for the sign-out again.
  if (!QNSDK::AccountSignedIn()) {
    engine::Debug::LogWarning("[SignIn] no account is signed in yet: the game is not entered");
    ShowWarning("Error");
    return;
  }
  if (QNSDKConector::enterGameEvent.ListenerCount() > 0) QNSDKConector::enterGameEvent.Invoke();
  engine::Object::Destroy(gameObject());
}

void SignInControl::ExitUI() {
  if (QNSDK* sdk = QNSDK::Instance(); sdk && sdk->IsSignInSuccess == 1) EnterGame();
}

namespace {
// A screen opened over the sign-in screen closes itself with its control. One
// whose template came without it (a damaged template) has nothing to press
// or close it, and its backdrop would stand over the sign-in screen for
// good: it goes at once.
template <class Control>
void OpenOver(engine::Transform* parent, const std::string& templatePath) {
  engine::Transform* t = QNSDKConector::CreatePrefab(templatePath, parent);
  if (!t || t->gameObject()->GetComponent<Control>()) return;
  engine::Debug::LogError("[SignIn] the screen " + templatePath + " carries no control; it is closed");
  engine::Object::Destroy(t->gameObject());
}
}  // namespace

void SignInControl::SignUp() {
  HideWarning();
  OpenOver<sdk::Register>(transform(), Register);
}

void SignInControl::GuestSignIn() {
  HideWarning();
  OpenOver<GuestControl>(transform(), Guest);
}

void SignInControl::BindEmail() { OpenOver<sdk::BindEmail>(transform(), BindEmailObj); }

void SignInControl::ForgetPassword() {
  const std::string url = AccountApi::RetrievePageUrl();
  engine::Application::OpenURL(url, "the password-retrieval page");
}

void SignInControl::Clause() { engine::Application::OpenURL(AccountApi::TermsPageUrl()); }

}  // namespace sdk
