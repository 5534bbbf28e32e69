#include "launch/logo/logo_manager.h"

#include "config/json_manager.h"
#include "config/typed_prefs.h"
#include "config/value.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "script/panel_manager.h"
#include "ui/root/ui_manager.h"

namespace launch {

namespace {
std::function<void(int)>& Applier() {
  static std::function<void(int)> f;
  return f;
}

// The level stored in the settings, or none when the setting cannot be used
// (not a text, not a JSON object, a level that is no 32-bit whole number):
// such a setting counts as absent, and the logo goes on.
std::optional<int> StoredGraphicLevel() {
  const config::Value stored = config::TypedPrefs::Get(LogoManager::kGameSettingKey);
  if (!stored.is_string()) {
    engine::Debug::LogWarning("===> LogoManager start GameSetting is not a text; the graphics stay as they are");
    return std::nullopt;
  }
  const std::string text = stored.get<std::string>();
  engine::Debug::Log("===> LogoManager start GameSetting: " + text);
  try {
    const config::Value settings = config::JsonManager::Deserialize(text);
    if (!settings.is_object()) {
      engine::Debug::LogWarning("===> LogoManager start GameSetting is not an object; the graphics stay as they are");
      return std::nullopt;
    }
    auto it = settings.find(LogoManager::kGraphicLevelKey);
    if (it == settings.end()) return LogoManager::kDefaultGraphicLevel;
    return config::ToInt32(*it);
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("===> LogoManager start GameSetting cannot be used: ") + e.what());
    return std::nullopt;
  }
}
}  // namespace

void LogoManager::SetGraphicLevelApplier(std::function<void(int)> apply) { Applier() = std::move(apply); }

void LogoManager::Start() {
  // The UI root (canvas, GUI root, UI camera, event system) before any panel.
  (void)ui::UIManager::GetInst();
  ApplyStoredGraphicLevel();
  ShowLogo();
  IsFirstTime = false;
}

void LogoManager::OnDestroy() { m_ResourceUpdate.reset(); }

void LogoManager::ApplyStoredGraphicLevel() {
  const bool has = engine::PlayerPrefs::HasKey(kGameSettingKey);
  engine::Debug::Log(std::string("===> LogoManager start TypedPrefs GameSetting ") + (has ? "True" : "False"));
  if (!has) return;
  const std::optional<int> level = StoredGraphicLevel();
  if (!level) return;
  engine::Debug::Log("===> LogoManager start lv: " + std::to_string(*level));
  if (Applier()) Applier()(*level);
}

void LogoManager::ShowLogo() {
  if (!IsFirstTime) {
    ActivateUpdateObject();
    return;
  }
  RegisterLogoPanelComponent();  // the template names the panel's view
  engine::Ref<LogoManager> self(this);
  panelCreated_ = false;
  script::PanelManager::CreatePanel(
      kLogoPanelPath,
      [self](engine::GameObject* panel) {
        if (self) self->OnLogoPanelCreated(panel);
      },
      true, {},
      // A panel that carries no logo screen is never closed by the screens
      // after it (they close the logo through its view): it is no logo.
      script::PanelManager::NeedsView<UI_Logo_Panel>("logo screen"));
  // A panel that could not be made, or was no logo (already logged), must not
  // hold the launch.
  if (!panelCreated_) StartRoutine(DelayShowUpdate());
}

void LogoManager::OnLogoPanelCreated(engine::GameObject* panel) {
  panelCreated_ = true;
  StartRoutine(DelayShowUpdate());
  m_LogoPanel = engine::Ref<UI_Logo_Panel>(panel ? panel->GetComponent<UI_Logo_Panel>() : nullptr);
}

engine::Routine LogoManager::DelayShowUpdate() {
  co_await engine::WaitForSeconds{kUpdateDelaySeconds};
  ActivateUpdateObject();
}

void LogoManager::ActivateUpdateObject() {
  engine::GameObject* update = m_ResourceUpdate.get();
  if (update && !update->activeSelf()) update->SetActive(true);
}

namespace {
// The launch scene's objects: the update object, off, and the logo that
// switches it on.
void BuildLaunchScene() {
  engine::GameObject* update = engine::GameObject::Create("ResourceUpdate");
  update->SetActive(false);
  update->AddComponent<ResourceUpdateModule>();
  engine::GameObject* logo = engine::GameObject::Create("LogoManager");
  logo->AddComponent<LogoManager>()->m_ResourceUpdate = engine::Ref<engine::GameObject>(update);
}
}  // namespace

void RegisterLogoScene() {
  RegisterLogoPanelComponent();
  engine::SceneManager::RegisterScene(kLogoScene, &BuildLaunchScene);
}

void RegisterLauncherSceneOfTheUpdate() {
  RegisterLogoPanelComponent();
  engine::SceneManager::RegisterScene(kLauncherScene, &BuildLaunchScene);
}

void ResetLogoForTests() {
  LogoManager::IsFirstTime = true;
  Applier() = nullptr;
}

namespace {
// The logo's first-time flag and applier.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "launch::LogoManager", engine::reset_rank::kLaunch, [] { ResetLogoForTests(); }};
}  // namespace

}  // namespace launch
