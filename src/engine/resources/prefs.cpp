#include "engine/resources/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include <utf8.h>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/file_read.h"
#include "engine/resources/fd_io.h"
#include "engine/resources/json_fault.h"
#include "engine/resources/text_position.h"
#include "engine/core/resets.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;

// File layout: {"format": 1, "entries": {"key": {"type": "int"|"float"|"string", "value": ...}}}.
// The type travels with each entry so that a key keeps the type it was last set with.
constexpr int kFormat = 1;
// Numbers beyond the range of a double that one file may hold and still be
// read entry by entry (each costs a reading of the whole text).
constexpr int kMostStandIns = 64;
// After a write the disk refused, how long the end-of-frame save waits
// before it tries again: a full disk is not asked 60 times a second, and the
// whole file's text is not made anew every frame.
constexpr double kRetryAfterSeconds = 2.0;

struct State {
  std::mutex mu;
  std::map<std::string, Value, std::less<>> values;
  std::filesystem::path file;
  bool dirty = false;       // changed since the content last handed to the writer
  bool save_failed = false;  // to log a failing disk once, not every frame
  double last_hand_over = 0.0;  // monotonic seconds of the last content handed to the writer (or refused)
  std::uint64_t binding = 0;  // grows with each Open and Close: a late write's outcome is of an old binding
};

State& S() {
  static State s;
  return s;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, const char* suffix) {
  std::filesystem::path out = p;
  out += suffix;
  return out;
}

// Writes <file>.tmp, flushes it to the disk and renames it over the file, so
// that a reader (or the next start after a crash) sees the old or the new
// content in full, never a mix.
bool WriteAtomically(const std::filesystem::path& file, const std::string& data, std::string& error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const auto tmp = WithSuffix(file, ".tmp");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::string("cannot create ") + tmp.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAllFd(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int saved = errno;
  ::close(fd);
  if (!ok) {
    error = std::string("cannot write ") + tmp.string() + ": " + std::strerror(saved);
    std::filesystem::remove(tmp, ec);
    return false;
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    error = std::string("cannot replace ") + file.string() + ": " + std::strerror(errno);
    std::filesystem::remove(tmp, ec);
    return false;
  }
  SyncFolder(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
  return true;
}

// A float that JSON numbers cannot carry is written as one of these texts.
const char* NonFiniteName(float f) {
  if (std::isnan(f)) return "NaN";
  return f > 0 ? "Infinity" : "-Infinity";
}

bool IsText(std::string_view bytes) { return utf8::is_valid(bytes.begin(), bytes.end()); }

// The bytes as lower-case hexadecimal digits, two a byte.
std::string Hex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

std::string Serialise(const State& s) {
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [key, v] : s.values) {
    // A key the file cannot hold stays in memory for the run (named when it
    // was set); the others are written.
    if (!IsText(key)) continue;
    nlohmann::json e;
    if (const int* i = std::get_if<int>(&v)) {
      e["type"] = "int";
      e["value"] = *i;
    } else if (const float* f = std::get_if<float>(&v)) {
      e["type"] = "float";
      if (std::isfinite(*f)) {
        e["value"] = static_cast<double>(*f);
      } else {
        e["value"] = NonFiniteName(*f);  // a JSON number cannot hold it
      }
    } else {
      const std::string& str = std::get<std::string>(v);
      e["type"] = "string";
      if (IsText(str)) {
        e["value"] = str;
      } else {
        // JSON text cannot hold arbitrary bytes: keep them exactly, as hex.
        e["hex"] = Hex(str);
      }
    }
    entries[key] = std::move(e);
  }
  nlohmann::json doc = {{"format", kFormat}, {"entries", std::move(entries)}};
  return doc.dump(1);
}

bool DecodeHex(const std::string& hex, std::string& bytes) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool NonFiniteFromName(const std::string& name, float& out) {
  if (name == "NaN") {
    out = std::numeric_limits<float>::quiet_NaN();
  } else if (name == "Infinity") {
    out = std::numeric_limits<float>::infinity();
  } else if (name == "-Infinity") {
    out = -std::numeric_limits<float>::infinity();
  } else {
    return false;
  }
  return true;
}

// Reads one entry; false with a reason when it is not one the preferences wrote.
bool ParseEntry(const nlohmann::json& e, Value& out, std::string& why) {
  if (!e.is_object()) {
    why = "not an object";
    return false;
  }
  const auto type_it = e.find("type");
  if (type_it == e.end() || !type_it->is_string()) {
    why = "no type text";
    return false;
  }
  const std::string& type = type_it->get_ref<const std::string&>();
  if (type == "string") {
    if (const auto hex = e.find("hex"); hex != e.end()) {
      std::string bytes;
      if (!hex->is_string() || !DecodeHex(hex->get_ref<const std::string&>(), bytes)) {
        why = "bad hex";
        return false;
      }
      out = std::move(bytes);
      return true;
    }
  }
  const auto v = e.find("value");
  if (v == e.end()) {
    why = "no value";
    return false;
  }
  if (type == "int" && v->is_number_integer()) {
    const bool in_range = v->is_number_unsigned()
                              ? v->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                              : v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                    v->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!in_range) {
      why = "int out of range";
      return false;
    }
    out = static_cast<int>(v->get<std::int64_t>());
    return true;
  }
  if (type == "float" && v->is_number()) {
    const double d = v->get<double>();
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
      why = "float out of range";
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }
  if (type == "float" && v->is_string()) {
    float f = 0;
    if (NonFiniteFromName(v->get_ref<const std::string&>(), f)) {
      out = f;
      return true;
    }
  }
  if (type == "string" && v->is_string()) {
    out = v->get<std::string>();
    return true;
  }
  why = "bad type or value";
  return false;
}

// Parses the file's text; false (with a reason) when it is not a preferences
// file at all. An entry that cannot be read is left out and named in `skipped`,
// so that one damaged entry does not cost the others.
bool Parse(const std::string& text, std::map<std::string, Value, std::less<>>& out, std::string& error,
           std::vector<std::string>& skipped) {
  if (text.empty()) {
    error = "the file is empty";
    return false;
  }
  // The text with its numbers beyond range stood in for (see below).
  std::string readable = text;
  nlohmann::json doc;
  for (int stand_ins = 0;; ++stand_ins) {
    doc = nlohmann::json::parse(readable, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_discarded()) break;
    const std::optional<JsonFault> fault = FindJsonFault(readable);
    // No entry takes a number that no double holds, yet the library refuses
    // the whole text for it: it stands in as a number that reads and that
    // its entry still refuses (beyond a float, and no int), in as many bytes
    // (no such number is shorter), so that later places keep their columns.
    const std::string stand_in = fault && fault->beyondRange && readable[fault->offset] == '-' ? "-1e308" : "1e308";
    if (fault && fault->beyondRange && stand_ins < kMostStandIns && fault->length >= stand_in.size()) {
      readable.replace(fault->offset, fault->length, stand_in + std::string(fault->length - stand_in.size(), ' '));
      continue;
    }
    const TextPosition at = PositionOf(text, fault ? fault->offset : 0);
    const std::string line = std::to_string(at.line), column = std::to_string(at.column);
    if (!fault) {
      error = "not valid JSON";
    } else if (fault->beyondRange) {
      error = "too many numbers beyond range, the last at line " + line + ", column " + column;
    } else if (fault->atEnd) {
      error = "not valid JSON: it ends at line " + line + " before its value does";
    } else {
      error = "not valid JSON at line " + line + ", column " + column;
    }
    return false;
  }
  const auto entries = doc.is_object() ? doc.find("entries") : doc.end();
  if (!doc.is_object() || entries == doc.end() || !entries->is_object()) {
    error = "no entries object";
    return false;
  }
  for (const auto& [key, e] : entries->items()) {
    Value v;
    std::string why;
    if (ParseEntry(e, v, why)) {
      out[key] = std::move(v);
    } else {
      skipped.push_back("entry \"" + key + "\" (" + why + ")");
    }
  }
  return true;
}

// "<file>.corrupt", or the first "<file>.corrupt.N" not taken, so that a kept
// copy from an earlier start is never overwritten.
std::filesystem::path FreeAsideName(const std::filesystem::path& file) {
  std::error_code ec;
  auto aside = WithSuffix(file, ".corrupt");
  for (int n = 1; std::filesystem::exists(aside, ec) && n < 100000; ++n) {
    aside = WithSuffix(file, (".corrupt." + std::to_string(n)).c_str());
  }
  return aside;
}

template <class T>
T GetTyped(const std::string& key, T def) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.values.find(key);
  if (it == s.values.end()) return def;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return def;  // stored with another type
}

template <class T>
bool SameValue(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, float>) {
    if (std::isnan(a) && std::isnan(b)) return true;
  }
  return a == b;
}

template <class T>
void SetTyped(const std::string& key, T value) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.values.find(key);
  if (it != s.values.end()) {
    if (const T* v = std::get_if<T>(&it->second); v && SameValue(*v, value)) return;
    it->second = std::move(value);
  } else {
    if (!IsText(key))
      Debug::LogError("PlayerPrefs: the key of bytes " + Hex(key) +
                      " is no UTF-8 text; its value is kept for this run only, not written to the file");
    s.values.emplace(key, std::move(value));
  }
  s.dirty = true;
}

void SaveLocked(State& s) {
  if (!s.dirty || s.file.empty()) return;
  std::string error;
  std::string text;
  try {
    text = Serialise(s);
  } catch (const std::exception& e) {  // a key that is not UTF-8 text
    if (!s.save_failed) Debug::LogError(std::string("PlayerPrefs: saving failed, ") + e.what());
    s.save_failed = true;
    return;
  }
  if (text.size() > PlayerPrefs::kMaxFileBytes) {
    // The next start would refuse such a file: the last save stays instead.
    if (!s.save_failed)
      Debug::LogError("PlayerPrefs: saving failed, the preferences would write out to " + std::to_string(text.size()) +
                      " bytes of " + s.file.string() + ", more than " + std::to_string(PlayerPrefs::kMaxFileBytes) +
                      " bytes, the most a preferences file may hold; the file keeps its last save");
    s.save_failed = true;
    s.last_hand_over = Clock::Get().Monotonic();
    return;
  }
  s.dirty = false;
  s.last_hand_over = Clock::Get().Monotonic();
  // The frame hands over the text; the writer's thread writes it and says
  // how it went. The values in memory are what reads see meanwhile.
  const std::uint64_t binding = s.binding;
  DurableWriter::Get().Write(
      s.file, std::move(text),
      [](const std::filesystem::path& file, const std::string& bytes, std::string& why) {
        return WriteAtomically(file, bytes, why);
      },
      [binding](bool ok, const std::string& why) {
        State& st = S();
        std::lock_guard<std::mutex> lock(st.mu);
        if (st.binding != binding) return;
        if (ok) {
          st.save_failed = false;
          return;
        }
        // Dirty again so that a later save tries again; the log says it once.
        if (!st.save_failed) Debug::LogError("PlayerPrefs: saving failed, " + why);
        st.save_failed = true;
        st.dirty = true;
      });
}

// Changes reach the disk at the end of the frame that made them.
void EnsureAutosaveHook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Engine::Get().AddFrameHook(FramePhase::EndOfFrame, [] { PlayerPrefs::SaveIfDirty(); });
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int def) { return GetTyped<int>(key, def); }
float PlayerPrefs::GetFloat(const std::string& key, float def) { return GetTyped<float>(key, def); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
  return GetTyped<std::string>(key, def);
}
void PlayerPrefs::SetInt(const std::string& key, int value) { SetTyped<int>(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { SetTyped<float>(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  SetTyped<std::string>(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.values.erase(key) > 0) s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.values.empty()) s.dirty = true;
  s.values.clear();
}

void PlayerPrefs::Save() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  SaveLocked(s);
}

bool PlayerPrefs::IsDirty() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.dirty;
}

void PlayerPrefs::SaveIfDirty() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.save_failed && Clock::Get().Monotonic() - s.last_hand_over < kRetryAfterSeconds) return;
  SaveLocked(s);
}

bool PlayerPrefs::Open(const std::filesystem::path& file) {
  EnsureAutosaveHook();
  // What was handed over lands first: the file read below is the newest,
  // and no earlier write renames over it later. (Not under the lock: a
  // write's outcome takes it.)
  DurableWriter::Get().Wait(DurableWriter::Get().LastTicket());
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  ++s.binding;
  s.values.clear();
  s.dirty = false;
  s.save_failed = false;
  s.file = file;

  std::error_code ec;
  // A temporary file left behind means a write was cut short before its
  // rename: the file itself still holds the last complete save.
  const auto tmp = WithSuffix(file, ".tmp");
  if (std::filesystem::exists(tmp, ec)) {
    Debug::LogWarning("PlayerPrefs: removing an unfinished save " + tmp.string());
    std::filesystem::remove(tmp, ec);
  }
  if (!std::filesystem::exists(file, ec)) return true;  // first start: empty prefs

  std::string text;
  std::string error;
  bool ok = false;
  if (std::filesystem::is_directory(file, ec)) {
    error = "it is a folder, not a file";
  } else {
    switch (ReadFileWithin(file, PlayerPrefs::kMaxFileBytes, text)) {
      case FileReadFault::None:
        ok = true;
        break;
      case FileReadFault::CannotOpen:
        error = std::string("cannot open: ") + std::strerror(errno);
        break;
      case FileReadFault::TooLarge:
        error = FileTooLargeMessage(file, PlayerPrefs::kMaxFileBytes, "a preferences file");
        break;
      case FileReadFault::ReadError:
        error = "read error";
        break;
    }
  }
  std::map<std::string, Value, std::less<>> loaded;
  std::vector<std::string> skipped;
  if (ok) ok = Parse(text, loaded, error, skipped);
  if (ok) {
    s.values = std::move(loaded);
    if (skipped.empty()) return true;
    // The readable entries load; a copy of the file as it was is kept, since
    // the next save writes the file without the entries left out.
    const auto aside = FreeAsideName(file);
    std::filesystem::copy_file(file, aside, std::filesystem::copy_options::none, ec);
    // With the copy kept, the file is written anew with what was read, at
    // the end of this frame: a start that changes nothing would otherwise
    // find the same entries again and keep one more copy of the file.
    if (!ec) s.dirty = true;
    for (const auto& what : skipped) {
      Debug::LogError("PlayerPrefs: " + file.string() + ": skipped " + what);
    }
    Debug::LogError("PlayerPrefs: loaded " + std::to_string(s.values.size()) + " entries of " + file.string() +
                    ", skipped " + std::to_string(skipped.size()) + "; " +
                    (ec ? "the file could not be copied aside: " + ec.message()
                        : "kept the file as it was as " + aside.string()));
    return false;
  }
  // Keep the damaged file for inspection instead of overwriting it with the
  // next save; the preferences start empty.
  const auto aside = FreeAsideName(file);
  std::filesystem::rename(file, aside, ec);
  Debug::LogError("PlayerPrefs: cannot load " + file.string() + " (" + error + "); " +
                  (ec ? "starting empty, the file could not be moved aside: " + ec.message()
                      : "starting empty, kept the old file as " + aside.string()));
  return false;
}

int PlayerPrefs::CheckText(const std::string& text, std::vector<std::string>* skipped) {
  std::map<std::string, Value, std::less<>> loaded;
  std::string error;
  std::vector<std::string> left_out;
  if (!Parse(text, loaded, error, left_out)) return -1;
  if (skipped) *skipped = std::move(left_out);
  return static_cast<int>(loaded.size());
}

void PlayerPrefs::Close() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.values.clear();
  s.file.clear();
  s.dirty = false;
  s.save_failed = false;
  ++s.binding;
}

const std::filesystem::path& PlayerPrefs::File() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.file;
}

namespace {
// The open preferences file, before the paths that name it.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::PlayerPrefs", engine::reset_rank::kEngine + 1, [] { PlayerPrefs::Close(); }};
}  // namespace

}  // namespace engine
