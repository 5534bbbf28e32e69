#include "battle/hud/battle_text_pool_ctrl.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace battle {

namespace {

// The component at the path below `owner` ("" is the owner), or, without a
// path, the first one on the owner or below it.
template <class T>
T* Lookup(engine::Component& owner, const std::optional<std::string>& path) {
  if (!path) return owner.GetComponentInChildren<T>(true);
  if (path->empty()) return owner.GetComponent<T>();
  engine::Transform* t = owner.transform()->Find(*path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

void BattleTextPoolCtrl::Initialize(bool pauseWithBattle) { core::PoolCtrl::Initialize(pauseWithBattle); }

engine::Text* BattleTextPoolCtrl::textComponent() {
  if (!text_) text_ = engine::Ref<engine::Text>(Lookup<engine::Text>(*this, textPath));
  return text_.get();
}

ui::UIImageText* BattleTextPoolCtrl::ImgText() {
  if (!imgText_) imgText_ = engine::Ref<ui::UIImageText>(Lookup<ui::UIImageText>(*this, imgTextPath));
  return imgText_.get();
}

void BattleTextPoolCtrl::StartRelease() {
  // The base counts down a positive delay only: a negative one would keep
  // the text shown and out of its pool for good, and so would an endless
  // one (a template's number past a float), which never runs out.
  Release(DelayReleaseTime > 0.0f && std::isfinite(DelayReleaseTime) ? DelayReleaseTime : 0.0f);
}

void BattleTextPoolCtrl::Release() {
  if (releasing_) return;
  releasing_ = true;
  core::PoolCtrl::Release();
  releasing_ = false;
}

void BattleTextPoolCtrl::OnDisable() {
  // Made inactive by its own pool (activeSelf off) or already on its way
  // back: nothing to do.
  if (releasing_ || !IsInitialized() || !(ReleaseDelay() > 0.0f) || !gameObject()->activeSelf()) return;
  Release();
}

void BattleTextPoolCtrl::SetValue(std::string_view text) {
  if (engine::Text* t = textComponent()) {
    t->AssignText(text);
  } else {
    engine::Debug::LogError("[BattleTextPoolCtrl.SetValue]no text label on " + name());
  }
  StartRelease();
}

void BattleTextPoolCtrl::SetImageNum(std::int32_t value) {
  if (ui::UIImageText* img = ImgText()) {
    // In 64 bits, so that the most negative number shows its magnitude too.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::llabs(static_cast<long long>(value)));
    img->SetValue(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  } else {
    engine::Debug::LogError("[BattleTextPoolCtrl.SetImageNum]no sprite-digit text on " + name());
  }
  StartRelease();
}

void BattleTextPoolCtrl::SetSprite(int spriteId) {
  if (ui::UIImageText* img = ImgText()) {
    img->SetSprite(spriteId);
  } else {
    engine::Debug::LogError("[BattleTextPoolCtrl.SetSprite]no sprite-digit text on " + name());
  }
  StartRelease();
}

void BattleTextPoolCtrl::Register() {
  engine::ComponentRegistry::Register<BattleTextPoolCtrl>("BattleTextPoolCtrl", [](auto& f, auto& c) {
    f("DelayReleaseTime", c.DelayReleaseTime);
    f("textComponent", engine::IfSet(c.textPath));
    f("ImgText", engine::IfSet(c.imgTextPath));
  });
}

}  // namespace battle
