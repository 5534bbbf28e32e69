/*
 * Runs the launch behind the update screen and paints its progress, loading pictures and buttons.
 * StartConnectServer starts ConnectServerRoutine, which awaits the connect step, the first-run
 * unpack if one is due, the download and the login hand-over in that order, and returns early
 * where the launch may not go on. ChangeState stores m_CurState, which then decides which labels
 * SetText fills and whether LateUpdate drives the bar. A widget the template lacks leaves an empty
 * reference, so the display methods test each one before use.
 */
#include "launch/ui_res_update_panel.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <type_traits>

#include "assets/bundle_load_manager.h"
#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/string_const.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "engine/resources/asset.h"
#include "engine/core/debug.h"
#include "engine/resources/resources.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "launch/config/launch_paths.h"
#include "launch/launch_manager.h"
#include "launch/logo/ui_logo_panel.h"
#include "script/lua_behaviour.h"
#include "script/panel_manager.h"
#include "util/debug_log.h"

namespace launch {

namespace {

// An id without a text gives an empty string, so callers can hand the result straight to a label.
std::string Text(int id) {
  const std::string* t = config::StringConst::GetText(id);
  return t ? *t : std::string();
}

// A null root and a path that finds nothing both give null, so a template without some widget
// leaves that field empty instead of stopping Awake.
engine::GameObject* Child(engine::Transform* root, const char* path) {
  engine::Transform* t = root ? root->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}

template <class T>
engine::Ref<T> ChildComponent(engine::Transform* root, const char* path) {
  engine::GameObject* go = Child(root, path);
  return engine::Ref<T>(go ? go->GetComponent<T>() : nullptr);
}

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
// Switches the whole object that carries the component, not the component alone.
template <class T>
void ShowOf(const engine::Ref<T>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

}  // namespace

UI_ResUpdate_Panel_Update::UI_ResUpdate_Panel_Update()
    : m_JumpUrls{config::Client::Config().LoadingJumpUrl1, config::Client::Config().LoadingJumpUrl2} {}

void UI_ResUpdate_Panel_Update::Register() {
  static engine::OncePerWorld once;
  once([] {
    // The references and the picture interval the panel template gives.
    engine::ComponentRegistry::Register<UI_ResUpdate_Panel_Update>("UI_ResUpdate_Panel_Update", [](auto& f, auto& c) {
      // The quoted keys are the names a template uses for its references, so they have to stay as
      // they are even if a member is renamed.
      f("m_RootObjs", engine::SceneRefList(c.m_RootObjs));
      f("m_BlackBG", engine::SceneRef(c.m_BlackBG));
      f("Text_LoadingDescribe", engine::SceneRef(c.Text_LoadingDescribe));
      f("Text_LoadingSpeed", engine::SceneRef(c.Text_LoadingSpeed));
      f("Slider_ProcessBar", engine::SceneRef(c.Slider_ProcessBar));
      f("m_ObjProcessBar", engine::SceneRef(c.m_ObjProcessBar));
      f("Text_LoadingFileName", engine::SceneRef(c.Text_LoadingFileName));
      f("Button_ResetCache", engine::SceneRef(c.Button_ResetCache));
      f("Text_ResetCache", engine::SceneRef(c.Text_ResetCache));
      f("Node_LoadingImg", engine::SceneRef(c.Node_LoadingImg));
      f("Image_Loading", engine::SceneRef(c.Image_Loading));
      f("m_ShowNextLoadingImgTime", c.m_ShowNextLoadingImgTime);
      f("Button_LoadingImg", engine::SceneRef(c.Button_LoadingImg));
      f("Button_Jump", engine::SceneRefList(c.Button_Jump));
      f("Text_Jump", engine::SceneRefList(c.Text_Jump));
    });
  });
}

void UI_ResUpdate_Panel_Update::Awake() {
  // A template that gives no references (an older one) is read by the
  // names the shipped template uses.
  engine::Transform* root = transform();
  // Fills only a field that is still empty, so a reference the template gave wins over the name
  // lookup. A GameObject field takes the child itself, any other field the component on it, which
  // is why m_ObjProcessBar and Slider_ProcessBar can share one path.
  auto byName = [root]<class T>(engine::Ref<T>& field, const char* path) {
    if (field) return;
    if constexpr (std::is_same_v<T, engine::GameObject>) field = engine::Ref<T>(Child(root, path));
    else field = ChildComponent<T>(root, path);
  };
  if (m_RootObjs.empty())
    if (engine::GameObject* content = Child(root, "Root")) m_RootObjs = {engine::Ref<engine::GameObject>(content)};
  byName(m_BlackBG, "Image_BlackBG");
  byName(Text_LoadingDescribe, "Root/Text_LoadingDescribe");
  byName(Text_LoadingSpeed, "Root/Text_LoadingSpeed");
  byName(m_ObjProcessBar, "Root/ProcessBar");
  byName(Slider_ProcessBar, "Root/ProcessBar");
  byName(Text_LoadingFileName, "Root/Text_LoadingFileName");
  byName(Button_ResetCache, "Root/Button_ResetCache");
  byName(Text_ResetCache, "Root/Button_ResetCache/Text");
  byName(Button_Jump[0], "Root/Button_Jump1");
  byName(Button_Jump[1], "Root/Button_Jump2");
  byName(Text_Jump[0], "Root/Button_Jump1/Text");
  byName(Text_Jump[1], "Root/Button_Jump2/Text");

  if (Text_ResetCache) Text_ResetCache->set_text(Text(kClearCacheTextId));
  byName(Node_LoadingImg, "Node_LoadingImg");
  byName(Image_Loading, "Image_Loading");
  // The picture is its own button: both fields resolve to the same child, so a click on the image
  // reaches ShowNextLoadingImage.
  byName(Button_LoadingImg, "Image_Loading");
  Show(Node_LoadingImg, false);
  // The content stays hidden until ConnectServerRoutine has its configuration and shows it; in the
  // ios_sp variant that routine leaves it hidden.
  SetRootObjsActive(false);
  // Both flags are static, so once ConnectServerRoutine has found the ios_sp variant, a screen
  // that wakes later starts behind the black background as well.
  if (ResourceUpdateModule::IsIOSSPMode) UseBlackBG = true;
  if (UseBlackBG) Show(m_BlackBG, true);
}

void UI_ResUpdate_Panel_Update::Start() {
  // The buttons are bound as every panel's buttons are, through the panel's
  // LuaBehaviour (the panel manager gives every panel one): a click reaches
  // OnClickButton and then plays the button's click sound.
  engine::Ref<UI_ResUpdate_Panel_Update> self(this);
  script::LuaBehaviour* behaviour = gameObject()->GetComponent<script::LuaBehaviour>();
  if (!behaviour) behaviour = gameObject()->AddComponent<script::LuaBehaviour>();
  auto bind = [self, behaviour](const engine::Ref<engine::Button>& b) {
    if (!b) return;
    // The handler keeps a Ref and tests it at click time, because it is stored in the behaviour
    // and not in this panel.
    behaviour->AddClick(b->gameObject(), [self](engine::GameObject* clicked) {
      if (self) self->OnClickButton(clicked);
    });
  };
  bind(Button_LoadingImg);
  bind(Button_ResetCache);
  for (const auto& b : Button_Jump) {
    // Jump buttons start hidden; SetShowJumpButton brings them up later.
    ShowOf(b, false);
    bind(b);
  }
  LoadLoadingImages();
}

// The pictures' names carry their place after the first "_": 0 or below is
// the first picture (outside the cycle), 1 opens the cycle, any other number
// follows in the order the pictures were loaded.
void UI_ResUpdate_Panel_Update::LoadLoadingImages() {
  if (m_LoadingSpritesLoaded) return;
  // Set before loading, so an empty folder also counts as loaded and a second call cannot add the
  // same indices to the cycle twice.
  m_LoadingSpritesLoaded = true;
  m_LoadingSprites = engine::Resources::LoadAll<engine::Sprite>(kLoadingImgPath);
  for (std::size_t i = 0; i < m_LoadingSprites.size(); ++i) {
    const std::string& name = m_LoadingSprites[i]->name();
    const auto bar = name.find('_');
    // Takes everything after the first bar, or the whole name when there is none: "a_12" gives
    // "12", "7" gives "7", and "a_1_2" gives "1_2".
    const std::string digits = bar == std::string::npos ? name : name.substr(bar + 1);
    int number = 0;
    const char* first = digits.data();
    const char* last = first + digits.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // The rest must be a number to its last character. "1_2" stops at the bar, an empty rest has
    // no digits and a value beyond int sets ec; such pictures stay loaded but join neither the
    // cycle nor the first place.
    if (digits.empty() || ec != std::errc() || end != last) continue;
    // Pictures numbered 3, 0, 1, 2 at indices 0 to 3 give a first index of 1 and the order {2, 0,
    // 3}, so the cycle shows 1, 3, 2: numbers above 1 are not sorted. With several at 0 or below,
    // the last one loaded wins.
    if (number <= 0)
      m_FirstLoadingImgIndex = static_cast<int>(i);
    else if (number == 1)
      m_LoadingImgOrder.insert(m_LoadingImgOrder.begin(), static_cast<int>(i));
    else
      m_LoadingImgOrder.push_back(static_cast<int>(i));
  }
}

void UI_ResUpdate_Panel_Update::ShowNextLoadingImage() {
  if (m_LoadingImgOrder.empty() || !m_IsPlayingLoadingImg) return;
  if (m_NextLoadingImgIndex < 0 || m_NextLoadingImgIndex >= static_cast<int>(m_LoadingImgOrder.size()))
    m_NextLoadingImgIndex = 0;
  if (Image_Loading) {
    // White leaves the sprite untinted, whatever colour the image had before.
    Image_Loading->color = engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    Image_Loading->set_sprite(m_LoadingSprites[static_cast<std::size_t>(m_LoadingImgOrder[m_NextLoadingImgIndex])]);
  }
  // The index names the picture to show next, not the one on screen; with three entries it runs 0,
  // 1, 2, 0.
  if (++m_NextLoadingImgIndex >= static_cast<int>(m_LoadingImgOrder.size())) m_NextLoadingImgIndex = 0;
  // A click restarts the interval too, so the timed change does not follow right behind it.
  m_LastLoadingImgTime = engine::Time::realtimeSinceStartup();
}

// Without a first picture there is nothing to show: the image keeps its own.
void UI_ResUpdate_Panel_Update::ShowFirstLoadingImage() {
  if (m_FirstLoadingImgIndex < 0 || m_FirstLoadingImgIndex >= static_cast<int>(m_LoadingSprites.size())) return;
  if (!Image_Loading) return;
  Image_Loading->color = engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
  // Neither the cycle index nor the timer moves here, so the cycle later goes on from where it
  // stood.
  Image_Loading->set_sprite(m_LoadingSprites[static_cast<std::size_t>(m_FirstLoadingImgIndex)]);
}

void UI_ResUpdate_Panel_Update::OnDestroy() {
  m_FirstLoadingImgIndex = -1;
  if (!m_LoadingSprites.empty()) {
    // The order holds indices into m_LoadingSprites, so both are emptied together; an index left
    // behind would point past the end of the list.
    m_LoadingImgOrder.clear();
    for (const auto& sprite : m_LoadingSprites) engine::Resources::UnloadAsset(sprite);
    m_LoadingSprites.clear();
    m_NextLoadingImgIndex = 0;
  }
}

void UI_ResUpdate_Panel_Update::LateUpdate() {
  // An interval of 0 or below turns the timed change off, while clicks on the picture still work
  // as long as the cycle is playing.
  if (m_IsPlayingLoadingImg && m_ShowNextLoadingImgTime > 0.0f &&
      engine::Time::realtimeSinceStartup() - m_LastLoadingImgTime > m_ShowNextLoadingImgTime)
    ShowNextLoadingImage();
  // In this state the bar is rewritten every frame from the bundle loader, so a value set
  // elsewhere lasts only until the next LateUpdate. A negative progress shows as 0.
  if (m_CurState == UIResUpdateStateEnum::ResUpdating)
    SetProcessBar(std::max(0.0f, assets::BundleLoadManager::LoadedProcess()));
}

void UI_ResUpdate_Panel_Update::OnClickButton(engine::GameObject* clicked) {
  if (!clicked) return;
  if (Button_ResetCache && clicked == Button_ResetCache->gameObject()) {
    if (ResourceUpdateModule* m = ResourceUpdateModule::GetInst()) m->DeleteLocalCacheDialog(false);
    return;
  }
  if (Button_LoadingImg && clicked == Button_LoadingImg->gameObject()) {
    ShowNextLoadingImage();
    return;
  }
  if (Button_Jump.size() != 2 || m_JumpUrls.size() != 2) return;
  for (std::size_t i = 0; i < Button_Jump.size(); ++i) {
    // Button and link pair up by index, and a button whose link is empty does nothing when
    // clicked.
    if (!Button_Jump[i] || clicked != Button_Jump[i]->gameObject() || m_JumpUrls[i].empty()) continue;
    // The group's debug file on the file server may replace the links: only
    // a web page or a store is handed to the platform, as for the notices.
    if (IsOpenableUrl(m_JumpUrls[i]))
      engine::Application::OpenURL(m_JumpUrls[i]);
    else
      engine::Debug::LogError("[ResUpdate] refused to open the link " + m_JumpUrls[i]);
  }
}

// ---- what the launch shows ----

void UI_ResUpdate_Panel_Update::ChangeState(UIResUpdateStateEnum state) {
  // Everything is hidden first and each case shows only what it needs, so no widget of the
  // previous state stays up. Label texts and the bar's value are not reset.
  ShowOf(Text_LoadingDescribe, false);
  ShowOf(Text_LoadingSpeed, false);
  Show(m_ObjProcessBar, false);
  ShowOf(Text_LoadingFileName, false);
  switch (state) {
    case UIResUpdateStateEnum::ConnectServer:
    case UIResUpdateStateEnum::ResTryUpdate:
      ShowOf(Text_LoadingDescribe, true);
      Show(m_ObjProcessBar, true);
      break;
    case UIResUpdateStateEnum::FirstRunUnzip:
    case UIResUpdateStateEnum::VerifyFiles:
      ShowOf(Text_LoadingDescribe, true);
      ShowOf(Text_LoadingFileName, true);
      Show(m_ObjProcessBar, true);
      break;
    case UIResUpdateStateEnum::ResUpdating:
      ShowOf(Text_LoadingDescribe, true);
      Show(m_ObjProcessBar, true);
      ShowOf(Text_LoadingSpeed, true);
      break;
    case UIResUpdateStateEnum::LoadResource:
      ShowOf(Text_LoadingDescribe, true);
      break;
    // These states leave all four widgets hidden.
    case UIResUpdateStateEnum::None:
    case UIResUpdateStateEnum::ForceUpdate:
    case UIResUpdateStateEnum::CloseServer:
      break;
  }
  m_CurState = state;
}

void UI_ResUpdate_Panel_Update::SetText(const std::string& describe, const std::string& detail, const std::string&) {
  switch (m_CurState) {
    // Drops the texts entirely: the labels keep what they had and nothing is logged.
    case UIResUpdateStateEnum::ForceUpdate:
      return;
    // This state shows no second line, so the detail is not written.
    case UIResUpdateStateEnum::ConnectServer:
      if (Text_LoadingDescribe) Text_LoadingDescribe->set_text(describe);
      break;
    case UIResUpdateStateEnum::ResUpdating:
      if (Text_LoadingDescribe) Text_LoadingDescribe->set_text(describe);
      if (Text_LoadingSpeed) Text_LoadingSpeed->set_text(detail);
      break;
    // The detail goes to the file name label even in states such as LoadResource that keep that
    // label hidden; LogLines still picks it up from there.
    default:
      if (Text_LoadingDescribe) Text_LoadingDescribe->set_text(describe);
      if (Text_LoadingFileName) Text_LoadingFileName->set_text(detail);
      break;
  }
  LogLines();
}

// Builds the line from the labels rather than from SetText's arguments, so it logs what they
// really hold. Only the last logged line is compared: A, A, B, A writes A, B, A.
void UI_ResUpdate_Panel_Update::LogLines() {
  std::string line = Text_LoadingDescribe ? Text_LoadingDescribe->text() : std::string();
  const engine::Ref<engine::Text>& second =
      m_CurState == UIResUpdateStateEnum::ResUpdating ? Text_LoadingSpeed : Text_LoadingFileName;
  if (second && !second->text().empty()) line += " | " + second->text();
  if (line.empty() || line == loggedLine_) return;
  loggedLine_ = line;
  engine::Debug::Log("[ResUpdate] " + line);
}

void UI_ResUpdate_Panel_Update::SetProcessBar(float value) {
  // Moves the slider without raising its change event.
  if (Slider_ProcessBar) Slider_ProcessBar->SetValueWithoutNotify(value);
}

float UI_ResUpdate_Panel_Update::ProcessBar() const { return Slider_ProcessBar ? Slider_ProcessBar->value() : 0.0f; }

void UI_ResUpdate_Panel_Update::SetProcessBarShow(bool show, bool) { Show(m_ObjProcessBar, show); }

void UI_ResUpdate_Panel_Update::SetLoadingImageState(int showJumpButtonType, const std::string& url1,
                                                     const std::string& url2, int intervalSeconds) {
  // The interval is in whole seconds, and 0 stops the timed change in LateUpdate.
  m_ShowNextLoadingImgTime = static_cast<float>(intervalSeconds);
  m_ShowJumpButtonType = showJumpButtonType;
  // An empty link keeps the one already set, so either link can be replaced alone.
  if (!url1.empty()) m_JumpUrls[0] = url1;
  if (!url2.empty()) m_JumpUrls[1] = url2;
}

void UI_ResUpdate_Panel_Update::StartPlayLoadingImage(bool keepInterval) {
  m_IsPlayingLoadingImg = true;
  // With a 2 second interval, a last change at 10 and a resume at 15, keeping the interval changes
  // the picture at the next LateUpdate; restarting it waits until after 17.
  if (!keepInterval) m_LastLoadingImgTime = engine::Time::realtimeSinceStartup();
}

void UI_ResUpdate_Panel_Update::PausePlayLoadingImage() { m_IsPlayingLoadingImg = false; }

void UI_ResUpdate_Panel_Update::SetShowJumpButton(bool show) {
  // Type 0 ignores hiding as well as showing, so the buttons stay as Start left them, hidden.
  if (m_ShowJumpButtonType == 0) return;
  for (const auto& b : Button_Jump) ShowOf(b, show);
}

void UI_ResUpdate_Panel_Update::RefreshJumpTexts() {
  for (std::size_t i = 0; i < Button_Jump.size() && i < Text_Jump.size(); ++i)
    if (Text_Jump[i]) Text_Jump[i]->set_text(Text(m_JumpTextIds[i]));
}

void UI_ResUpdate_Panel_Update::SetRootObjsActive(bool active) {
  for (const auto& go : m_RootObjs) Show(go, active);
}

void UI_ResUpdate_Panel_Update::StartConnectServer() {
  if (connect_.running()) StopRoutine(connect_);
  // The bar tween is a routine of its own and does not end with connect_; left running, it would
  // write to the same slider as the tween of the new connection.
  if (barTween_.running()) StopRoutine(barTween_);
  connect_ = StartRoutine(ConnectServerRoutine());
}

void UI_ResUpdate_Panel_Update::StartReDownload() { StartRoutine(ReDownloadRoutine()); }

void UI_ResUpdate_Panel_Update::CloseUI() { script::PanelManager::ClosePanelUI(gameObject(), true); }

// ---- the launch routines ----

engine::Routine UI_ResUpdate_Panel_Update::TweenBar(float to, float seconds, std::shared_ptr<bool> finished) {
  // Starts from where the bar stands, so a following tween continues without a jump.
  const float from = ProcessBar();
  float elapsed = 0.0f;
  while (elapsed < seconds) {
    co_await engine::NextFrame{};
    elapsed += engine::Time::deltaTime();
    // From 0 to 0.9 over one second, the bar stands at 0.45 after half a second. The cap makes a
    // long last frame end exactly on the target.
    SetProcessBar(from + (to - from) * std::min(1.0f, elapsed / seconds));
  }
  // Reached only when the tween runs to its end; a stopped tween leaves the flag false. A duration
  // of 0 sets it at once without moving the bar.
  if (finished) *finished = true;
}

engine::Routine UI_ResUpdate_Panel_Update::ConnectServerRoutine() {
  ResourceUpdateModule* module = ResourceUpdateModule::GetInst();
  if (!module) co_return;
  engine::Ref<ResourceUpdateModule> m(module);
  const bool zip = ResourceUpdateModule::DataLoadMode == DataLoadModeEnum::ZipMode;
  bool firstRun = false;
  if (zip) {
    // On a first run the version file and manifest are not read here; that waits until the
    // archives are unpacked further down.
    firstRun = m->CheckIsFirstRun();
    if (!firstRun) {
      m->ReadDPathVersinFile();
      m->LoadDPathABManifestFile();
    }
  } else if (m->ClientVersionType() == ClientVersionNewType::DPathNew) {
    m->LoadDPathABManifestFile();
  }

  engine::Routine step = ConnectStepRoutine();
  co_await step;
  LaunchManager& lm = LaunchManager::Instance();
  if (!lm.IsGetGroupOk) {
    engine::Debug::LogWarning("[ResUpdate] the launch configuration was not loaded; the launch stops here");
    // A launch file the file server sent damaged: nothing else would come,
    // so the player is told, and the OK fetches the launch files again. (No
    // group for the client has its own box.)
    if (m && !lm.FailedLaunchFile().empty()) {
      m->PausePlayLoadingImage();
      ResourceUpdateModule::ShowLoadFailedBox(lm.FailedLaunchFile(), [] {
        // Looks the module up again when OK is clicked, since by then this routine has ended and
        // the module may be gone.
        if (ResourceUpdateModule* again = ResourceUpdateModule::GetInst()) {
          again->StartPlayLoadingImage(false);
          again->ReConnectServerAndDownload();
        }
      }, m.get());
    }
    co_return;
  }

  // Without a configured variant the string is empty and the ordinary branch below runs.
  const std::string variant = config::DebugConfig::Instance().GetConfigType().value_or(std::string());
  util::DebugLog::LogWarningFormat("variantStr:{0}", {variant});
  bool blackStays = false;
  // Matches anywhere in the name, so a longer variant that contains "ios_sp" counts too.
  if (variant.find("ios_sp") != std::string::npos) {
    ResourceUpdateModule::IsIOSSPMode = true;
    blackStays = true;
  } else {
    if (UI_Logo_Panel* logo = UI_Logo_Panel::GetInst()) logo->CloseUI();
    SetRootObjsActive(true);
  }
  if (UseBlackBG) Show(m_BlackBG, blackStays);
  RefreshJumpTexts();

  if (!zip) {
    m->SaveBundleIdentifierVersionToPlayerPrefs();
  } else if (firstRun) {
    // Nothing may be read from the download folder before the package's
    // archives are unpacked into it; a failed unpack stops the launch (its
    // box asks the player to download the client again).
    engine::Routine unzip = m->UnZipAllFilesToDPath();
    co_await unzip;
    // The module is tested again because it may have been destroyed while the unpack was awaited.
    if (!m || !m->UnZipABFilesOk()) co_return;
    m->ReadDPathVersinFile();
    m->LoadDPathABManifestFile();
  }
  if (m->IsMiniClient()) SetShowJumpButton(true);
  m->ReadFileTxtVerify();

  engine::Routine download = DownloadAndStartRoutine();
  co_await download;
  // DownloadAndStartRoutine also returns normally when it stopped before BootFramework, so the
  // same two conditions are tested here; otherwise the launch would go on to wait for a login
  // without a framework.
  if (lm.IsShowCloseServerNotice() || lm.IsVersionCheckRefused()) co_return;
  auto privacyOk = [] { return core::GameManager::IsPrivacyOk; };
  // Waits without a time limit: the login panel does not come up before privacy is accepted.
  co_await engine::WaitUntil{privacyOk};
  engine::Routine login = ShowLoginRoutine();
  co_await login;
}

engine::Routine UI_ResUpdate_Panel_Update::ConnectStepRoutine() {
  // Shared with the tween, which may outlive this routine when it is stopped.
  auto tweenFinished = std::make_shared<bool>(false);
  // The state comes before the text, because SetText picks its labels by m_CurState.
  ChangeState(UIResUpdateStateEnum::ConnectServer);
  SetText(Text(kConnectingTextId), "");
  SetProcessBar(0.0f);
  if (barTween_.running()) StopRoutine(barTween_);
  barTween_ = StartRoutine(TweenBar(kConnectTweenTarget, kConnectTweenSeconds, tweenFinished));
  engine::Routine connect = LaunchManager::Instance().Connect();
  co_await connect;
  auto finished = [tweenFinished] { return *tweenFinished; };
  // The tween runs beside Connect and both must end. A connection of 0.3 seconds still takes the
  // full second here; one of 4 seconds leaves the bar resting at 0.9 meanwhile.
  co_await engine::WaitUntil{finished};
  // Not awaited and given no flag: the bar fills to 1 while the launch already goes on.
  barTween_ = StartRoutine(TweenBar(1.0f, kFinishTweenSeconds, nullptr));
}

engine::Routine UI_ResUpdate_Panel_Update::DownloadAndStartRoutine() {
  ChangeState(UIResUpdateStateEnum::ResTryUpdate);
  engine::Routine download = LaunchManager::Instance().Download();
  co_await download;
  // A closed server stops the launch before the framework comes up; the
  // notice's button starts the connection again.
  if (LaunchManager::Instance().IsShowCloseServerNotice()) co_return;
  // So does a version that cannot be checked; its box starts the connection again.
  if (LaunchManager::Instance().IsVersionCheckRefused()) co_return;
  ResourceUpdateModule::BootFramework();
}

engine::Routine UI_ResUpdate_Panel_Update::ShowLoginRoutine() {
  auto loginUp = [] { return ResourceUpdateModule::LoginManagerExists(); };
  // Polls until the login manager exists, so ShowLoginPanel is not called before there is one.
  co_await engine::WaitUntil{loginUp};
  ResourceUpdateModule::ShowLoginPanel();
  SetText(Text(kLoadingTextId), "");
}

engine::Routine UI_ResUpdate_Panel_Update::ReDownloadRoutine() {
  engine::Routine download = DownloadAndStartRoutine();
  co_await download;
}

}  // namespace launch
