#pragma once
// Components that let a screen template carry its texts and pictures by id,
// and the click sound of a UI object. Each sets its text or picture once,
// when its object starts.
#include <cstdint>
#include <functional>
#include <memory>

#include "config/language_service.h"
#include "engine/objects/component.h"

namespace engine {
class Image;
}

namespace config {

class LanguageText : public engine::Behaviour {
 public:
  std::int32_t ID = 0;
  TextType Type = TextType::INTERFACE;
  std::shared_ptr<LanguageService> Localization;

  // Fills the Text component of the object (a negative ID leaves it).
  void Start() override;
  void CopyFrom(const engine::Component& other) override;
};

class LanguageImage : public engine::Behaviour {
 public:
  using SpriteSetter = std::function<void(engine::Image* image, UIConfigTypeEnum type, std::int32_t id)>;

  std::int32_t ImageId = 0;
  UIConfigTypeEnum CfgType = UIConfigTypeEnum::UIOther;

  // Sets the sprite of the Image component through the UI helper library
  // (an ImageId of 0 or less leaves it).
  void Start() override;
  void CopyFrom(const engine::Component& other) override;

  // The UI helper library registers its sprite setter at start-up.
  static void SetSpriteSetter(SpriteSetter setter);
};

// The sound effect played when the UI object is clicked.
class SoundID : public engine::Component {
 public:
  static constexpr std::int32_t kDefaultSound = 201;
  std::int32_t soundID = kDefaultSound;
  void CopyFrom(const engine::Component& other) override;
};

// Makes "LanguageText", "LanguageImage" and "SoundID" known to templates.
void RegisterConfigComponents();

}  // namespace config
