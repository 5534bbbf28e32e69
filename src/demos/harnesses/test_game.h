#pragma once
// A test scene's start-up: when it is loaded it registers the game manager
// with the application facade under "GameManager" and initialises it, once:
// a manager registered before (the client's own start-up, or an earlier
// TestGame) is left as it stands.
#include <string>

#include "engine/objects/component.h"

namespace demos {

class TestGame : public engine::Behaviour {
 public:
  std::string Config_Type = "main";
  std::string language_Type = "cn";

  void Awake() override;
};

}  // namespace demos
