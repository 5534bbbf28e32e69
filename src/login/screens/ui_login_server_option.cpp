/*
 * Turns the name of a toggle's or server item's object into a number and leaves it in a class-wide
 * value for the screen to read. A name that does not parse leaves the earlier value standing. The
 * registered reset puts both values back to 0.
 */
#include "login/screens/ui_login_server_option.h"

#include <charconv>

#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"
#include "login/upper_layers.h"

namespace login {

std::optional<std::int32_t> ParseObjectNumber(std::string_view name) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  // from_chars accepts a minus but no plus, so one plus is dropped here; "+-5" keeps its plus and
  // is refused below.
  if (name.size() > 1 && name.front() == '+' && name[1] != '-') name.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  // The whole name must be used up: " 12 " gives 12, while "12a" stops at the letter and
  // 2147483648 overflows, so both give none.
  if (ec != std::errc() || end != name.data() + name.size() || name.empty()) return std::nullopt;
  return value;
}

void UILoginServerOption::OnServerOptionToggleClick(bool isOn) {
  if (!isOn) return;
  if (IAudioLayer* audio = GetUpperLayers().audio) audio->Play(1, kSoundId);
  if (auto id = ParseObjectNumber(gameObject()->name())) serverOptionId = *id;
}

void UIServerItem::OnToggleServerItemClick() {
  if (auto id = ParseObjectNumber(gameObject()->name())) serverItemId = *id;
}

namespace {
// The chosen option and the clicked server.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::ServerListViews", engine::reset_rank::kLogin, [] {
  UILoginServerOption::serverOptionId = 0;
  UIServerItem::serverItemId = 0;
}};
}  // namespace

void RegisterServerListViews() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<UILoginServerOption>("UILoginServerOption");
    engine::ComponentRegistry::Register<UIServerItem>("UIServerItem");
  });
}

}  // namespace login
