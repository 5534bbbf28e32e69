#pragma once
// The two small views of the login screen's server list. Each reports the
// player's touch through a class-wide value that the screen reads in its own
// handler of the same touch, which runs after this one: the option toggles
// (the my-servers toggle "0" and one toggle per page, named after the page)
// record the chosen option, the server items (named after their server's
// id) the clicked server. The values live as long as the application.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/objects/component.h"

namespace login {

// The object's name as a signed 32-bit decimal number (white space around it
// and a leading sign allowed), or none.
std::optional<std::int32_t> ParseObjectNumber(std::string_view name);

class UILoginServerOption : public engine::Behaviour {
 public:
  static constexpr int kSoundId = 201;
  // 0 is the my-servers option, k the page k.
  static inline std::int32_t serverOptionId = 0;

  // The toggle on the same object changed (the screen that makes the
  // toggles binds it to their value change): one that turns on plays sound 201 and records its
  // option; one that turns off does nothing.
  void OnServerOptionToggleClick(bool isOn);
};

class UIServerItem : public engine::Behaviour {
 public:
  static inline std::int32_t serverItemId = 0;
  // Records the item's server id (an item whose name is no number changes nothing).
  void OnToggleServerItemClick();
};

// Registers both component kinds for templates. Idempotent.
void RegisterServerListViews();

}  // namespace login
