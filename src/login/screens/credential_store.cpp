#include "login/screens/credential_store.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "assets/background_write.h"
#include "assets/file_util.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "util/files.h"
#include "util/json_nesting.h"

namespace login {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr const char* kTag = "[Credentials] ";

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> FromBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(3 * text.size() / 4, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as data. Base64 pads with at most
  // two: more (a value of padding alone) is no value.
  std::size_t padding = 0;
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  if (padding > 2 || padding > static_cast<std::size_t>(n)) return std::nullopt;
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

// nonce | ciphertext | tag
std::optional<std::string> Seal(const std::string& key, const std::string& name, const std::string& plain) {
  std::string nonce(kNonceBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<int>(nonce.size())) != 1)
    return std::nullopt;
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.data());
  int len = 0;
  std::string cipher(plain.size(), '\0');
  std::string tag(kTagBytes, '\0');
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1)
    return std::nullopt;
  return nonce + cipher + tag;
}

std::optional<std::string> Open(const std::string& key, const std::string& name, const std::string& sealed) {
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const std::string cipher = sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
  std::string tag = sealed.substr(sealed.size() - kTagBytes);
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  int len = 0;
  std::string plain(cipher.size(), '\0');
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(sealed.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1)
    return std::nullopt;
  return plain;
}

// The contents of the store's files whose write failed (a full disk, a
// folder that cannot be written): what the store holds for this run, read
// in the files' place and handed to the writer again at the end of each
// frame until a write of the file lands. The writer keeps nothing of a
// failed write, so without them the value would be gone at once.
struct Unwritten {
  std::mutex mu;
  std::map<std::filesystem::path, std::string> bytes;
  std::map<std::filesystem::path, bool> said;  // the failure was logged since the last landed write
  std::uint64_t run = 0;                       // grows at each reset: a late outcome is of an old run
  bool hooked = false;
};

Unwritten& U() {
  static Unwritten u;
  return u;
}

std::optional<std::string> UnwrittenBytes(const std::filesystem::path& file) {
  Unwritten& u = U();
  std::lock_guard<std::mutex> lock(u.mu);
  auto it = u.bytes.find(file);
  if (it == u.bytes.end()) return std::nullopt;
  return it->second;
}

void RetryUnwritten();

// Hands the file to the background writer; a failed write is kept for the
// run and tried again. `durable`: waits for the disk and keeps nothing when
// it failed (the caller keeps its own copy).
bool WriteStoreFile(const std::filesystem::path& file, std::string bytes, bool durable) {
  if (durable) return assets::WriteFileAtomicThroughWriter(file, std::move(bytes), assets::FileAccess::OwnerOnly);
  Unwritten& u = U();
  std::uint64_t run = 0;
  bool hook = false;
  {
    std::lock_guard<std::mutex> lock(u.mu);
    run = u.run;
    hook = !u.hooked;
    u.hooked = true;
  }
  if (hook) engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [] { RetryUnwritten(); });
  engine::DurableWriter::Get().Write(
      file, bytes,
      [](const std::filesystem::path& f, const std::string& content, std::string& why) {
        return assets::TryWriteFileAtomic(f, content, why, assets::FileAccess::OwnerOnly);
      },
      [file, bytes, run](bool ok, const std::string& why) {
        Unwritten& w = U();
        std::lock_guard<std::mutex> lock(w.mu);
        if (w.run != run) return;
        // The writer ends the writes of a file in the order they came: the
        // last outcome is the newest content's.
        if (ok) {
          w.bytes.erase(file);
          w.said.erase(file);
          return;
        }
        w.bytes[file] = bytes;
        if (!w.said[file])
          engine::Debug::LogError(std::string(kTag) + "cannot write " + file.string() + " (" + why +
                                  "); kept for this run and tried again");
        w.said[file] = true;
      });
  return true;
}

void RetryUnwritten() {
  std::map<std::filesystem::path, std::string> again;
  {
    Unwritten& u = U();
    std::lock_guard<std::mutex> lock(u.mu);
    if (u.bytes.empty()) return;
    again = u.bytes;
  }
  for (auto& [file, bytes] : again)
    if (!engine::DurableWriter::Get().Latest(file)) WriteStoreFile(file, std::move(bytes), false);
}

[[maybe_unused]] const engine::ResetRegistration kReset{"login::CredentialStore", engine::reset_rank::kEngine + 1, [] {
                                                          Unwritten& u = U();
                                                          std::lock_guard<std::mutex> lock(u.mu);
                                                          u.bytes.clear();
                                                          u.said.clear();
                                                          ++u.run;
                                                        }};

// How deep the store's text may nest; this client's nests two levels.
constexpr int kMaxStoreDepth = 64;
// The most of a store file that is read: this client's holds a remembered
// password or two, some hundred bytes; a larger file was never written here.
constexpr std::uint64_t kMaxStoreBytes = std::uint64_t{1} << 20;

// The stored values (name -> base64 of the sealed bytes); empty when the
// file is missing or unreadable.
nlohmann::json ReadValues(const std::filesystem::path& file) {
  std::error_code ec;
  auto text = engine::DurableWriter::Get().Latest(file);
  if (!text) text = UnwrittenBytes(file);
  if (!text && !std::filesystem::exists(file, ec)) return nlohmann::json::object();
  std::string why;
  bool tooLarge = false;
  if (!text) text = util::ReadFileWithin(file, kMaxStoreBytes, why, &tooLarge);
  if (tooLarge) {
    engine::Debug::LogError(std::string(kTag) + "unreadable store " + file.string() + " (" + why + "), starting empty");
    return nlohmann::json::object();
  }
  // Copying the values, or writing them out again, goes one call deeper per
  // level they nest: a store nested past the limit is unreadable.
  bool tooDeep = false;
  nlohmann::json j = text ? util::ParseNestedWithin(*text, kMaxStoreDepth, tooDeep) : nlohmann::json();
  if (!tooDeep && j.is_object() && j.contains("values") && j["values"].is_object()) return j["values"];
  engine::Debug::LogError(std::string(kTag) + "unreadable store " + file.string() + ", starting empty");
  return nlohmann::json::object();
}

// Handed to the background writer: the next read takes the values from it
// until the file holds them.
bool WriteValues(const std::filesystem::path& file, const nlohmann::json& values, bool durable) {
  const nlohmann::json j = {{"format", 1}, {"values", values}};
  return WriteStoreFile(file, j.dump(), durable);
}

// Narrows a file that others can read or write back to its owner.
void KeepPrivate(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
  engine::Debug::LogWarning(std::string(kTag) + "narrowing the mode of " + file.string() + " to 0600");
  ::chmod(file.c_str(), 0600);
}

}  // namespace

CredentialStore CredentialStore::Default() {
  return CredentialStore(std::filesystem::path(engine::Application::persistentDataPath()));
}

std::optional<std::string> CredentialStore::Key(bool create, bool durable) const {
  const auto path = KeyPath();
  std::error_code ec;
  if (auto pending = engine::DurableWriter::Get().Latest(path)) return pending;
  if (auto unwritten = UnwrittenBytes(path)) return unwritten;
  if (std::filesystem::exists(path, ec)) {
    KeepPrivate(path);
    // A key is kKeyBytes long: a larger file is damaged, and not read past that.
    std::string why;
    bool tooLarge = false;
    auto key = util::ReadFileWithin(path, kKeyBytes, why, &tooLarge);
    if (!key && !tooLarge) {
      // Not read is not damaged (no descriptor left, an I/O error): the
      // values sealed with it stay for a later read.
      engine::Debug::LogError(std::string(kTag) + "cannot read the key file " + path.string());
      return std::nullopt;
    }
    if (key && key->size() == kKeyBytes) return key;
    engine::Debug::LogError(std::string(kTag) + "the key file " + path.string() + " is damaged" +
                            (tooLarge ? ": " + why : std::string()));
    if (!create) return std::nullopt;
    // Values sealed under the lost key can never be read again.
    std::filesystem::remove(StorePath(), ec);
  } else if (!create) {
    return std::nullopt;
  }
  std::string key(kKeyBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) return std::nullopt;
  // Handed over before the values sealed with it, so it reaches the disk first.
  if (!WriteStoreFile(path, key, durable)) return std::nullopt;
  return key;
}

std::optional<std::string> CredentialStore::Get(const std::string& name) const {
  const nlohmann::json values = ReadValues(StorePath());
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  const auto key = Key(false, false);
  const auto sealed = it->is_string() ? FromBase64(it->get<std::string>()) : std::nullopt;
  auto plain = key && sealed ? Open(*key, name, *sealed) : std::nullopt;
  if (!plain) engine::Debug::LogError(std::string(kTag) + "cannot read the stored value \"" + name + "\"");
  return plain;
}

bool CredentialStore::Set(const std::string& name, const std::string& value) const {
  return Store(name, value, false);
}

bool CredentialStore::SetDurably(const std::string& name, const std::string& value) const {
  return Store(name, value, true);
}

bool CredentialStore::Store(const std::string& name, const std::string& value, bool durable) const {
  const auto key = Key(true, durable);
  const auto sealed = key ? Seal(*key, name, value) : std::nullopt;
  if (!sealed) {
    engine::Debug::LogError(std::string(kTag) + "cannot store the value \"" + name + "\"");
    return false;
  }
  nlohmann::json values = ReadValues(StorePath());
  values[name] = Base64(*sealed);
  return WriteValues(StorePath(), values, durable);
}

void CredentialStore::Delete(const std::string& name) const {
  nlohmann::json values = ReadValues(StorePath());
  if (values.erase(name) == 0) return;
  WriteValues(StorePath(), values, false);
}

}  // namespace login
