/*
 * Gets a guest account from the server and signs the player in with it. Start requests the
 * account; GetNewAccount shows it and signs it up at once; the accepted sign-up sets guestReady_,
 * which lets the continue button send the sign-in. RequestRoutine handles the replies to sign-up,
 * sign-in and sign-out, and a successful sign-in stores the account, tells the listeners and
 * closes the screen. The steps share accountName_ and accountPassword_, which must stay unchanged
 * from the account's arrival until the sign-in is stored.
 */
#include "sdk/account/guest_control.h"

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "sdk/account/account_api.h"
#include "sdk/account/account_prefs.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/page_request.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "util/strings.h"

namespace sdk {

namespace {

// Tests that the children exist, not that they hold text; this is enough for a sign-up, while a
// sign-in must also pass NamesAnAccount.
bool IsUserWithIdAndToken(const pugi::xml_node& root) {
  return std::string_view(root.name()) == "User" && root.child("Id") && root.child("Token");
}

}  // namespace

void GuestControl::RegisterComponent() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<GuestControl, engine::ConvertingFields>(
        "GuestControl", [](auto& f, auto& c) {
          f("ExitBtn", engine::RefPath(c.ExitBtn));
          f("BackBtn", engine::RefPath(c.BackBtn));
          f("GuestContinueBtn", engine::RefPath(c.GuestContinueBtn));
          f("BackToLogin", engine::RefPath(c.BackToLogin));
          f("UserInput", engine::RefPath(c.UserInput));
          f("PasswordInput", engine::RefPath(c.PasswordInput));
          f("Worning", engine::RefPath(c.Worning));
        });
  });
}

void GuestControl::Start() {
  // Hidden before the first request starts, so that a warning from its reply is not switched off
  // again.
  if (engine::Transform* w = Worning.get(this)) w->gameObject()->SetActive(false);
  const std::pair<engine::UiRef<engine::Button>*, void (GuestControl::*)()> wiring[] = {
      {&ExitBtn, &GuestControl::ExitUI},
      {&BackBtn, &GuestControl::BackSignIn},
      {&BackToLogin, &GuestControl::BackSignIn},
      {&GuestContinueBtn, &GuestControl::GuestContinue},
  };
  for (const auto& [button, handler] : wiring)
    if (engine::Button* b = button->get(this)) b->onClick.AddListener([this, h = handler] { (this->*h)(); });
  // The fields only display the account that the server issues, so the player cannot type in them.
  for (auto* field : {UserInput.get(this), PasswordInput.get(this)})
    if (field) field->set_interactable(false);
  StartRoutine(GetNewAccount());
}

engine::Routine GuestControl::GetNewAccount() {
  PageReply reply;
  co_await FetchPage(AccountApi::NewAccountUrl(), reply);
  engine::Debug::Log("122112");
  if (!reply.ok) engine::Debug::LogWarning("[Guest] " + reply.error);
  const auto doc = AccountApi::ParseReply(reply.body);
  // No readable XML means neither an account nor a refusal to show, so the fields stay as they
  // are.
  if (!doc) co_return;
  const pugi::xml_node root = doc->document_element();
  // A refusal says why whatever its status (as on the other account
  // screens); an account counts only in a reply that arrived as one.
  if (reply.ok && std::string_view(root.name()) == "User" && root.child("Account") && root.child("Password")) {
    // Kept without the display prefix, since sign-up and sign-in must send the name exactly as
    // issued.
    accountName_ = root.child("Account").text().get();
    accountPassword_ = root.child("Password").text().get();
    if (engine::InputField* f = UserInput.get(this)) f->set_text(kAccountPrefix + accountName_);
    // Shows the fixed mask instead of the password; the real one stays in accountPassword_ for the
    // requests.
    if (engine::InputField* f = PasswordInput.get(this)) f->set_text(std::string(kPasswordPrefix) + SignInControl::kMask);
    // The server's texts stay on their entries' lines.
    engine::Debug::Log(util::OneLineText(accountName_));
    // The sign-up follows without a tap. Until it is accepted, GuestContinue does nothing.
    SignUpAsync(accountName_, accountPassword_);
  } else if (std::string_view(root.name()) == "Error") {
    ShowWarning(AccountApi::RefusalText(root));
    // Drops the account together with its display, so that no request can go out with values the
    // screen no longer shows.
    accountName_.clear();
    accountPassword_.clear();
    if (engine::InputField* f = UserInput.get(this)) f->set_text(std::string());
    if (engine::InputField* f = PasswordInput.get(this)) f->set_text(std::string());
  }
}

void GuestControl::SignUpAsync(const std::string& account, const std::string& password) {
  engine::Debug::Log(util::OneLineText(account));
  std::string why;
  auto request = AccountApi::SignedAccountRequest("/user/normalsignup", account, password, &why);
  // Signing is refused when an SDK value is missing, for instance; the reason goes to the log and
  // not to the warning panel.
  if (!request) {
    engine::Debug::LogWarning("[Guest] " + why);
    return;
  }
  StartRoutine(RequestRoutine(Kind::SignUp, std::move(*request)));
}

void GuestControl::SignInAsync(const std::string& account, const std::string& password) {
  std::string why;
  auto request = AccountApi::SignedAccountRequest("/user/signin", account, password, &why);
  if (request) {
    engine::Debug::Log("1");
    StartRoutine(RequestRoutine(Kind::SignIn, std::move(*request)));
  } else {
    engine::Debug::LogWarning("[Guest] " + why);
  }
  engine::Debug::Log("2");
}

void GuestControl::SignOutAsync() {
  std::string why;
  auto request = AccountApi::SignOutRequest(&why);
  if (!request) {
    engine::Debug::LogWarning("[Guest] " + why);
    return;
  }
  StartRoutine(RequestRoutine(Kind::SignOut, std::move(*request)));
}

// The request is taken by value so that its URL and form body live in the coroutine while the
// transfer is under way.
engine::Routine GuestControl::RequestRoutine(Kind kind, AccountRequest request) {
  PageReply reply;
  co_await FetchPage(request.url, reply, request.formBody);
  // Parsed before the status is looked at, because an error status can still carry an Error
  // element with a message for the player. `doc` has to outlive `root`, which points into it.
  const auto doc = AccountApi::ParseReply(reply.body);
  if (!reply.ok) engine::Debug::LogWarning("[Guest] " + reply.error);
  if (!doc) co_return;
  const pugi::xml_node root = doc->document_element();
  if (std::string_view(root.name()) == "Error") {
    ShowWarning(AccountApi::RefusalText(root));
    co_return;
  }
  // From here on the reply changes the account's state, so one that failed in transfer stops here
  // even if its XML looks right.
  if (!reply.ok) co_return;
  // A sign-out is confirmed by a User element with neither an Account nor an Id attribute; one
  // that still has either leaves the sign-in flag as it was.
  if (kind == Kind::SignOut) {
    if (std::string_view(root.name()) == "User" && !root.attribute("Account") && !root.attribute("Id"))
      AccountPrefs::SetSignedIn(0);
    co_return;
  }
  // Sign-up and sign-in replies carry Account as an attribute of the root but Id and Token as
  // child elements, unlike the new account's reply, where Account is a child.
  if (!IsUserWithIdAndToken(root) || !root.attribute("Account")) co_return;
  replyUserId_ = root.child("Id").text().get();
  replyToken_ = root.child("Token").text().get();
  engine::Debug::Log("Id:" + util::OneLineText(replyUserId_));
  if (kind == Kind::SignUp) {
    // Opens the way for GuestContinue. A sign-up goes no further: it stores nothing and leaves the
    // screen open.
    guestReady_ = 1;
    co_return;
  }
  // A sign-in that names no account signs nobody in; continue tries again.
  if (!AccountApi::NamesAnAccount(root)) co_return;
  // The server accepted the guest's sign-in: now the account is the one
  // stored for the automatic sign-in. The screen closes with the first such
  // reply, and the requests still out (continue tapped twice) end with it,
  // theirs unhandled, also those that are in already for this frame: the
  // screen goes only at the frame's end.
  StopAllRoutines();
  // Stores the name and password the guest was issued, not texts from this reply. The preferences
  // and the SDK's flag are set before the event below, so its listeners already find the player
  // signed in.
  AccountPrefs::StoreAccount(accountName_, accountPassword_);
  AccountPrefs::SetSignedIn(1);
  if (QNSDK* sdk = QNSDK::Instance()) sdk->IsSignInSuccess = 1;
  SignInControl::isEmailBind = false;
  if (QNSDKConector::loginResultEvent.ListenerCount() > 0)
    QNSDKConector::loginResultEvent.Invoke(replyUserId_, replyToken_);
  engine::Object::Destroy(gameObject());
}

void GuestControl::GuestContinue() {
  if (guestReady_ != 1) return;
  SignInAsync(accountName_, accountPassword_);
}

void GuestControl::ExitUI() {
  // Once the SDK counts the player as signed in, this button does nothing. BackSignIn closes the
  // screen without that test.
  if (QNSDK* sdk = QNSDK::Instance(); sdk && sdk->IsSignInSuccess != 0) return;
  accountName_.clear();
  accountPassword_.clear();
  if (engine::InputField* f = UserInput.get(this)) f->set_text(std::string());
  if (engine::InputField* f = PasswordInput.get(this)) f->set_text(std::string());
  engine::Object::Destroy(gameObject());
}

void GuestControl::BackSignIn() { engine::Object::Destroy(gameObject()); }

void GuestControl::ShowWarning(const std::string& text) {
  engine::Transform* panel = Worning.get(this);
  if (!panel) return;
  panel->gameObject()->SetActive(true);
  // The search is told to include inactive objects, so the label is found even if it is itself
  // switched off.
  if (auto* label = panel->gameObject()->GetComponentInChildren<engine::Text>(true)) label->set_text(text);
}

std::string GuestControl::WarningText() const {
  // A hidden panel reads as empty, even if its label still holds the text of an earlier warning.
  engine::Transform* panel = Worning.get(this);
  if (!panel || !panel->gameObject()->activeSelf()) return {};
  auto* label = panel->gameObject()->GetComponentInChildren<engine::Text>(true);
  return label ? label->text() : std::string();
}

}  // namespace sdk
