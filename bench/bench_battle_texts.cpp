// The battle's floating damage numbers on the text object's pools, against
// a plain object pool of the same template doing the same work.
// BM_DisplayDamage: 8 damage numbers a round over 4 anchors through
// TextHPValueCtrl (pool, stacking offset, release binding, sprite digits),
// then each returned through its controller's release; the stacking is
// reset every round.
// BM_PlainPool: the same 8 numbers spawned from a GameObjectPool of the
// same template at the same places, given their digits on the sprite-digit
// text directly and unspawned.
// After the warm-up round no instance is made (instances counter) and
// neither loop allocates (allocs/iter 0).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "battle/hud/battle_text_pool_ctrl.h"
#include "battle/hud/text_hp_value_ctrl.h"
#include "battle/install.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "support/alloc_counter.h"
#include "ui/root/tools/ui_tools.h"
#include "ui/text/ui_image_text.h"
#include "support/ratio.h"

namespace {

constexpr int kPerRound = 8;
constexpr int kAnchors = 4;
constexpr std::array<int, kPerRound> kValues = {-120, 3580, 7, 99999, -42, 1001, 250, 64};

// The digit sprites (20 x 30 pixels) as rows 40 to 49 of the UI picture
// table "UIOther", in a bundle "battlenum" of a temporary data folder.
constexpr int kZeroSprite = 40;
std::string DataFolder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/zq_bench_texts_XXXXXX";
    const char* d = mkdtemp(tmpl);
    const std::filesystem::path root(d ? d : "/tmp");
    std::filesystem::create_directories(root / "Android");
    assets::BundleWriter digits("battlenum", false);
    for (int id = 0; id <= 9; ++id)
      digits.AddAsset("Num_" + std::to_string(id), "sprite",
                      R"({"texture": "BattleNum", "rect": [)" + std::to_string(id * 20) + R"(, 0, 20, 30]})");
    digits.Write((root / "Android" / "battlenum").string());
    assets::AssetBundleManifest m;
    m.AddBundle("battlenum", {});
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
    mw.Write((root / "Android" / "Android").string());
    return root.string();
  }();
  return dir;
}

// The rows as the UI root's tables hold them: made once.
std::shared_ptr<const assets::UIABConfigClass> DigitRow(int type, int id) {
  static const std::array<std::shared_ptr<const assets::UIABConfigClass>, 10> rows = [] {
    std::array<std::shared_ptr<const assets::UIABConfigClass>, 10> r;
    for (int d = 0; d <= 9; ++d)
      r[static_cast<std::size_t>(d)] =
          std::make_shared<assets::UIABConfigClass>(kZeroSprite + d, "battlenum", "Num_" + std::to_string(d));
    return r;
  }();
  if (type != static_cast<int>(config::UIConfigTypeEnum::UIOther) || id < kZeroSprite || id > kZeroSprite + 9)
    return nullptr;
  return rows[static_cast<std::size_t>(id - kZeroSprite)];
}

const char* kDamageTemplate = R"({"name": "Damage", "rect": true, "active": false,
  "components": [{"type": "BattleTextPoolCtrl", "DelayReleaseTime": 1.0, "ImgText": ""},
                 {"type": "UIImageText", "RawImg": "Img_0", "_atlasType": 3, "_zeroSpriteId": 40, "_spacing": 2}],
  "children": [{"name": "Img_0", "components": [{"type": "Image"}]}]})";

struct World {
  engine::GameObject* damage = nullptr;
  std::vector<engine::GameObject*> anchors;
};

World MakeWorld() {
  engine::ResetWorld();
  engine::Application::SetDataPath(DataFolder());
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::GameObject::Create("GameManager");
  core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  battle::InstallBattle();
  assets::AssetBundleModule::Initialize();
  assets::AssetBundleModule::SetUIConfigLookup(DigitRow);
  // The digits loaded once, as a battle's first numbers load them.
  int loaded = 0;
  for (int id = kZeroSprite; id <= kZeroSprite + 9; ++id)
    ui::UITools::LoadSpriteAsync(
        static_cast<int>(config::UIConfigTypeEnum::UIOther), id,
        [&loaded](std::shared_ptr<engine::Sprite> s) { loaded += s ? 1 : 0; }, false);
  for (int i = 0; i < 120 && loaded < 10; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  World w;
  w.damage = engine::Object::Instantiate(*engine::Template::Parse(kDamageTemplate));
  for (int a = 0; a < kAnchors; ++a) {
    engine::GameObject* go = engine::GameObject::Create("Actor" + std::to_string(a));
    go->transform()->SetPosition(engine::Vector3(static_cast<float>(a) * 2.0f, 0.0f, 1.0f));
    w.anchors.push_back(go);
  }
  return w;
}

void BM_DisplayDamage(benchmark::State& state) {
  World w = MakeWorld();
  engine::GameObject* holder = engine::GameObject::Create("BattleTexts");
  auto* texts = holder->AddComponent<battle::TextHPValueCtrl>();
  texts->m_kTextDamage = engine::Ref<engine::GameObject>(w.damage);
  texts->m_damageOffset = engine::Vector3(0.0f, 0.5f, 0.0f);
  texts->SetPoolItemData();
  core::GameObjectPool* pool = texts->PoolOf(battle::TextHPValueCtrl::kDamage);
  std::vector<battle::BattleTextPoolCtrl*> shown;
  shown.reserve(kPerRound);
  auto round = [&] {
    texts->ResetDamageOffset();
    for (int i = 0; i < kPerRound; ++i) texts->DisplayTextDamage(kValues[i], w.anchors[i % kAnchors]);
    for (const auto& o : pool->GetAllObjects())
      if (o->activeSelf()) shown.push_back(o->GetComponent<battle::BattleTextPoolCtrl>());
    for (auto* c : shown) c->Release();
    shown.clear();
  };
  round();  // warm-up: the pool grows to one round's instances
  const int instances = pool->GetAllCount();
  for (auto _ : bench::Counted(state)) round();
  state.counters["instances"] = pool->GetAllCount();
  state.counters["made after warm-up"] = pool->GetAllCount() - instances;
  state.SetItemsProcessed(state.iterations() * kPerRound);
  engine::ResetWorld();
}
BENCHMARK(BM_DisplayDamage);

void BM_PlainPool(benchmark::State& state) {
  World w = MakeWorld();
  engine::GameObject* root = engine::GameObject::Create("PlainRoot");
  core::GameObjectPool pool("Plain", w.damage, 1, nullptr, false, root, false);
  std::vector<engine::GameObject*> shown;
  shown.reserve(kPerRound);
  std::array<int, kAnchors> stacked{};
  const engine::Vector3 offset(0.0f, 0.5f, 0.0f);
  auto round = [&] {
    stacked.fill(0);
    for (int i = 0; i < kPerRound; ++i) {
      engine::Transform* at = w.anchors[i % kAnchors]->transform();
      const float n = static_cast<float>(stacked[i % kAnchors]++);
      engine::GameObject* go = pool.Spawn(at->position() + offset * n, at->rotation());
      go->transform()->SetLocalScale(engine::vec::one);
      go->GetComponent<ui::UIImageText>()->SetValue(std::abs(kValues[i]));
      shown.push_back(go);
    }
    for (auto* go : shown) pool.UnSpawn(go);
    shown.clear();
  };
  round();
  const int instances = pool.GetAllCount();
  for (auto _ : bench::Counted(state)) round();
  state.counters["instances"] = pool.GetAllCount();
  state.counters["made after warm-up"] = pool.GetAllCount() - instances;
  state.SetItemsProcessed(state.iterations() * kPerRound);
  engine::ResetWorld();
}
BENCHMARK(BM_PlainPool);

}  // namespace

ZQ_BENCH_RATIO(BM_DisplayDamage, BM_PlainPool);
ZQ_BENCH_MAIN();
