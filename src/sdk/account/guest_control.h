#pragma once
// The guest account screen, opened over the sign-in screen: it asks the
// account API for a new guest account, shows its name (the password only
// as a mask) in two read-only fields and signs it up at once; the continue
// button then signs it in, and once the server accepts the sign-in the
// account and its password are stored (the password protected), the
// connector hears of it and the screen closes. Opening or leaving the
// screen never touches the account stored for the automatic sign-in. Each
// reply is read as the answer of the request it belongs to. Main thread.
#include <cstdint>
#include <string>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectables.h"

namespace sdk {

struct AccountRequest;

class GuestControl : public engine::Behaviour {
 public:
  // ---- set in the template ----
  engine::UiRef<engine::Button> ExitBtn;
  engine::UiRef<engine::Button> BackBtn;
  engine::UiRef<engine::Button> GuestContinueBtn;
  engine::UiRef<engine::Button> BackToLogin;
  engine::UiRef<engine::InputField> UserInput;
  engine::UiRef<engine::InputField> PasswordInput;
  engine::UiRef<engine::Transform> Worning;

  static constexpr const char* kAccountPrefix = "Account  |     ";
  static constexpr const char* kPasswordPrefix = "Password  |  ";

  void Start() override;

  void GuestContinue();
  void ExitUI();
  void BackSignIn();
  void SignInAsync(const std::string& account, const std::string& password);
  void SignOutAsync();

  // 1 once the guest account is signed up (the continue button then acts).
  std::int32_t guestReady() const { return guestReady_; }
  const std::string& accountName() const { return accountName_; }
  std::string WarningText() const;

  static void RegisterComponent();

 private:
  enum class Kind { SignUp, SignIn, SignOut };
  engine::Routine GetNewAccount();
  void SignUpAsync(const std::string& account, const std::string& password);
  engine::Routine RequestRoutine(Kind kind, AccountRequest request);
  void ShowWarning(const std::string& text);

  std::string replyUserId_;
  std::string replyToken_;
  std::string accountName_;
  std::string accountPassword_;
  std::int32_t guestReady_ = 0;
};

}  // namespace sdk
