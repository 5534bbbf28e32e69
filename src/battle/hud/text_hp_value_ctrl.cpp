/*
 * Shows floating battle texts out of one object pool per kind. Templates come from scripts or from
 * paths resolved under this object; SetPoolItemData then makes or joins the pools, and must run
 * before a Display call can show anything. Each Display call goes through Spawn, which places an
 * instance at the anchor, binds its way back and initialises it; the call then sets the content,
 * which starts the display time. The pools are held by weak handles, so a pool cleared elsewhere
 * is noticed rather than kept alive.
 */
#include "battle/hud/text_hp_value_ctrl.h"

#include "battle/hud/battle_text_pool_ctrl.h"
#include "config/language_service.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "script/lua_helper.h"

namespace battle {

namespace {

// The template fields in kind order.
constexpr std::array<engine::Ref<engine::GameObject> TextHPValueCtrl::*, TextHPValueCtrl::kKindCount> kFields = {
    &TextHPValueCtrl::m_kTextDamage,        &TextHPValueCtrl::m_kTextRecover,
    &TextHPValueCtrl::m_kTextCritical,      &TextHPValueCtrl::m_kTextAbsorb,
    &TextHPValueCtrl::m_kImgDefense,        &TextHPValueCtrl::m_kTextSkillDescribe,
    &TextHPValueCtrl::m_kTextBuffBenefit,   &TextHPValueCtrl::m_kTextBuffHarmful,
    &TextHPValueCtrl::m_kImageBuffIcon};

}  // namespace

// Room for six anchors up front. ResetDamageOffset clears the list but keeps its capacity, so
// counting allocates again only when more anchors take damage between two resets.
TextHPValueCtrl::TextHPValueCtrl() { m_kDamageCounts.reserve(6); }

// kFields must follow the order of Kind. kKindCount is not a valid argument, as it lies one past
// the end.
engine::Ref<engine::GameObject>& TextHPValueCtrl::TemplateOf(Kind kind) { return this->*kFields[kind]; }

// Looks the module up anew on each call. Null, with an error logged, when there is no game
// manager, no such module, or one of another type.
core::PoolModule* TextHPValueCtrl::Pools() {
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  auto* pools = gm ? dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule")) : nullptr;
  if (!pools) engine::Debug::LogError("[TextHPValueCtrl]no PoolModule");
  return pools;
}

// A field that is already set wins over its path. A path that finds nothing leaves the field
// empty, and it is tried again at the next call; Awake and SetPoolItemData both come here.
void TextHPValueCtrl::ResolveTemplates() {
  for (int k = 0; k < kKindCount; ++k) {
    engine::Ref<engine::GameObject>& tpl = TemplateOf(static_cast<Kind>(k));
    if (tpl || !templatePaths[k]) continue;
    engine::Transform* t = transform()->Find(*templatePaths[k]);
    tpl = engine::Ref<engine::GameObject>(t ? t->gameObject() : nullptr);
  }
}

void TextHPValueCtrl::SetPoolItemData() {
  core::PoolModule* pools = Pools();
  if (!pools) return;
  ResolveTemplates();
  for (int k = 0; k < kKindCount; ++k) {
    const engine::Ref<engine::GameObject>& tpl = TemplateOf(static_cast<Kind>(k));
    // A pool already held keeps its use: asked again, it would count a
    // second use that the destruction gives back only once.
    const char* name = kPoolNames[k];
    std::shared_ptr<core::GameObjectPool> held = pools_[k].lock();
    // Holding a pool is not enough: it must still be the one filed under the name. If the name now
    // leads to another pool, the code goes on to CreatePool and takes a use of that one.
    if (held && held == pools->GetPoolHandle(name).lock()) {
      held->LastUseTime = engine::Time::time();
      continue;
    }
    if (pools->CreatePool(name, tpl.get(), 1, false, gameObject(), nullptr)) {
      pools_[k] = pools->GetPoolHandle(name);
    } else {
      // The slot is emptied on failure, so that Spawn reports the missing pool instead of using an
      // old handle.
      pools_[k].reset();
    }
  }
}

void TextHPValueCtrl::OnDestroy() {
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  auto* pools = gm ? dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule")) : nullptr;
  for (int k = 0; k < kKindCount; ++k) {
    std::shared_ptr<core::GameObjectPool> held = pools_[k].lock();
    // The slot is emptied before any check, so a second call finds nothing to give back whichever
    // way this one ends.
    pools_[k].reset();
    // A pool cleared by someone else meanwhile (or made anew under the
    // name) is not this object's to give back.
    if (!held || !pools || held != pools->GetPoolHandle(kPoolNames[k]).lock()) continue;
    // The local strong handle goes first; otherwise it would keep the pool alive through the
    // release below.
    held.reset();
    pools->ReleasePool(false, kPoolNames[k]);
  }
}

// A null anchor, or one without damage since the last reset, counts 0.
int TextHPValueCtrl::DamageCount(const engine::GameObject* anchor) const {
  if (!anchor) return 0;
  const std::int64_t id = anchor->GetInstanceID();
  for (const auto& [key, n] : m_kDamageCounts)
    if (key == id) return n;
  return 0;
}

// Takes an instance from the kind's pool and makes it ready, but without content: the caller must
// set that, as it starts the display time. Null when the anchor, the pool, the instance or its
// controller is missing.
BattleTextPoolCtrl* TextHPValueCtrl::Spawn(Kind kind, engine::GameObject* anchor, const engine::Vector3& offset,
                                           bool childOfAnchor) {
  if (!engine::Ref<engine::GameObject>(anchor)) {
    engine::Debug::LogError(std::string("[TextHPValueCtrl]no anchor for ") + kPoolNames[kind]);
    return nullptr;
  }
  std::shared_ptr<core::GameObjectPool> pool = pools_[kind].lock();
  if (!pool) {
    engine::Debug::LogError(std::string("[TextHPValueCtrl]no pool ") + kPoolNames[kind] +
                            " (SetPoolItemData first)");
    return nullptr;
  }
  engine::Transform* at = anchor->transform();
  engine::GameObject* go = pool->Spawn(at->position() + offset, at->rotation());
  if (!go) return nullptr;
  if (childOfAnchor) go->transform()->SetParent(at, true);
  // Set after the parenting, so that for a child of the anchor it is the scale below the anchor
  // that ends at one.
  go->transform()->SetLocalScale(engine::vec::one);
  auto* ctrl = go->GetComponent<BattleTextPoolCtrl>();
  if (!ctrl) {
    engine::Debug::LogError(std::string("[TextHPValueCtrl]no BattleTextPoolCtrl on the template of ") +
                            kPoolNames[kind]);
    // Without a controller nothing would ever bring the instance back, so it is returned here.
    pool->UnSpawn(go);
    return nullptr;
  }
  // An instance only ever goes back to the pool that made it: its return
  // is bound once, at its first display.
  if (!ctrl->HasReleaseFunc()) {
    // Held weakly, since the pool keeps the instances: a strong handle in here would let them keep
    // their own pool alive. Once the pool is gone the return answers false.
    std::weak_ptr<core::GameObjectPool> weak = pool;
    ctrl->SetReleaseFunc([weak](engine::GameObject* o) {
      auto p = weak.lock();
      return p ? p->UnSpawn(o) : false;
    });
  }
  // Runs for each display, not just the first, and before the caller sets the content.
  ctrl->Initialize(false);
  return ctrl;
}

// The view points into skillText_ and holds only until the next call. An id without an entry gives
// an empty text.
std::string_view TextHPValueCtrl::SkillText(std::int32_t id) {
  std::optional<std::string> text = config::LanguageService::Instance().GetFromFile(config::TextType::SKILL, id);
  if (text) {
    skillText_.swap(*text);
  } else {
    skillText_.clear();
  }
  return skillText_;
}

void TextHPValueCtrl::DisplayTextDamage(std::int32_t value, engine::GameObject* anchor) {
  if (!engine::Ref<engine::GameObject>(anchor)) {
    Spawn(kDamage, nullptr, engine::vec::zero, false);  // reports the missing anchor
    return;
  }
  // The offset uses the count before this number is added. With m_damageOffset (0, 10, 0), the
  // first number on an anchor appears at its position, the second 10 above it and the third 20
  // above it. Other anchors have counts of their own.
  const std::int64_t id = anchor->GetInstanceID();
  std::int32_t* n = nullptr;
  for (auto& [key, count] : m_kDamageCounts)
    if (key == id) n = &count;
  if (!n) n = &m_kDamageCounts.emplace_back(id, 0).second;
  const std::int32_t shown = (*n)++;
  if (auto* c = Spawn(kDamage, anchor, m_damageOffset * static_cast<float>(shown), false)) c->SetImageNum(value);
}

// Healing numbers neither use nor raise the damage count; each appears right at the anchor.
void TextHPValueCtrl::DisplayTextRecover(std::int32_t value, engine::GameObject* anchor) {
  if (auto* c = Spawn(kRecover, anchor, engine::vec::zero, false)) c->SetImageNum(value);
}

void TextHPValueCtrl::DisplayTexCritical(std::int32_t value, engine::GameObject* anchor) {
  if (auto* c = Spawn(kCritical, anchor, engine::vec::zero, false)) c->SetImageNum(value);
}

void TextHPValueCtrl::DisplayTexAbsorb(std::string_view text, engine::GameObject* anchor) {
  if (auto* c = Spawn(kAbsorb, anchor, engine::vec::zero, false)) c->SetValue(text);
}

void TextHPValueCtrl::DisplayImgDefense(std::int32_t spriteId, engine::GameObject* anchor) {
  if (auto* c = Spawn(kDefense, anchor, engine::vec::zero, false)) c->SetSprite(spriteId);
}

void TextHPValueCtrl::DisplayTexSkillDescribe(std::string_view text, engine::GameObject* anchor) {
  // Made a child of the anchor, unlike the other kinds, so it moves with the anchor and is also
  // switched off with it.
  if (auto* c = Spawn(kSkillDescribe, anchor, engine::vec::zero, true)) c->SetValue(text);
}

void TextHPValueCtrl::DisplayTexBuffBenefit(std::int32_t textId, engine::GameObject* anchor) {
  if (auto* c = Spawn(kBuffBenefit, anchor, engine::vec::zero, false)) c->SetValue(SkillText(textId));
}

void TextHPValueCtrl::DisplayTexBuffHarmful(std::int32_t textId, engine::GameObject* anchor) {
  if (auto* c = Spawn(kBuffHarmful, anchor, engine::vec::zero, false)) c->SetValue(SkillText(textId));
}

void TextHPValueCtrl::Register() {
  engine::ComponentRegistry::Register<TextHPValueCtrl>("TextHPValueCtrl", [](auto& f, auto& c) {
    // The description fills paths, not objects; ResolveTemplates turns them into template
    // references later.
    for (int k = 0; k < kKindCount; ++k) f(kFieldNames[k], engine::IfSet(c.templatePaths[k]));
    f("m_damageOffset", engine::AllNumbers(c.m_damageOffset));
  });
}

}  // namespace battle
