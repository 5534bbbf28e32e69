#pragma once
// The protected credential store: secrets (the remembered password) kept
// apart from the plain preferences, each value encrypted with AES-256-GCM
// under a key made once per install. The key ("credential.key") and the
// values ("credentials.json") live in the persistent data folder, both
// readable by the owner alone (mode 0600), and are written atomically off the
// frame by the engine's background writer (reads see what was handed over
// before the file holds it). The
// value's name is bound into its authentication, so a value moved under
// another name does not decrypt. Nothing here logs a value. Main thread.
#include <filesystem>
#include <optional>
#include <string>

namespace login {

class CredentialStore {
 public:
  static constexpr const char* kKeyFile = "credential.key";
  static constexpr const char* kStoreFile = "credentials.json";

  // The store of the persistent data folder.
  static CredentialStore Default();
  explicit CredentialStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The value, or none when it is absent or cannot be read (logged by name).
  std::optional<std::string> Get(const std::string& name) const;
  // Encrypts and stores the value, its file written off the frame; false
  // (logged) when it cannot be sealed. A write that fails is logged once and
  // the content kept for the run: reads see it and it is handed over again
  // at the end of each frame until it lands.
  bool Set(const std::string& name, const std::string& value) const;
  // The same, waiting until the value is on the disk: false (logged) when it
  // cannot be written either. For a caller that drops the value's only other
  // copy once this returns.
  bool SetDurably(const std::string& name, const std::string& value) const;
  void Delete(const std::string& name) const;

  std::filesystem::path KeyPath() const { return folder_ / kKeyFile; }
  std::filesystem::path StorePath() const { return folder_ / kStoreFile; }

 private:
  // The install's key; made (and written, durably: waiting for the disk)
  // when there is none.
  std::optional<std::string> Key(bool create, bool durable) const;
  bool Store(const std::string& name, const std::string& value, bool durable) const;

  std::filesystem::path folder_;
};

}  // namespace login
