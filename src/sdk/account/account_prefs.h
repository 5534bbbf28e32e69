#pragma once
// The account that the publisher's account screens and the SDK connector
// share on the device: the account name under the preference "User", the
// sign-in flag under "IsSignInSuccess", and the password in the protected
// credential store (AES-256-GCM under the install's key) as "Password",
// never in the plain preferences. A password found there in the clear,
// left by an earlier installation, is still read, and moved into the store.
// Nothing here logs a password. Main thread.
#include <optional>
#include <string>

namespace sdk {

class AccountPrefs {
 public:
  static constexpr const char* kUser = "User";
  static constexpr const char* kPassword = "Password";
  static constexpr const char* kSignedIn = "IsSignInSuccess";

  static std::string User();
  // The stored password, or the empty text.
  static std::string Password();
  static int IsSignInSuccess();
  static void SetSignedIn(int value);
  // Keeps the account and its password (the password protected).
  static void StoreAccount(const std::string& user, const std::string& password);
  // Forgets the account and its password.
  static void ForgetAccount();
};

}  // namespace sdk
