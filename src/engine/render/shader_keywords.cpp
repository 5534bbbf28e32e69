// The global shader keywords: a set of names that are on, kept for the
// shaders a device would compile their variants for (nothing is drawn).
#include <set>
#include <string>

#include "engine/core/resets.h"
#include "engine/render/shader.h"

namespace engine {

namespace {

std::set<std::string, std::less<>>& Keywords() {
  static std::set<std::string, std::less<>> on;
  return on;
}

}  // namespace

void Shader::EnableKeyword(std::string_view keyword) {
  auto& on = Keywords();
  if (on.find(keyword) == on.end()) on.emplace(keyword);
}

void Shader::DisableKeyword(std::string_view keyword) {
  auto& on = Keywords();
  if (auto it = on.find(keyword); it != on.end()) on.erase(it);
}

bool Shader::IsKeywordEnabled(std::string_view keyword) {
  const auto& on = Keywords();
  return on.find(keyword) != on.end();
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::ShaderKeywords", reset_rank::kEngine,
                                                [] { Keywords().clear(); }};
}  // namespace

}  // namespace engine
