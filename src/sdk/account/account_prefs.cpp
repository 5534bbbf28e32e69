/*
 * Reads and writes the shared account, with the password in the credential store and the rest in
 * PlayerPrefs. Password() moves a plain password over on its first successful read; StoreAccount
 * and ForgetAccount deal with both places so that no stale plain copy is left to be read.
 */
#include "sdk/account/account_prefs.h"

#include "engine/resources/prefs.h"
#include "login/screens/credential_store.h"

namespace sdk {

using engine::PlayerPrefs;

std::string AccountPrefs::User() { return PlayerPrefs::GetString(kUser, ""); }

std::string AccountPrefs::Password() {
  const login::CredentialStore store = login::CredentialStore::Default();
  // The store wins; the plain preference is looked at when the store has no entry.
  if (auto stored = store.Get(kPassword)) return *stored;
  if (!PlayerPrefs::HasKey(kPassword)) return std::string();
  std::string legacy = PlayerPrefs::GetString(kPassword, "");
  // On the disk before the plain copy is dropped.
  if (store.SetDurably(kPassword, legacy)) {
    PlayerPrefs::DeleteKey(kPassword);
    PlayerPrefs::Save();
  }
  return legacy;
}

int AccountPrefs::IsSignInSuccess() { return PlayerPrefs::GetInt(kSignedIn, 0); }

void AccountPrefs::SetSignedIn(int value) {
  PlayerPrefs::SetInt(kSignedIn, value);
  PlayerPrefs::Save();
}

void AccountPrefs::StoreAccount(const std::string& user, const std::string& password) {
  PlayerPrefs::SetString(kUser, user);
  login::CredentialStore::Default().Set(kPassword, password);
  PlayerPrefs::DeleteKey(kPassword);
  PlayerPrefs::Save();
}

void AccountPrefs::ForgetAccount() {
  PlayerPrefs::DeleteKey(kUser);
  // Were this copy left behind, the next Password() would return it and put it back into the
  // store.
  PlayerPrefs::DeleteKey(kPassword);
  login::CredentialStore::Default().Delete(kPassword);
  PlayerPrefs::Save();
}

}  // namespace sdk
