/*
 * Keeps one process-wide table of integers keyed by class and field name, which stays filled until
 * an entry is cleared or the registered reset empties it.
 */
#include "engine/core/android_runtime.h"

#include <map>
#include <utility>

#include "engine/core/resets.h"

namespace engine {
namespace {
using Key = std::pair<std::string, std::string>;
std::map<Key, int>& Fields() {
  static std::map<Key, int> f;
  return f;
}
// The fields the device profile set.
[[maybe_unused]] const ResetRegistration kReset{"engine::AndroidJNI", reset_rank::kEngine, [] { Fields().clear(); }};
}  // namespace

std::optional<int> AndroidJNI::GetStaticIntField(std::string_view className, std::string_view field,
                                                 std::string_view signature) {
  // Only ints are stored, so another signature such as "J" gives nullopt even for a field that is
  // set.
  if (signature != "I") return std::nullopt;
  const auto it = Fields().find(Key(className, field));
  if (it == Fields().end()) return std::nullopt;
  return it->second;
}

void AndroidJNI::SetStaticIntField(std::string_view className, std::string_view field, int value) {
  // Overwrites an earlier value; the key copies both names, so the caller's views may expire.
  Fields()[Key(className, field)] = value;
}

void AndroidJNI::ClearStaticIntField(std::string_view className, std::string_view field) {
  // Erasing an absent key does nothing.
  Fields().erase(Key(className, field));
}

}  // namespace engine
