#pragma once
// The fixed captions of the publisher's account screens and pay-method
// screen in English or Chinese. The layout hands the component 26 groups of
// text labels (paths below its object); at its start it applies the
// language the layout gives it, and english() and chinese() write every
// group's text of that language into all of the group's labels. Nothing is
// saved; nothing else is touched.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/component.h"

namespace sdk {

enum class Lauange : std::int32_t { Chinese = 0, English = 1 };

class LauangeChange : public engine::Behaviour {
 public:
  // The language applied at start (any value other than English: Chinese).
  std::int32_t _lauange = static_cast<std::int32_t>(Lauange::English);
  // The language any instance applied last.
  static inline Lauange lauange = Lauange::English;

  // One group: the paths of its labels below this object.
  using Group = std::vector<std::string>;
  Group pay, signIn, signOut, signUp, userName, password, enter, guide1, hint, guest, backSign, guestSign, guestName,
      guestPassword, guestGuide, store, other, payGuidePrice, payGuide, forgetPassword, enterYourEmail,
      identifyingCode, getCode, bindAndSignIn, enterText, teamOfService;

  void Start() override;
  void english();
  void chinese();

  // A group's text in a language; "" for a name that is no group.
  static std::string TextOf(const std::string& group, Lauange language);
  // The groups' names in the order they are applied.
  static const std::vector<std::string>& GroupNames();

  static void RegisterComponent();

 private:
  void Apply(Lauange language);
  Group* GroupByName(const std::string& name);
};

}  // namespace sdk
