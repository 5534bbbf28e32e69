#include "client/wiring.h"

#include "client/probe.h"
#include "client/screen_capture.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/background_write.h"
#include "assets/bundle_load_manager.h"
#include "assets/bundle_packer.h"
#include "assets/loaded_ab.h"
#include "assets/resource_manager.h"
#include "assets/upper_layers.h"
#include "audio/audio_ctrl.h"
#include "audio/audio_manager.h"
#include "audio/battle_layer.h"
#include "audio/camera_layer.h"
#include "audio/login_layer.h"
#include "audio/lua_bindings.h"
#include "audio/play_sound_id.h"
#include "battle/core_layer.h"
#include "battle/install.h"
#include "battle/upper_layers.h"
#include "camera/camera_module.h"
#include "camera/core_layer.h"
#include "camera/install.h"
#include "camera/upper_layers.h"
#include "characters/actor_ctrl_base.h"
#include "characters/doll_control.h"
#include "characters/install.h"
#include "characters/upper_layers.h"
#include "characters/ui_models_install.h"
#include "config/client_config.h"
#include "config/command_line_reader.h"
#include "config/core_layer.h"
#include "config/lua_bindings.h"
#include "config/debug_config.h"
#include "config/language_components.h"
#include "config/language_service.h"
#include "config/script_services.h"
#include "config/sources.h"
#include "config/string_const.h"
#include "core/boot.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/main_behaviour.h"
#include "core/manager_types.h"
#include "core/names.h"
#include "core/services.h"
#include "demos/install.h"
#include "effects/core_layer.h"
#include "effects/device/device_profile.h"
#include "effects/device/device_tool.h"
#include "effects/install.h"
#include "engine/audio/audio_device.h"
#include "engine/render/gpu_context.h"
#include "engine/render/gpu_device.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/profiler.h"
#include "engine/text/font_library.h"
#include "ui/text/install_text.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/prefs.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphics.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "gestures/gesture_kit.h"
#include "gestures/install.h"
#include "launch/config/install_launch_config.h"
#include "launch/config/notice_manager.h"
#include "launch/install_launcher.h"
#include "launch/launch_manager.h"
#include "launch/logo/logo_manager.h"
#include "launch/ui_res_update_panel.h"
#include "launch/resource_update_module.h"
#include "login/core_layer.h"
#include "login/install_login.h"
#include "login/screens/install_screens.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "login/login_manager.h"
#include "login/upper_layers.h"
#include "net/core_layer.h"
#include "net/message_manager.h"
#include "net/net.h"
#include "net/net_host.h"
#include "net/upper_layers.h"
#include "scenes/adventure/install.h"
#include "scenes/adventure/install_preview.h"
#include "scenes/adventure/level/install.h"
#include "scenes/social/core_layer.h"
#include "scenes/social/home_guild_install.h"
#include "scenes/install.h"
#include "scenes/social/install.h"
#include "scenes/social/town_install.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/social/island_install.h"
#include "script/install.h"
#include "script/lua_behaviour.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"
#include "script/util.h"
#include "sdk/core_layer.h"
#include "sdk/login_layer.h"
#include "sdk/lua_bindings.h"
#include "sdk/net_layer.h"
#include "sdk/publisher/install_publisher.h"
#include "sdk/script_layer.h"
#include "sdk/state_layer.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/sdk_scenario.h"
#include "sdk/sdk_manager.h"
#include "sdk/services/sdk_push_service.h"
#include "sdk/services/vask_share_manager.h"
#include "state/upper_layers.h"
#include "state/install_state.h"
#include "story/install.h"
#include "story/install_preview.h"
#include "assets/download_manager.h"
#include "assets/lua_bindings.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/install.h"
#include "ui/richtext/install.h"
#include "ui/root/messagebox/install_messagebox.h"
#include "ui/scroll/install_scroll.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/messagebox/ui_messagebox_update.h"
#include "ui/root/overlays/install_overlays.h"
#include "ui/root/install_root.h"
#include "ui/root/net_layer.h"
#include "ui/root/ui_manager.h"
#include "ui/root/tools/install_tools.h"
#include "ui/root/tools/ui_tools.h"
#include "ui/root/widgets/install_widgets.h"
#include "ui/transitions/lua_bindings.h"
#include "ui/tween/install_tweens.h"
#include "util/wordfilter/bad_word_filter_manager.h"
#include "util/debug_log.h"
#include "util/debug_log_view.h"
#include "util/files.h"
#include "util/ftp/ftp_tool.h"

#ifndef ZQ_PACKED_DATA_DIR
#define ZQ_PACKED_DATA_DIR ""
#endif

namespace client {

namespace fs = std::filesystem;

namespace {

// The registry entries under "ResourceManager" and "BundleManager". The
// asset layer's managers are single instances of their own (GetInst); the
// start-up command registers a component for each name, separate from those
// instances, and the resource entry answers the core's accessor by handing
// on to the single resource manager.
class ResourceManagerEntry : public engine::Behaviour, public core::IResourceManager {
 public:
  bool ResourceLoadOk() const override {
    auto* rm = assets::ResourceManager::GetInst();
    return rm && rm->ResourceLoadOk();
  }
  void LoadResource(std::function<void()> onLoaded) override {
    if (auto* rm = assets::ResourceManager::GetInst()) rm->LoadResource(std::move(onLoaded));
  }
};
class BundleManagerEntry : public engine::Behaviour {};

// The scripts' share of the message handlers' calls: the script bridge
// stands below the session, so the wiring fills it over the script state
// manager.
class ClientNetScripts final : public net::IScriptLayer {
 public:
  void CallEnterGame(bool entered) override { script::LuaManager::CallModule("EnterGame", "Enter", entered); }
};

// The model layer finds scene objects (the shadow projector) the way the
// scene scheduler does; the scheduler stands beside it, so the wiring fills
// its scene layer.
class ClientCharactersScenes final : public characters::IScenesLayer {
 public:
  engine::GameObject* Find(const std::string& nameOrPath) override {
    return scenes::SceneSchedulerNative::Find(nameOrPath);
  }
};

// The configuration's share of the bundle system's calls: the configuration
// stands beside the bundle system, so the wiring fills it over the debug
// configuration and the launcher texts.
class ClientAssetsConfig final : public assets::IConfigLayer {
 public:
  std::string ConfigType() override {
    return config::DebugConfig::Instance().GetConfigType().value_or(std::string());
  }
  std::string DefaultUIConfigType() override {
    return config::DebugConfig::Instance().GetDefaultUIConfigType().value_or(std::string());
  }
  std::string CurrentLanguage() override { return config::StringConst::GetNowLanguage(); }
  std::string LauncherText(int id) override {
    const std::string* t = config::StringConst::GetText(id);
    return t ? *t : std::string();
  }
};

bool& Wired() {
  static bool w = false;
  return w;
}
int& LauncherHook() {
  static int id = 0;
  return id;
}
bool& HandedOver() {
  static bool h = false;
  return h;
}
struct LaunchChoice {
  bool resourceUpdate = true;
  bool exitAtLogin = false;
  std::string fileServerUrl;
  bool acceptPatch = false;
  bool play = false;
};
LaunchChoice& Launch() {
  static LaunchChoice c;
  return c;
}
// The platform account the demo's player signs in with.
constexpr const char* kDemoPlatformAccount = "demo-platform-ticket";
// The native SDK callbacks of --sdk-scenario, played once the receiver stands.
std::optional<std::vector<sdk::SdkScenario::Entry>>& SdkScenario() {
  static std::optional<std::vector<sdk::SdkScenario::Entry>> s;
  return s;
}
int& ExitHook() {
  static int id = 0;
  return id;
}
int& PatchAnswerHook() {
  static int id = 0;
  return id;
}
bool& LoginReached() {
  static bool r = false;
  return r;
}

// Configuration files are read from the configuration bundles once the
// bundle that holds the file is loaded. Before that (the launcher's first
// texts come before the start-up preload, and again after every reset of
// the bundles) they are read from the packaged files; the text tables so
// read are loaded again as soon as their bundle is in.
struct PackagedTexts {
  bool read = false;  // the shared texts came from the packaged files
  std::size_t bundlesSeen = static_cast<std::size_t>(-1);  // loaded count at the last look
};
PackagedTexts& TextsFromPackage() {
  static PackagedTexts t;
  return t;
}
int& TextsHook() {
  static int id = 0;
  return id;
}
// Whether a bundle of that name (in any variant) is loaded.
bool BundleLoaded(const assets::AssetBundleModule& bundles, std::string_view base) {
  for (const auto& entry : bundles.loadedBundles()) {
    if (!entry.second) continue;
    const std::string_view name = entry.first;
    if (name.substr(0, name.find('.')) == base) return true;
  }
  return false;
}
const std::string& TextTablesBundle() {
  static const std::string name = assets::ScriptBundleName("Config/string/StringConfig_Hint");
  return name;
}
std::optional<std::string> ReadConfigFile(std::string_view name) {
  const std::string file(name);
  const assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
  if (bundles && BundleLoaded(*bundles, assets::ScriptBundleName("Config/" + file)))
    return assets::ResourceManager::LoadMultiLngConfigBytes(file);
  if (name.starts_with("string/")) TextsFromPackage().read = true;
  return config::ConfigSources::DefaultConfigReader(name);
}
// Once per frame while texts from the packaged files are in use: when the
// text tables' bundle has come in, the shared texts are loaded again from it.
void ReloadTextsOnceTheirBundleIsIn() {
  PackagedTexts& t = TextsFromPackage();
  if (!t.read) return;
  const assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
  if (!bundles || bundles->loadedBundles().size() == t.bundlesSeen) return;
  t.bundlesSeen = bundles->loadedBundles().size();
  if (!BundleLoaded(*bundles, TextTablesBundle())) return;
  t = PackagedTexts{};
  config::LanguageService::ReloadShared();
}

// The boot scene of a launch through the resource update: it holds the
// global generator and hands over to the logo scene at once; the framework
// starts only once the launch has passed its version gate, in the login
// scene. The global generator is kept across the scene loads of the launch,
// so that the framework's start-up finds it there and gives it the
// application view.
class BootToLogo : public engine::Behaviour {
 public:
  void Start() override { engine::SceneManager::LoadScene(launch::kLogoScene); }
};

void BuildBootToLogoScene() {
  engine::Object::DontDestroyOnLoad(engine::GameObject::Create("GlobalGenerator"));
  engine::GameObject::Create("Boot")->AddComponent<BootToLogo>();
}

// What the update module's launch hands on to the framework and the login flow.
void WireResourceUpdate() {
  auto& ru = launch::ResourceUpdateModule::hooks();
  ru.bootFramework = [] {
    core::BootFramework();
    net::NetHost::Ensure();
  };
  ru.showLoginPanel = [] {
    if (auto* m = login::LoginManager::Instance()) m->ShowLoginPanel();
    engine::Debug::Log("[Login] the login screen is up");
    LoginReached() = true;
    // The update module and its screen stay until the login screen is up:
    // that screen's start releases them.
  };
  ru.closeSession = [] { net::Net::Instance().Close(); };
  ru.jumpToCheckUpdate = [] {
    if (auto* m = login::LoginManager::Instance()) m->JumpToCheckUpdate();
  };
  launch::ResourceUpdateModule::InstallResourceUpdateLayer();
}

// The button that answers the large-patch question on screen: the notice
// panel's when the notice shows in its panel, else the message box's OK;
// null while neither is on show.
engine::GameObject* PatchQuestionButton() {
  auto* panel = dynamic_cast<login::UI_LoginNotice_Panel_Update*>(launch::NoticeManager::Instance().HeldPanel());
  if (engine::GameObject* b = panel ? panel->ButtonObject() : nullptr; b && b->activeInHierarchy()) return b;
  if (!ui::UI_MessageBox_Manager::Exists()) return nullptr;
  ui::UI_MessageBox_Update* box = ui::UI_MessageBox_Manager::GetInst()->BoxView();
  if (!box || !box->gameObject()->activeInHierarchy()) return nullptr;
  return box->Resolve(box->btn_ok);
}

// --accept-patch: an unattended run says yes to the large-patch question as
// a player does, with a tap on the button of the box once it is on show
// (the tap lands at the next frame's start; until the question is answered
// a tap that did not reach the button is tried again).
void WireAcceptPatch() {
  if (PatchAnswerHook()) return;
  PatchAnswerHook() = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [] {
    launch::ResourceUpdateModule* m = launch::ResourceUpdateModule::GetInst();
    if (!m || !m->IsAskingPatchQuestion()) return;
    engine::GameObject* button = PatchQuestionButton();
    if (button && engine::Input::InjectTapOn(button))
      engine::Debug::Log("[Launch] --accept-patch: a tap on the patch question's button, answered yes");
  });
}

// What the demo's player scripts get: DEMO_PLAY tells them to play (they
// act through the scripts' injected input, as a player would), DemoPlay.Stage
// names the stage they play, DemoPlay.Capture asks for a screen capture,
// and DemoPlay.Finish ends the run once they are done, DemoPlay.Fail when
// they cannot go on.
struct DemoRun {
  std::string stage = "the launch, before the demo's scripts started";
  bool ended = false;
};
DemoRun& Demo() {
  static DemoRun d;
  return d;
}

// Writes the demo's closing line (the head and the script's text, read in
// place): on the stack when it fits, so that ending the run allocates nothing.
void LogDemoLine(engine::LogType type, std::string_view head, std::string_view text) {
  char line[256];
  if (head.size() + text.size() <= sizeof line) {
    head.copy(line, head.size());
    text.copy(line + head.size(), text.size());
    engine::Debug::Write(type, std::string_view(line, head.size() + text.size()));
  } else {
    engine::Debug::Write(type, std::string(head).append(text));
  }
}

struct DemoPlay {
  static void Finish(std::string_view text) {
    LogDemoLine(engine::LogType::Log, "[Demo] ", text);
    Demo().ended = true;
    engine::Application::Quit(0);
  }
  static void Fail(std::string_view text) {
    LogDemoLine(engine::LogType::Error, "[Demo] stopped: ", text);
    Demo().ended = true;
    engine::Application::Quit(1);
  }
  static void Stage(std::string_view name) { Demo().stage.assign(name); }
  static void Capture(const std::string& name) { ScreenCapture::Request(name); }
};

void WireDemoPlay() {
  static engine::OncePerWorld once;
  if (!once.First()) return;
  script::LuaManager::AddBinder([](lua::State& s) {
    s.SetGlobal("DEMO_PLAY", true);
    s.BindClass<DemoPlay>("DemoPlay")
        .Static("Finish", &DemoPlay::Finish)
        .Static("Fail", &DemoPlay::Fail)
        .Static("Stage", &DemoPlay::Stage)
        .Static("Capture", &DemoPlay::Capture);
  });
}

// The layers that the start-up wiring of a layer does not register itself
// (script, assets, launcher and UI do, in their Install calls).
void RegisterLayers() {
  auto& l = core::GetLayers();
  l.net = &net::CoreLayer();
  l.config = &config::CoreLayer();
  l.login = &login::CoreLayer();
  l.scenes = &scenes::CoreLayer();
  l.camera = &camera::CoreLayer();
  l.battle = &battle::CoreLayer();
  l.effects = &effects::CoreLayer();
  l.sdk = &sdk::CoreLayer();
  // The device layer: the login's blurred backdrop, the camera module's
  // field-of-view adapter, the bundle module's memory class.
  login::GetUpperLayers().effects = &effects::LoginLayer();
  camera::GetUpperLayers().effects = &effects::CameraLayer();
  assets::GetUpperLayers().device = &effects::AssetsLayer();
  // The login flow and its screens sign in and out through the SDK.
  login::GetUpperLayers().sdk = &sdk::LoginLayer();
  // The script helpers reach the SDK; the player record reports its
  // changed values to it.
  script::GetUpperLayers().sdk = &sdk::ScriptLayer();
  state::GetUpperLayers().sdk = &sdk::StateLayer();
  // The message handlers reach the login flow, the player state with the
  // server clock, the scripts, the SDK and the UI; the script helpers and
  // the login flow reach the player state.
  login::InstallLogin();
  state::InstallState();
  // The login screens: their templates' component kinds and script names,
  // and their music and sounds.
  login::InstallLoginScreens();
  login::GetUpperLayers().audio = &audio::LoginLayer();
  // The battle timelines lower the music while they play and play their
  // skill sounds through the audio manager.
  battle::GetUpperLayers().audio = &audio::BattleLayer();
  // The camera module places the listener; camera configurations play
  // their sounds by audio id.
  camera::GetUpperLayers().audio = &audio::CameraLayer();
  static ClientCharactersScenes charactersScenes;
  characters::GetUpperLayers().scenes = &charactersScenes;
  static ClientNetScripts netScripts;
  auto& n = net::GetUpperLayers();
  n.script = &netScripts;
  n.sdk = &sdk::NetLayer();
  n.ui = &ui::NetLayer();
}

void WireManagers() {
  using core::ManagerName;
  using core::ManagerTypes;
  ManagerTypes::Install<login::LoginManager>(ManagerName::LoginManager);
  ManagerTypes::Install<scenes::SceneSchedulerNative>(ManagerName::SceneScheduler);
  ManagerTypes::Install<BundleManagerEntry>(ManagerName::BundleManager);
  ManagerTypes::Install<ResourceManagerEntry>(ManagerName::Resource);
  ManagerTypes::Install<audio::AudioManager>(ManagerName::AudioMgr);
  ManagerTypes::Install<sdk::SDKPushService>(ManagerName::PushMgr);
  ManagerTypes::Install<sdk::VaskShareManager>(ManagerName::VaskShareManager);
}

void WireLayerHooks() {
  // Configuration tables for the word filter come through the resource manager.
  util::BadWordFilterManager::SetTableSource([](const std::string& name) -> std::optional<std::string> {
    try {
      return assets::ResourceManager::LoadConfig(name);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[BadWordFilterManager]") + e.what());
      return std::nullopt;
    }
  });

  // Script bridge: bindings of the configuration, sound ids and the audio manager.
  // Binders and component kinds are added once per world (again after each reset).
  static engine::OncePerWorld once;
  once([] {
    config::RegisterConfigComponents();
    // The models' voice-clip holders travel in their templates.
    audio::AudioCtrl::RegisterComponent();
    audio::PlaySoundID::RegisterComponent();
    audio::InstallAudioBindings();
    // A clip a template names sounds with the loaded bundles' clip of that name.
    engine::AudioClip::SetResolver([](const std::string& name) -> std::shared_ptr<engine::AudioClip> {
      assets::AssetBundleModule* abm = assets::AssetBundleModule::GetInst();
      if (!abm) return nullptr;
      for (const auto& [bundle, loaded] : abm->loadedBundles())
        if (auto clip = std::dynamic_pointer_cast<engine::AudioClip>(loaded->GetAsset(name, "audio"))) return clip;
      return nullptr;
    });
    script::LuaManager::AddBinder(&config::BindConfig);
    script::LuaManager::AddBinder(&sdk::BindSdk);
    // The publisher SDK: its screens' component kinds and script names.
    sdk::InstallPublisherSdk();
  });
  script::LuaManager::SetSwitchSource([] {
    const config::DebugConfig& d = config::DebugConfig::Instance();
    script::PreambleSwitches sw;
    sw.gmViewFlag = d.GMViewFlag();
    sw.internalPay = d.IsOpenInternalPay();
    sw.giftCenterActivityOpen = d.IsGiftCenterActivityOpen();
    return sw;
  });
  script::LuaBehaviour::SetSoundIdReader([](engine::GameObject* go) -> int {
    auto* id = go ? go->GetComponent<config::SoundID>() : nullptr;
    return id ? id->soundID : -1;
  });
  script::LuaBehaviour::SetSoundPlayer([](engine::Object* mgr, int type, int id) {
    if (auto* audioMgr = dynamic_cast<audio::AudioManager*>(mgr))
      audioMgr->Play(static_cast<audio::SoundType>(type), id);
  });

  // The FTP tool's account as the deployment provisions it (none is built in).
  if (const fs::path ftp = fs::path(engine::Application::dataPath()) / "Resources" / "FtpSettings.json"; util::IsFile(ftp))
    (void)util::FTPTool::LoadSettings(ftp);

  // The launcher texts settle their language on the player's saved choice as
  // the bundle module reads it (the module's reset drops the name it keeps,
  // so a language chosen since shows after a reset); while no module exists
  // the preference is read afresh at each settling.
  config::StringConst::SetSavedLanguageSource([]() -> std::optional<std::string> {
    assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
    if (!bundles) {
      config::SavedLanguage::Reset();
      return config::SavedLanguage::GetSavedLanguageName();
    }
    std::string name = bundles->GetSavedLanguageName();
    if (name.empty()) return std::nullopt;
    return name;
  });

  // Configuration files and the text tables: from the configuration bundles
  // once they are loaded (see ReadConfigFile).
  config::ConfigSources::SetConfigReader(&ReadConfigFile);
  if (!TextsHook())
    TextsHook() = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, &ReloadTextsOnceTheirBundleIsIn);

  // Interface texts of the language service for the script helpers.
  script::Util::SetLocalisedTextSource([](int id) {
    return config::LanguageService::Instance().GetFromFile(config::TextType::INTERFACE, id).value_or(std::string());
  });

  // Bundles: read from the download folder when it holds them, else packaged;
  // variants follow the debug configuration and the launcher's language.
  launch::ResourceUpdateModule::InstallBundleSource();
  assets::BundleLoadManager::SetSysLog([](const std::string& line, const char* source) {
    util::DebugLog::FileLog(util::FLTEnum::SysLog, line, source);
  });
  static ClientAssetsConfig assetsConfig;
  assets::GetUpperLayers().config = &assetsConfig;
  // Touch gestures for the input manager.
  gestures::InstallGestures();
}

// The UI layer: root, boxes, overlays, the scripts' helper library, widgets,
// and what the lower layers ask of them.
void WireUi() {
  static engine::OncePerWorld once;
  once([] {
    ui::InstallWidgets();
  });
  ui::InstallUiRoot();
  ui::InstallTweens();
  ui::InstallTransitions();
  ui::InstallMessageBoxes();
  ui::InstallOverlays();
  ui::InstallUiTools();
  ui::InstallTextWidgets();
  ui::InstallScroll();
  ui::InstallInteraction();
  ui::InstallRichText();
  ui::UITools::SetEventSystemSource([] { return ui::UIManager::UIEventSystem(); });
  // The bubbles see through the camera module's camera, stand on their
  // doll's head mark and grey their background with the helper library.
  ui::BubbleInfo::Hooks& bubbles = ui::BubbleInfo::hooks();
  bubbles.currentCamera = []() -> engine::Camera* {
    std::shared_ptr<camera::CameraModule> m = camera::FindCameraModule();
    return m ? m->GetCamera() : nullptr;
  };
  bubbles.headMark = [](engine::GameObject* go) -> engine::Transform* {
    auto* doll = go->GetComponent<characters::DollControl>();
    characters::ActorCtrlBase* actor = doll ? doll->ActorCtrl() : nullptr;
    if (!actor) return nullptr;
    engine::GameObject* node = actor->GetRoot(characters::RootType::ROOT_BUFF);
    if (!node) node = actor->GetRoot(characters::RootType::NAME_01);
    return node ? node->transform() : nullptr;
  };
  bubbles.headMarkComing = [](engine::GameObject* go) {
    auto* doll = go->GetComponent<characters::DollControl>();
    return doll && doll->IsLoadingModel();
  };
  bubbles.setGrayImage = [](engine::Image* image, bool gray) { ui::UITools::SetGrayImageType(image, gray); };
  // A template's image finds the sprite it names in a loaded bundle (its
  // own, or one it depends on), else among the built-in resources.
  engine::Image::SetTemplateSpriteLookup([](const std::string& name) -> std::shared_ptr<engine::Sprite> {
    if (auto* bundles = assets::AssetBundleModule::GetInst())
      if (auto s = std::dynamic_pointer_cast<engine::Sprite>(bundles->FindLoadedAsset(name, "sprite"))) return s;
    if (!engine::Resources::IsSafePath(name)) return nullptr;
    return engine::Resources::Load<engine::Sprite>(name);
  });
  config::LanguageImage::SetSpriteSetter([](engine::Image* image, config::UIConfigTypeEnum type, std::int32_t id) {
    ui::UITools::SetImageSprite(image, static_cast<int>(type), id);
  });
  assets::DownloadManager::hooks().hintText = [](int id) {
    return config::LanguageService::Instance().GetFromFile(config::TextType::HINT, id).value_or(std::string());
  };
}

}  // namespace

std::string DefaultPersistentDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "zqclient").string();
  if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/zqclient").string();
  return "persistent";
}

std::string FindBundleDir(const std::string& dataDir) {
  std::error_code ec;
  const std::string platform = assets::AssetBundleModule::GetPlatformName();
  if (fs::is_directory(fs::path(dataDir) / platform, ec)) return dataDir;
  const std::string packed = ZQ_PACKED_DATA_DIR;
  if (!packed.empty() && fs::is_directory(fs::path(packed) / platform, ec)) return packed;
  return dataDir;
}

bool ApplySettings(const BootSettings& st, std::string& error) {
  std::error_code ec;
  if (st.dataDir.empty() || !fs::is_directory(st.dataDir, ec)) {
    error = "client: data folder '" + st.dataDir + "' does not exist (give one with --data DIR)";
    return false;
  }
  // The built-in resources come with the data folder; without them nothing
  // of the client can start (its configuration, network settings, templates).
  if (!fs::is_regular_file(fs::path(st.dataDir) / "Resources" / "ClientConfig.json", ec)) {
    error = "client: the data folder '" + st.dataDir +
            "' holds no built-in resources (Resources/ClientConfig.json is missing); give the client's data folder "
            "with --data DIR";
    return false;
  }
  // The session's settings (the key shared with the game server) come with
  // the data, as the deployment provisions them.
  const std::optional<net::NetConfig> netConfig =
      net::NetConfig::FromFile((fs::path(st.dataDir) / "Resources" / "NetConfig.json").string(), &error);
  if (!netConfig) {
    error = "client: " + error;
    return false;
  }
  net::Net::SetDeploymentConfig(*netConfig);
  // Every text is laid out and drawn on the default font: without its file
  // the client cannot show a word, so it stops here naming the file.
  if (!st.fontFile.empty()) engine::FontLibrary::SetDefaultFontPath(st.fontFile);
  if (!engine::FontLibrary::CheckDefaultFont(error) ||
      !engine::FontLibrary::LoadTable((fs::path(st.dataDir) / "Resources" / "Fonts.json").string(),
                                      fs::absolute(st.dataDir, ec).lexically_normal().string(), error)) {
    error = "client: " + error;
    return false;
  }
  const std::string persistent = st.persistentDir.empty() ? DefaultPersistentDir() : st.persistentDir;
  fs::create_directories(persistent, ec);
  if (ec || !fs::is_directory(persistent, ec)) {
    error = "client: cannot create the persistent folder '" + persistent + "'" + (ec ? ": " + ec.message() : "");
    return false;
  }
  const std::string data = fs::absolute(st.dataDir, ec).lexically_normal().string();
  // The client is the Android build; its packaged bundles sit under "Android/".
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath(data);
  engine::Application::SetStreamingAssetsPath(data);
  engine::Application::SetPersistentDataPath(fs::absolute(persistent, ec).lexically_normal().string());
  engine::Screen::SetResolution(st.screenWidth, st.screenHeight);
  // The device's facts: this machine's, with what --device says over them.
  effects::DeviceProfile device = effects::DeviceProfile::FromSystem();
  if (std::string why; !device.Parse(st.device, why)) {
    error = "client: --device: " + why;
    return false;
  }
  device.Apply();
  const std::string bundles = st.bundleDir.empty() ? FindBundleDir(data) : st.bundleDir;
  launch::ResourceUpdateModule::SetPackagedFolder(fs::absolute(bundles, ec).lexically_normal().string());
  // A damaged preferences file is reported by the preferences themselves,
  // once, with what was found and where the old file went.
  (void)engine::PlayerPrefs::Open(fs::path(engine::Application::persistentDataPath()) / "prefs.json");
  config::CommandLineReader::SetCommandLineArgs(st.gameArgs);
  config::Client::SetFileServerOverride(st.fileServerUrl);
  // The demo's pay callback is its publisher server's: it moves with the
  // server the command line names, as the file server's address does.
  config::Client::SetPayCallbackServer(st.publisherUrl);
  // Sound: the output device in a real-time run when there is one; the
  // loopback device, rendering on the frame clock, in a fixed-step run or
  // when the mix goes to a file.
  engine::AudioDevice::PreferOutputDevice(st.realTime && st.audioWav.empty());
  if (!st.audioWav.empty() && !engine::AudioDevice::Get().OpenWav(st.audioWav, error)) {
    error = "client: cannot write the audio file '" + st.audioWav + "': " + error;
    return false;
  }
  if (!sdk::ApplyPublisherSettings(data, st.publisherUrl, st.publisherCertificate, &error)) {
    error = "client: " + error;
    return false;
  }
  if (!st.sdkScenario.empty()) {
    std::vector<sdk::SdkScenario::Entry> callbacks;
    if (!sdk::SdkScenario::Read(st.sdkScenario, callbacks, error)) {
      error = "client: " + error;
      return false;
    }
    SdkScenario() = std::move(callbacks);
  }
  Launch() = LaunchChoice{st.resourceUpdate, st.exitAtLogin, st.fileServerUrl, st.acceptPatch, st.play};
  ScreenCapture::SetFolder(st.play ? st.capturesDir : std::string());
  return true;
}

void WireLayers() {
  script::InstallScriptBridge();
  assets::InstallCoreServices();
  assets::InstallAssetFrameHooks();
  config::InstallScriptServices();
  assets::InstallScriptServices();
  RegisterLayers();
  WireManagers();
  WireLayerHooks();
  WireUi();
  // The scene scheduler's script names, loading panel view and the bundle
  // system's question; its collection policy follows the device's memory class.
  scenes::InstallScenes([] { return static_cast<scenes::DeviceLevel>(effects::DeviceTool::MemoryLevel()); });
  // The effects' component kinds and script names; the logo
  // scene applies the stored graphic level through the device tool.
  effects::InstallEffects();
  launch::LogoManager::SetGraphicLevelApplier([](int level) { effects::DeviceTool::ApplyGraphicLevel(level); });
  // The profiler's managed heap is the script state's (LuaJIT reports what it
  // uses, not a reserve of its own beyond that).
  engine::Profiler::SetManagedHeapSource([] {
    engine::Profiler::Heap h;
    script::LuaManager* lm = script::LuaManager::Find();
    lua::State* st = lm ? lm->state() : nullptr;
    if (lua_State* L = st ? st->L() : nullptr) {
      h.used = static_cast<std::int64_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
      h.size = h.used;
    }
    return h;
  });
  // The cameras' component kinds and script names.
  camera::InstallCameras();
  // The models shown inside the UI, the turn by touch and the material helpers.
  characters::InstallUIModels();
  // The character models and the battle's actors: component kinds, script
  // names, the resource manager's actor controller and the dolls' effects.
  characters::InstallCharacters();
  battle::InstallBattle();
  // Story dialogues and drama texts: component kinds, script names and
  // LuaHelper's dialogue manager.
  story::InstallStory();
  // The scenes that walk characters: the movement controller, the scene
  // doll base and chat bubbles (component kinds and script names).
  scenes::InstallAdventure();
  // The developer preview scenes' components (adventure content, dialogues)
  // and the curve point record of the developer test scripts.
  scenes::InstallAdventurePreview();
  story::InstallDialoguePreview();
  // With the hologram control, underwater fog, HP bars and highlight holder.
  scenes::InstallSocial();
  // The home and guild scenes: their controllers' component kinds, script
  // names and LuaHelper's look-ups of them.
  scenes::InstallHomeAndGuild();
  // The island scene's controller and screen: component kinds and script names.
  scenes::InstallIsland();
  // The town's controller: its script names and LuaHelper's look-up.
  scenes::InstallTown();
  // The adventure levels' controller: its component kind and script names.
  scenes::InstallAdventureLevel();
  // The developers' test harnesses and demos: component kinds and script names.
  demos::InstallDemos();
  // The deferred start a scene may carry.
  core::LazyMain::Register();
  // The debug log's on-screen overlay a scene may carry.
  util::DebugLogView::Install();
  // The launcher's checks, flags and logo panel; the launch tables' bindings.
  launch::InstallLauncher();
  launch::InstallLaunchConfig();
  if (Launch().resourceUpdate) WireResourceUpdate();
  if (Launch().resourceUpdate && Launch().acceptPatch) WireAcceptPatch();
  if (Launch().play) WireDemoPlay();
  Wired() = true;
}

void StartGame() {
  // The SDK's receiver object stands before the platform can answer anything.
  sdk::SDKManager::Instance();
  // This build's push bridge is the stand-in native side's.
  sdk::SDKPushService::bridgeClassName = std::string(sdk::NativeSdkStandIn::kPushBridgeClass);
  if (SdkScenario()) {
    // The scenario's frames count from the frame the scripts started (the
    // frame a --lua probe runs), so that the game can ask before the SDK answers.
    static int hook = 0;
    if (!hook) {
      hook = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [] {
        if (!core::GameManager::initialize || !SdkScenario()) return;
        sdk::SdkScenario::Play(std::move(*SdkScenario()));
        SdkScenario().reset();
      });
    }
    sdk::NativeSdkStandIn::AutoAnswer = false;
  } else if (Launch().play) {
    // The demo's player signs in on the platform's own sign-in view: this
    // build's platform answers the sign-in with the demo's account.
    sdk::NativeSdkStandIn::AutoLoginInfo = std::string(kDemoPlatformAccount);
  }
  // The publisher SDK's object, which initialises the SDK when it starts.
  sdk::StartPublisherSdk();
  launch::RegisterLauncherScene();
  login::RegisterLoginScene();
  if (Launch().exitAtLogin && !ExitHook()) {
    ExitHook() = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [] {
      if (!LoginReached() || !core::GameManager::initialize) return;
      engine::Debug::Log("[Launch] the login scene stands; the client quits");
      engine::Application::Quit(0);
    });
  }
  if (Launch().resourceUpdate) {
    launch::RegisterLogoScene();
    // A return to the launcher goes through the update check again.
    launch::RegisterLauncherSceneOfTheUpdate();
    launch::UI_ResUpdate_Panel_Update::Register();
    engine::SceneManager::RegisterScene(std::string(core::kBootScene), &BuildBootToLogoScene);
    engine::SceneManager::LoadScene(std::string(core::kBootScene));
    return;
  }
  core::Boot();
  // Once the start-up command has made the managers, the boot scene hands
  // over to the launcher; the network session gets its frame host.
  if (!LauncherHook()) {
    LauncherHook() = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [] {
      if (HandedOver()) return;
      if (engine::SceneManager::GetActiveScene().name() != core::kBootScene) return;
      if (!core::AppFacade::Instance().GetManagerObject(core::ManagerName::Game)) return;
      HandedOver() = true;
      LoginReached() = true;
      net::NetHost::Ensure();
      engine::SceneManager::LoadScene(launch::kLauncherScene);
    });
  }
}

void StartDevices() {
  // The context and the UI's program (the others link on their first draw):
  // the first capture does not build them.
  engine::gpu::Ready();
  engine::AudioDevice::Get();
}

void Shutdown() {
  // A run whose frames ran out (the last of --frames, a probe's run) ends as
  // a quit does: the behaviours finish what a quit has them finish (the
  // update's verification lines among it) while the scripts still stand. A
  // run that quit told them already.
  engine::Engine::Get().EndRun();
  try {
    if (auto* lua = core::AppFacade::Instance().GetManager<core::ILuaManager>(core::ManagerName::Lua)) lua->Close();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("client: closing the script state: ") + e.what());
  }
  net::Net::DestroyInstance();
  if (engine::AudioDevice::IsOpen()) engine::AudioDevice::Get().CloseWav();
  engine::PlayerPrefs::Save();
  // The files handed to the background writer land first, then the uploads
  // take what is left of the same deadline.
  const auto deadline = std::chrono::steady_clock::now() + kShutdownDeadline;
  engine::DurableWriter::Get().Stop(deadline);
  // So do the files the frames' routines are writing off the frame (a
  // launch file's copy, a stored bundle, the manifest's promotion): cut off
  // at the process's end, a write would be lost with its temporary file left.
  if (!assets::WaitForFileWorkOffFrame(deadline))
    engine::Debug::LogWarning("client: file writes off the frame not ended at the quit's deadline");
  util::FTPTool::WaitForUploads(kShutdownDeadline, deadline);
  util::FileLogDebug::Shutdown();
}

bool DemoEnded() { return Demo().ended; }
const std::string& DemoStage() { return Demo().stage; }

void ResetForTests() {
  if (LauncherHook()) engine::Engine::Get().RemoveFrameHook(LauncherHook());
  LauncherHook() = 0;
  if (ExitHook()) engine::Engine::Get().RemoveFrameHook(ExitHook());
  ExitHook() = 0;
  if (PatchAnswerHook()) engine::Engine::Get().RemoveFrameHook(PatchAnswerHook());
  PatchAnswerHook() = 0;
  if (TextsHook()) engine::Engine::Get().RemoveFrameHook(TextsHook());
  TextsHook() = 0;
  TextsFromPackage() = PackagedTexts{};
  config::ConfigSources::SetConfigReader({});
  HandedOver() = false;
  LoginReached() = false;
  Launch() = LaunchChoice{};
  Demo() = DemoRun{};
  ScreenCapture::ResetForTests();
  core::ResetServices();
  core::ManagerTypes::ResetToDefaults();
  util::FileLogDebug::Shutdown();
  launch::ResourceUpdateModule::ResetForTests();
  ResetProbeForTests();
  gestures::GestureKit::ResetForTests();
  net::GetUpperLayers() = net::UpperLayers{};
  Wired() = false;
}

namespace {
// The start-up wiring.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "client::Wiring", engine::reset_rank::kClient, [] { ResetForTests(); }};
}  // namespace

}  // namespace client
