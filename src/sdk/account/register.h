#pragma once
// The publisher account's sign-up screen, opened over the sign-in screen:
// one signed sign-up request of the typed account and password; a refusal
// shows the server's message, an acceptance (a User reply naming the
// account) stores the account and password the request carried, whatever
// the fields hold by then, and hands them to the sign-in screen, which
// signs them in, and closes. A terms button opens the terms page, a back
// button closes the screen. Main thread.
#include <string>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectables.h"

namespace sdk {

struct AccountRequest;

class Register : public engine::Behaviour {
 public:
  // ---- set in the template ----
  engine::UiRef<engine::InputField> UserInput;
  engine::UiRef<engine::InputField> PasswordInput;
  engine::UiRef<engine::Button> BtnClause;
  engine::UiRef<engine::Button> BtnBack;
  engine::UiRef<engine::Button> SignUpBtn;
  engine::UiRef<engine::Transform> Worning;

  void OnEnable() override;
  void Start() override;
  void Update() override;

  void SignUp();
  void Back();
  void Clause();
  void SignUpAsync(const std::string& account, const std::string& password);
  std::string WarningText() const;

  static void RegisterComponent();

 private:
  engine::Routine RequestRoutine(AccountRequest request, std::string account, std::string password);
  void ParseReply(const std::string& body, bool arrived, const std::string& account, const std::string& password);

  std::string accountName_;
  std::string accountPassword_;
};

}  // namespace sdk
