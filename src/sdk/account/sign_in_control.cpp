#include "sdk/account/sign_in_control.h"

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "sdk/account/account_api.h"
#include "sdk/account/account_prefs.h"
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
  static const bool once = [] {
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
    return true;
  }();
  (void)once;
}

void SignInControl::ResetForTests() {
  instance_.reset();
  isEmailBind = false;
}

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
  StartRoutine(RequestRoutine(std::move(*request), Credentials{account, password}));
}

void SignInControl::SignOutAsync() {
  std::string why;
  auto request = AccountApi::SignOutRequest(&why);
  if (!request) {
    engine::Debug::LogWarning("[SignIn] " + why);
    return;
  }
  StartRoutine(RequestRoutine(std::move(*request), std::nullopt));
}

engine::Routine SignInControl::RequestRoutine(AccountRequest request, std::optional<Credentials> sent) {
  PageReply reply;
  co_await FetchPage(request.url, reply, request.formBody);
  const auto doc = AccountApi::ParseReply(reply.body);
  if (!doc) {
    if (!reply.ok) engine::Debug::LogWarning("[SignIn] " + reply.error);
    co_return;
  }
  // The outcome follows the reply's shape alone, whichever request it
  // answers and whatever its status.
  const pugi::xml_node root = doc->document_element();
  const std::string outcome = ParseReply(root, sent);
  if (outcome == "1") {
    HideWarning();
    if (QNSDK* sdk = QNSDK::Instance()) sdk->IsSignInSuccess = 1;
    AccountPrefs::SetSignedIn(1);
  } else if (outcome == "2") {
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
    // The panel stays as the reply left it: shown for a refusal.
    if (engine::Text* label = LabelOf(Worning.get(this))) label->set_text(outcome);
  }
  if (!reply.ok) engine::Debug::LogWarning("[SignIn] " + reply.error);
  else CheckEmailBinding(root);
}

// "1" for a sign-in reply, "2" for a sign-out reply, else the text for the
// warning label. A sign-in reply stores the account that the request sent
// (only now that the server took it) and raises the login result.
std::string SignInControl::ParseReply(const pugi::xml_node& root, const std::optional<Credentials>& sent) {
  const std::string_view name = root.name();
  if (name == "Error") {
    Show(Worning.get(this), true);
    return root.attribute("Message").value();
  }
  if (name != "User") return "Error";
  if (root.attribute("Account")) {
    // A sign-in reply without the account's id or token gives the game
    // nothing to go on: it is not taken as one.
    if (!root.child("Id") || !root.child("Token")) return "Error";
    const std::string id(util::Trim(root.child("Id").text().get()));
    const std::string token(util::Trim(root.child("Token").text().get()));
    if (sent) AccountPrefs::StoreAccount(sent->account, sent->password);
    if (engine::InputField* f = UserInput.get(this)) f->SetTextWithoutNotify(AccountPrefs::User());
    shownLayout_ = -1;
    if (QNSDKConector::loginResultEvent.ListenerCount() > 0) QNSDKConector::loginResultEvent.Invoke(id, token);
    return "1";
  }
  if (root.attribute("Id")) return "Error";
  SetField(UserInput.get(this), std::string(), true);
  SetField(PasswordInput.get(this), std::string(), true);
  return "2";
}

void SignInControl::CheckEmailBinding(const pugi::xml_node& root) {
  const pugi::xml_attribute bindEmail =
      std::string_view(root.name()) == "User" ? root.attribute("BindEmail") : pugi::xml_attribute();
  if (!bindEmail) {
    engine::Debug::Log("用户登出，不做绑定邮箱检测。");
    return;
  }
  const std::string_view text = bindEmail.value();
  isEmailBind = !(text.empty() || text == "False");
}

void SignInControl::HideWarning() { Show(Worning.get(this), false); }

std::string SignInControl::WarningText() const {
  engine::Transform* panel = Worning.get(this);
  if (!panel || !panel->gameObject()->activeSelf()) return {};
  engine::Text* label = LabelOf(panel);
  return label ? label->text() : std::string();
}

void SignInControl::EnterGame() {
  if (QNSDKConector::enterGameEvent.ListenerCount() > 0) QNSDKConector::enterGameEvent.Invoke();
  engine::Object::Destroy(gameObject());
}

void SignInControl::ExitUI() {
  if (QNSDK* sdk = QNSDK::Instance(); sdk && sdk->IsSignInSuccess == 1) EnterGame();
}

void SignInControl::SignUp() {
  HideWarning();
  QNSDKConector::CreatePrefab(Register, transform());
}

void SignInControl::GuestSignIn() {
  HideWarning();
  QNSDKConector::CreatePrefab(Guest, transform());
}

void SignInControl::BindEmail() { QNSDKConector::CreatePrefab(BindEmailObj, transform()); }

void SignInControl::ForgetPassword() {
  const std::string url = AccountApi::RetrievePageUrl();
  engine::Application::OpenURL(url, "the password-retrieval page");
}

void SignInControl::Clause() { engine::Application::OpenURL(AccountApi::TermsPageUrl()); }

}  // namespace sdk
