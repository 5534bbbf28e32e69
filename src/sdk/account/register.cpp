#include "sdk/account/register.h"

#include "engine/core/application.h"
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

namespace sdk {

namespace {

engine::Text* LabelOf(engine::Transform* panel) {
  return panel ? panel->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
}

}  // namespace

void Register::RegisterComponent() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<Register, engine::ConvertingFields>("Register", [](auto& f, auto& c) {
      f("UserInput", engine::RefPath(c.UserInput));
      f("PasswordInput", engine::RefPath(c.PasswordInput));
      f("BtnClause", engine::RefPath(c.BtnClause));
      f("BtnBack", engine::RefPath(c.BtnBack));
      f("SignUpBtn", engine::RefPath(c.SignUpBtn));
      f("Worning", engine::RefPath(c.Worning));
    });
  });
}

void Register::OnEnable() {
  engine::Transform* panel = Worning.get(this);
  if (engine::Text* label = LabelOf(panel)) label->set_text(std::string());
  if (panel) panel->gameObject()->SetActive(false);
}

void Register::Start() {
  if (engine::Button* b = BtnClause.get(this)) b->onClick.AddListener([this] { Clause(); });
  if (engine::Button* b = BtnBack.get(this)) b->onClick.AddListener([this] { Back(); });
  if (engine::Button* b = SignUpBtn.get(this)) b->onClick.AddListener([this] { SignUp(); });
}

void Register::Update() {
  // Copies into kept buffers (no allocation once they have room).
  if (engine::InputField* f = UserInput.get(this)) accountName_.assign(f->text());
  if (engine::InputField* f = PasswordInput.get(this)) accountPassword_.assign(f->text());
}

void Register::SignUp() { SignUpAsync(accountName_, accountPassword_); }

void Register::Back() { engine::Object::Destroy(gameObject()); }

void Register::Clause() { engine::Application::OpenURL(AccountApi::TermsPageUrl()); }

void Register::SignUpAsync(const std::string& account, const std::string& password) {
  std::string why;
  auto request = AccountApi::SignedAccountRequest("/user/normalsignup", account, password, &why);
  if (!request) {
    engine::Debug::LogWarning("[SignUp] " + why);
    return;
  }
  StartRoutine(RequestRoutine(std::move(*request), account, password));
}

engine::Routine Register::RequestRoutine(AccountRequest request, std::string account, std::string password) {
  PageReply reply;
  co_await FetchPage(request.url, reply, request.formBody);
  ParseReply(reply.body, reply.ok, account, password);
  if (!reply.ok) engine::Debug::LogWarning("[SignUp] " + reply.error);
}

void Register::ParseReply(const std::string& body, bool arrived, const std::string& account,
                          const std::string& password) {
  const auto doc = AccountApi::ParseReply(body);
  if (!doc) return;
  const pugi::xml_node root = doc->document_element();
  if (std::string_view(root.name()) == "Error") {
    engine::Transform* panel = Worning.get(this);
    if (panel) panel->gameObject()->SetActive(true);
    if (engine::Text* label = LabelOf(panel)) label->set_text(AccountApi::RefusalText(root));
    return;
  }
  // Only a reply that says the account was made counts as an acceptance.
  // The account made is the request's: the fields may have changed since.
  if (!arrived || std::string_view(root.name()) != "User" || !root.attribute("Account")) return;
  AccountPrefs::SetSignedIn(0);
  AccountPrefs::StoreAccount(account, password);
  if (SignInControl* signIn = SignInControl::Instance()) signIn->SignInAsync(account, password);
  engine::Object::Destroy(gameObject());
}

std::string Register::WarningText() const {
  engine::Transform* panel = Worning.get(this);
  if (!panel || !panel->gameObject()->activeSelf()) return {};
  engine::Text* label = LabelOf(panel);
  return label ? label->text() : std::string();
}

}  // namespace sdk
