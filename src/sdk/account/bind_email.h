#pragma once
// The e-mail binding screen, opened over the signed-in sign-in screen: the
// player asks for a verification code for an address, types it and binds.
// Both requests carry the SDK's init signature and token; their replies are
// the short status texts {"stu":1} (bound), {"stu":3} (refused) and others.
// Only the binding request's {"stu":1} enters the game (through the sign-in
// screen), also when other replies come after it before the game is
// entered; until then no later refusal is shown. {"stu":3} shows the error
// notice, with what the refusal means in the screens' language, until
// another reply replaces it. A reply that did
// not arrive as one (an error status, a failed transfer) leaves no reply
// text. The screen stores nothing. Main thread.
#include <string>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectables.h"

namespace sdk {

class BindEmail : public engine::Behaviour {
 public:
  // ---- set in the template ----
  engine::UiRef<engine::InputField> UserEmail;
  engine::UiRef<engine::InputField> CodeInput;
  engine::UiRef<engine::Button> GetCodeBtn;
  engine::UiRef<engine::Button> BindEmailBtn;
  engine::UiRef<engine::Button> BackBtn;
  engine::UiRef<engine::Button> ExitBtn;
  engine::UiRef<engine::Button> UserAgreementBtn;
  engine::UiRef<engine::Transform> TextError;

  static constexpr const char* kBound = "{\"stu\":1}";
  static constexpr const char* kRefused = "{\"stu\":3}";

  // What the error notice tells the player of a refusal, in the language
  // the account screens show.
  static const char* RefusalMessage();

  // The binding screen created last.
  static BindEmail* Instance() { return instance_.get(); }
  // The body of the reply that completed last.
  const std::string& ReplyText() const { return replyText_; }

  void Start() override;
  void Update() override;

  void CloseScreen();
  void OpenClause();
  void GetCode();
  void BindEmailSave();

  static void RegisterComponent();

 private:
  enum class Kind { None, Code, Bind };
  engine::Routine SendBindRequest(std::string url, Kind kind);
  std::string RequestUrl(const std::string& middle) const;

  std::string replyText_;
  // A binding request was confirmed: the game is to be entered.
  bool bound_ = false;
  static inline engine::Ref<BindEmail> instance_;
};

}  // namespace sdk
