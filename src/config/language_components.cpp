/*
 * Fills in a UI object's text and picture when it starts, from ids its template carries. The text
 * comes from the shared language service, the picture through one process-wide callback that must
 * be set before an image starts, since an image starting without it keeps its sprite. Registration
 * ties template field names to members, and CopyFrom carries those same fields to a copy, which
 * does its own lookup in Start.
 */
#include "config/language_components.h"

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"

namespace config {
namespace {

LanguageImage::SpriteSetter& Setter() {
  static LanguageImage::SpriteSetter s;
  return s;
}

}  // namespace

void LanguageText::Start() {
  if (ID < 0) return;
  // Fetched after the ID check, because the first caller builds the service and loads its tables.
  Localization = LanguageService::InstancePtr();
  auto* text = GetComponent<engine::Text>();
  if (!text) {
    engine::Debug::LogWarning("LanguageText on \"" + name() + "\" has no Text component");
    return;
  }
  // A null cell shows as empty text; an unknown ID shows the service's error text instead.
  text->set_text(Localization->GetFromFile(Type, ID).value_or(std::string()));
}

void LanguageText::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  if (auto* o = dynamic_cast<const LanguageText*>(&other)) {
    ID = o->ID;
    Type = o->Type;
  }
}

void LanguageImage::Start() {
  if (ImageId <= 0) return;
  auto* image = GetComponent<engine::Image>();
  if (!image) {
    engine::Debug::LogWarning("LanguageImage on \"" + name() + "\" has no Image component");
    return;
  }
  // The setter is tested first because calling an empty std::function throws.
  if (Setter()) Setter()(image, CfgType, ImageId);
}

void LanguageImage::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  if (auto* o = dynamic_cast<const LanguageImage*>(&other)) {
    ImageId = o->ImageId;
    CfgType = o->CfgType;
  }
}

void LanguageImage::SetSpriteSetter(SpriteSetter setter) { Setter() = std::move(setter); }

void SoundID::CopyFrom(const engine::Component& other) {
  engine::Component::CopyFrom(other);
  if (auto* o = dynamic_cast<const SoundID*>(&other)) soundID = o->soundID;
}

void RegisterConfigComponents() {
  using engine::IntegerOnly;
  engine::ComponentRegistry::Register<LanguageText>("LanguageText", [](auto& f, auto& c) {
    f("ID", IntegerOnly(c.ID));
    f("Type", c.Type);
  });
  engine::ComponentRegistry::Register<LanguageImage>("LanguageImage", [](auto& f, auto& c) {
    f("ImageId", IntegerOnly(c.ImageId));
    f("CfgType", c.CfgType);
  });
  engine::ComponentRegistry::Register<SoundID>("SoundID", [](auto& f, auto& c) { f("soundID", IntegerOnly(c.soundID)); });
}

namespace {
// The language image's sprite setter.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "config::LanguageImage", engine::reset_rank::kConfig, [] { LanguageImage::SetSpriteSetter({}); }};
}  // namespace

}  // namespace config
