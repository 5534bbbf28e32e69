#pragma once
// The controller on every pooled floating text of the battle (damage,
// healing and critical numbers, absorb and skill texts, buff texts, the
// defence picture): setting its content starts its way back to its pool
// after DelayReleaseTime seconds. No code moves or fades a shown text; that
// is the template's own animation.
//
// textComponent and ImgText name the template's label and sprite-digit text
// by paths below the controller's object ("" is the object itself), kept in
// the template and its copies; scripts may set the components directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pools/pool_module.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"
#include "ui/text/ui_image_text.h"

namespace battle {

class BattleTextPoolCtrl : public core::PoolCtrl {
 public:
  // Display time in seconds; a negative one counts as 0 (released at once).
  float DelayReleaseTime = 1.0f;
  std::optional<std::string> textPath;
  std::optional<std::string> imgTextPath;

  void Initialize(bool pauseWithBattle = false) override;
  // The label shows the string; then the display time starts.
  void SetValue(std::string_view text);
  // The number's magnitude (never a sign) in sprite digits; then the
  // display time starts.
  void SetImageNum(std::int32_t value);
  // One picture of the sprite-digit text's atlas; then the display time starts.
  void SetSprite(int spriteId);

  // The label and sprite-digit text, looked up by their paths while missing.
  engine::Text* textComponent();
  void set_textComponent(engine::Text* t) { text_ = engine::Ref<engine::Text>(t); }
  ui::UIImageText* ImgText();
  void set_ImgText(ui::UIImageText* t) { imgText_ = engine::Ref<ui::UIImageText>(t); }

  // Back to its pool, once.
  void Release() override;
  using core::PoolCtrl::Release;
  // A text still shown whose object stops being active with its parent (a
  // skill text under its actor as the actor goes back to its pool) counts
  // no more: it goes back to its pool now, never to float again over the
  // anchor's next use.
  void OnDisable() override;

  static void Register();

 private:
  void StartRelease();
  bool releasing_ = false;

  engine::Ref<engine::Text> text_;
  engine::Ref<ui::UIImageText> imgText_;
};

}  // namespace battle
