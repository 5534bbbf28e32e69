#pragma once
// The floating texts on the client's own path: the battle's text object and
// its templates packed into a bundle by the bundle packer, loaded through
// the resource manager and placed in the scene as the battle scene holds
// it; the sprite-digit atlases as built-in resources; the skill texts as
// the language service's table.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "battle/hud/battle_text_pool_ctrl.h"
#include "battle/hud/text_hp_value_ctrl.h"
#include "hud_fixture.h"
#include "support/asset_layer.h"
#include "ui/root/tools/ui_tools.h"
#include "ui/text/ui_image_text.h"

namespace battle_test {

// The digit sprites of the UI picture table "UIOther" (rows kZeroSprite to
// kZeroSprite + 9, 20 x 30 pixels, "1" 10 wide) and row 100, a 64 x 64
// defence picture, in the bundle "battlenum".
constexpr int kZeroSprite = 40;
inline void WriteAtlas(test_support::TempDir& dir, const std::string& bundle) {
  for (int d = 0; d <= 9; ++d) {
    const int w = d == 1 ? 10 : 20;
    dir.Write("res/" + bundle + "/Num_" + std::to_string(d) + ".sprite.json",
              nlohmann::json{{"texture", bundle}, {"rect", {d * 20, 0, w, 30}}}.dump());
  }
  dir.Write("res/" + bundle + "/Defense.sprite.json",
            nlohmann::json{{"texture", bundle}, {"rect", {0, 30, 64, 64}}}.dump());
}
// The table's rows as the UI root's picture tables would answer them.
inline std::shared_ptr<const assets::UIABConfigClass> AtlasRow(int type, int id) {
  if (type != static_cast<int>(config::UIConfigTypeEnum::UIOther)) return nullptr;
  if (id == 100) return std::make_shared<assets::UIABConfigClass>(id, "battlenum", "Defense");
  if (id >= kZeroSprite && id <= kZeroSprite + 9)
    return std::make_shared<assets::UIABConfigClass>(id, "battlenum", "Num_" + std::to_string(id - kZeroSprite));
  return nullptr;
}

// A text template: its controller, and a sprite-digit text or a label.
inline nlohmann::json TextTemplate(const std::string& name, bool digits, float delay) {
  nlohmann::json ctrl = {{"type", "BattleTextPoolCtrl"}, {"DelayReleaseTime", delay}};
  nlohmann::json t = {{"name", name}, {"rect", true}, {"components", nlohmann::json::array()},
                      {"children", nlohmann::json::array()}};
  if (digits) {
    ctrl["ImgText"] = "";
    t["components"].push_back(ctrl);
    t["components"].push_back({{"type", "UIImageText"},
                               {"RawImg", "Img_0"},
                               {"_atlasType", static_cast<int>(config::UIConfigTypeEnum::UIOther)},
                               {"_zeroSpriteId", kZeroSprite},
                               {"_spacing", 2}});
    t["children"].push_back({{"name", "Img_0"}, {"components", {{{"type", "Image"}}}}});
  } else {
    ctrl["textComponent"] = "Label";
    t["components"].push_back(ctrl);
    t["children"].push_back({{"name", "Label"}, {"components", {{{"type", "Text"}}}}});
  }
  return t;
}

class TextsFixture : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    assets::AssetBundleModule::SetReleaseMode(assets::AssetBundleReleaseMode::IMMEDIATELY);
    test_support::ResetAssetLayer();
    assets::InstallCoreServices();
    WriteAtlas(dir_, "battlenum");
    assets::AssetBundleModule::SetUIConfigLookup(AtlasRow);
    dir_.Write("data/config/string/StringConfig_Skill.json",
               R"({"id":[501,502],"string":["攻击提升","中毒"]})");
    nlohmann::json hud = {
        {"name", "BattleTexts"},
        {"components",
         {{{"type", "TextHPValueCtrl"},
           {"m_kTextDamage", "Templates/Damage"},
           {"m_kTextRecover", "Templates/Recover"},
           {"m_kTextCritical", "Templates/Critical"},
           {"m_kTextAbsorb", "Templates/Absorb"},
           {"m_kImgDefense", "Templates/Defense"},
           {"m_kTextSkillDescribe", "Templates/SkillDescribe"},
           {"m_kTextBuffBenefit", "Templates/BuffBenefit"},
           {"m_kTextBuffHarmful", "Templates/BuffHarmful"},
           {"m_kImageBuffIcon", "Templates/BuffIcon"},
           {"m_damageOffset", {0, 0.5, 0}}}}},
        {"children",
         {{{"name", "Templates"},
           {"active", false},
           {"children",
            {TextTemplate("Damage", true, 1.0f), TextTemplate("Recover", true, 0.5f),
             TextTemplate("Critical", true, 1.0f), TextTemplate("Absorb", false, 1.0f),
             TextTemplate("Defense", true, 1.0f), TextTemplate("SkillDescribe", false, 2.0f),
             TextTemplate("BuffBenefit", false, 1.0f), TextTemplate("BuffHarmful", false, 1.0f),
             TextTemplate("BuffIcon", true, 1.0f)}}}}}};
    dir_.Write("res/battletexts/BattleTexts.prefab.json", hud.dump());
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    assets::AssetBundleModule::Initialize();
    LoadAtlas();
  }
  void TearDown() override {
    assets::AssetBundleModule::SetUIConfigLookup(nullptr);
    HudFixture::TearDown();
  }

  // The digit sprites loaded once, as a battle's first numbers load them:
  // from then on a text's sprites are set as it asks for them.
  void LoadAtlas() {
    int loaded = 0;
    for (int id : {100, kZeroSprite, kZeroSprite + 1, kZeroSprite + 2, kZeroSprite + 3, kZeroSprite + 4,
                   kZeroSprite + 5, kZeroSprite + 6, kZeroSprite + 7, kZeroSprite + 8, kZeroSprite + 9})
      ui::UITools::LoadSpriteAsync(
          static_cast<int>(config::UIConfigTypeEnum::UIOther), id,
          [&loaded](std::shared_ptr<engine::Sprite> s) { loaded += s ? 1 : 0; }, false);
    for (int i = 0; i < 60 && loaded < 11; ++i) Frames(1);
    ASSERT_EQ(loaded, 11) << "the digit sprites did not load";
  }

  // The battle's text object as the battle scene holds it.
  battle::TextHPValueCtrl* PlaceTexts() {
    engine::GameObject* proto = nullptr;
    bool done = false;
    assets::ResourceManager::LoadPrefabAsync("BattleTexts", [&](const assets::AssetPtr& a) {
      proto = assets::ResourceManager::PrototypeOf(a);
      done = true;
    });
    for (int i = 0; i < 30 && !done; ++i) Frames(1);
    EXPECT_NE(proto, nullptr);
    if (!proto) return nullptr;
    engine::GameObject* go = engine::Object::Instantiate(proto);
    go->SetName("BattleTexts");
    go->SetActive(true);  // prototypes are kept inactive; their users activate the copies
    return go->GetComponent<battle::TextHPValueCtrl>();
  }

  // The instances of a kind's pool that are out (shown), in pool order.
  static std::vector<engine::GameObject*> Shown(battle::TextHPValueCtrl* t, battle::TextHPValueCtrl::Kind kind) {
    std::vector<engine::GameObject*> out;
    if (core::GameObjectPool* p = t->PoolOf(kind))
      for (const auto& o : p->GetAllObjects())
        if (o && o->activeSelf()) out.push_back(o.get());
    return out;
  }
  // The digits a sprite-digit text shows, read back from its glyphs' sprites.
  static std::string Digits(engine::GameObject* go) {
    std::string out;
    auto* img = go->GetComponent<ui::UIImageText>();
    if (!img) return "?";
    for (int i = 0; i < img->shownCount(); ++i) {
      const auto& sprite = img->images()[static_cast<std::size_t>(i)]->sprite();
      out += sprite ? static_cast<char>('0' + static_cast<int>(sprite->rect.value().x) / 20) : '?';
    }
    return out;
  }
  // A glyph's left edge from its text's left edge.
  static float LeftEdge(const engine::Image* glyph) {
    const auto* rt = dynamic_cast<const engine::RectTransform*>(glyph->transform());
    return rt->anchoredPosition().x - rt->sizeDelta().x * rt->pivot().x;
  }
  static std::string Label(engine::GameObject* go) {
    auto* t = go->GetComponentInChildren<engine::Text>();
    return t ? t->text() : "?";
  }
};

}  // namespace battle_test
