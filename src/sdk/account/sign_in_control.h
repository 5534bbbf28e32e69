#pragma once
// The publisher account's sign-in screen, which the SDK connector opens.
// Signed out it offers signing in with an account and password, the
// sign-up and guest screens and the password-retrieval page; signed in
// (the preference "IsSignInSuccess" is 1) it shows the stored account,
// read-only and with its password masked, and offers entering the game,
// switching the account (a sign-out) and, while no e-mail address is bound,
// the e-mail binding screen. A sign-in stores the account and password
// (the password in the protected store) only once the server accepted it;
// a refusal or a failed request changes nothing stored. The connector hears
// of the outcome through its events. A request sent while an earlier one
// is out replaces it: only the reply to the latest is handled, and the game
// is not entered while that reply is awaited; entering asked for by a
// listener of the login result happens once the sign-in has set its flags.
// Nothing of a request or a reply is logged. Main thread.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectables.h"

namespace sdk {

struct AccountRequest;

class SignInControl : public engine::Behaviour {
 public:
  // ---- set in the template ----
  engine::UiRef<engine::InputField> UserInput;
  engine::UiRef<engine::InputField> PasswordInput;
  engine::UiRef<engine::Button> LoginBtn;
  engine::UiRef<engine::Button> RegisterBtn;
  engine::UiRef<engine::Button> ExitBtn;
  engine::UiRef<engine::Button> SwitchBtn;
  engine::UiRef<engine::Button> EnterBtn;
  engine::UiRef<engine::Button> GuestBtn;
  engine::UiRef<engine::Button> BindEmailBtn;
  engine::UiRef<engine::Button> ForgetPasswordBtn;
  std::string Register = "UIPrefab/QNSDK/Register";   // the sign-up screen's template
  std::string Guest = "UIPrefab/QNSDK/Guest";         // the guest screen's template
  std::string BindEmailObj = "UIPrefab/QNSDK/BindEmail";  // the e-mail binding screen's template
  engine::UiRef<engine::Transform> AlreadyLoggedIn;
  engine::UiRef<engine::Transform> Worning;  // the warning panel; its first text shows refusals
  engine::UiRef<engine::Transform> BindHint;

  // What the password field shows for a stored password.
  static constexpr const char* kMask = "********";

  // The sign-in screen created last.
  static SignInControl* Instance() { return instance_.get(); }
  // Whether the signed-in account has an e-mail address bound.
  static inline bool isEmailBind = false;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  void SignInAsync(const std::string& account, const std::string& password);
  void SignOutAsync();
  void EnterGame();
  void ExitUI();
  void Login();
  void SignUp();
  void GuestSignIn();
  void BindEmail();
  void Clause();
  void ForgetPassword();

  // Whether the reply to the request sent last is still to come (entering
  // the game waits for it).
  bool AnswerAwaited() const { return answeredRequest_ != lastRequest_; }

  // The warning panel's text (empty while it is hidden).
  std::string WarningText() const;

  static void RegisterComponent();
  static void ResetForTests();

 private:
  enum class Kind { SignIn, SignOut };
  engine::Routine RequestRoutine(Kind kind, AccountRequest request, std::string account, std::string password,
                                 std::uint64_t number);
  void Send(Kind kind, AccountRequest request, const std::string& account, const std::string& password);
  void ShowWarning(const std::string& text);
  void HideWarning();
  void CheckEmailBinding(const std::string& bindEmail, bool present);
  void ApplyLayout(bool signedIn);

  std::string accountName_;
  std::string accountPassword_;
  int shownLayout_ = -1;  // the layout last applied (-1: none yet)
  // The number of the request sent last: only its reply is the screen's
  // answer, those of the requests it replaced are not handled.
  std::uint64_t lastRequest_ = 0;
  // The number of the request whose reply was handled last: the answer is
  // awaited while it is not the last one sent.
  std::uint64_t answeredRequest_ = 0;
  // Set while a sign-in's login result is raised: the game is entered from
  // it (a listener that goes on at once) only once the sign-in has set its
  // flags, right after.
  bool raisingLoginResult_ = false;
  bool enterAfterLoginResult_ = false;
  static inline engine::Ref<SignInControl> instance_;
};

}  // namespace sdk
