// The message-box service on the real box template, opened by the real panel
// manager under a real UI root: duplicates, suspension and reopening, the
// built-in labels, tips boxes, clearing, the missing template, and the hooks
// that hand the service to the bundle and download layers. Clicks arrive as
// injected taps or through Button::Press.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/download_manager.h"
#include "assets/lua_bindings.h"
#include "assets/ui_layer.h"
#include "config/string_const.h"
#include "devtools/fileserver.h"
#include "engine/core/clock.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "script/lua_behaviour.h"
#include "script/upper_layers.h"
#include "script/lua_loader.h"
#include "script/panel_manager.h"
#include "support/message_box.h"
#include "support/temp_dir.h"
#include "ui/root/assets_layer.h"
#include "ui/root/messagebox/install_messagebox.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::UI_MessageBox_Manager;
using ui::UI_MessageBox_Update;

constexpr const char* kPanelName = "UI_MessageBox_Local";
constexpr int kScreenW = 1334;
constexpr int kScreenH = 750;

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    UseDataFolder(std::string(ZQ_SOURCE_DIR) + "/data");
    engine::Screen::SetResolution(kScreenW, kScreenH);
    // The client language comes from the device alone in these tests.
    config::StringConst::SetSavedLanguageSource([] { return std::optional<std::string>(); });
    SetLanguage("English");

    // A screen-space UI root as the UI root builds it: canvas, raycaster, GUI root.
    GameObject* canvas = GameObject::Create("UICanvas", true);
    canvas->SetLayer(5);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    GameObject* root = GameObject::Create("GUIRoot", true);
    root->SetTag("GUIRoot");
    root->transform()->SetParent(canvas->transform(), false);
    root->rectTransform()->SetAnchorMin({0.0f, 0.0f});
    root->rectTransform()->SetAnchorMax({1.0f, 1.0f});
    root->rectTransform()->SetSizeDelta({0.0f, 0.0f});
  }
  void TearDown() override { engine::ResetWorld(); }

  static void UseDataFolder(const std::string& dir) {
    engine::Application::SetDataPath(dir);
    engine::Resources::ClearCache();
  }
  static void SetLanguage(const std::string& language) {
    engine::Application::SetSystemLanguage(language);
    config::StringConst::Reset();
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  // A tap at an offset (in canvas units) from the screen's centre, delivered in the next frame.
  static void TapAt(float x, float y) {
    engine::Input::InjectTap(0, Vector2(kScreenW * 0.5f + x, kScreenH * 0.5f + y));
    Step();
  }

  static std::shared_ptr<UI_MessageBox_Manager> Box() { return UI_MessageBox_Manager::GetInst(); }
  static UI_MessageBox_Update* View() {
    return UI_MessageBox_Manager::Exists() ? Box()->BoxView() : nullptr;
  }
  static GameObject* Obj(const UI_MessageBox_Update::ObjectRef& ref) { return View()->Resolve(ref); }
  static std::string Text(const engine::UiRef<engine::Text>& ref) {
    engine::Text* t = ref.get(View());
    return t ? t->text() : "<none>";
  }
  static bool Shown(const UI_MessageBox_Update::ObjectRef& ref) {
    GameObject* g = Obj(ref);
    return g && g->activeInHierarchy();
  }
  // What the shown box offers: content and which of OK, cancel, background show.
  static std::string Describe() {
    UI_MessageBox_Update* v = View();
    if (!v) return "<no box>";
    std::string s = Text(v->text_content) + " [";
    if (Shown(v->btn_ok)) s += " ok";
    if (Shown(v->btn_cancel)) s += " cancel";
    if (Shown(v->btn_bg)) s += " bg";
    return s + " ]";
  }
  static void Press(const UI_MessageBox_Update::ObjectRef& ref) {
    GameObject* g = Obj(ref);
    ASSERT_TRUE(g);
    g->GetComponent<engine::Button>()->Press();
  }
  // Live box panels in the scene (closed ones leave at the end of the frame).
  static int PanelsInScene() {
    int n = 0;
    for (GameObject* g : GameObject::AllObjects())
      if (g->name() == kPanelName && g->activeInHierarchy()) ++n;
    return n;
  }

  // Callbacks that write what ran into `ran`.
  ui::BoxCallback Note(const std::string& what) {
    return [this, what] { ran.push_back(what); };
  }
  // An OK box whose OK notes "<content>.ok" and then closes the box, as callers do.
  void ShowOk(const std::string& content, bool needUnique = true, bool needStack = true) {
    Box()->ShowMessageBox_OK("", content, [this, content] {
      ran.push_back(content + ".ok");
      Box()->CloseUI();
    }, "", "", true, needUnique, needStack);
  }

  std::vector<std::string> ran;
};

// Checks the box that the template gives: every reference bound, one click
// binding per button, title and close hidden.
void ExpectWellBuiltBox(UI_MessageBox_Update* v) {
  ASSERT_TRUE(v);
  EXPECT_EQ(v->gameObject()->name(), kPanelName);
  EXPECT_EQ(v->gameObject()->transform()->parent()->gameObject()->name(), "GUIRoot");
  for (const auto* ref : {&v->node_dialog, &v->btn_bg, &v->btn_close, &v->btn_ok, &v->image_btn_icon_obj,
                          &v->btn_cancel, &v->text_title_obj})
    EXPECT_TRUE(v->Resolve(*ref));
  for (const auto* ref : {&v->text_btn_ok, &v->text_btn_cancel, &v->text_title, &v->text_content})
    EXPECT_TRUE(ref->get(v));
  EXPECT_TRUE(v->image_btn_icon.get(v));
  // Each button carries one script UI behaviour, which binds its click.
  for (const auto* ref : {&v->btn_ok, &v->btn_cancel, &v->btn_close, &v->btn_bg})
    EXPECT_EQ(v->Resolve(*ref)->GetComponents<script::LuaBehaviour>().size(), 1u);
  EXPECT_FALSE(v->Resolve(v->text_title_obj)->activeSelf());
  EXPECT_FALSE(v->Resolve(v->btn_close)->activeSelf());
}

TEST_F(MessageBoxTest, TemplateBindsEveryReferenceAndHidesTitleAndClose) {
  engine::LogCapture log;
  Box()->ShowMessageBox_OKCancel("A title", "Body", Note("ok"), Note("cancel"), Note("close"), Note("bg"));
  UI_MessageBox_Update* v = View();
  ExpectWellBuiltBox(v);
  for (const auto& line : log.lines()) EXPECT_NE(line.type, engine::LogType::Error) << line.text;
  EXPECT_FALSE(log.Contains("unknown component"));

  // The title and the close button never show, whatever the request gives.
  EXPECT_EQ(Text(v->text_title), "A title");
  EXPECT_FALSE(Shown(v->text_title_obj));
  EXPECT_FALSE(Shown(v->btn_close));
  Press(v->btn_close);
  EXPECT_EQ(Describe(), "Body [ ok cancel ]");
  EXPECT_TRUE(ran.empty());
  Step();
  // A tap where the close button sits reaches no button.
  TapAt(330.0f, 180.0f);
  EXPECT_TRUE(ran.empty());
}

TEST_F(MessageBoxTest, TapsReachTheButtonsThroughTheUi) {
  Box()->ShowMessageBox_OKCancel("", "Retry?", Note("ok"), Note("cancel"), nullptr, nullptr);
  Step();  // the layout pass places the buttons
  TapAt(-160.0f, -140.0f);
  TapAt(160.0f, -140.0f);
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel", "ok"}));
  // A tap on the dialog frame or the dimmed screen does nothing: the box is modal.
  TapAt(0.0f, 40.0f);
  TapAt(-600.0f, 300.0f);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(Describe(), "Retry? [ ok cancel ]");  // a box never closes itself

  // An OK-only box centres its one button.
  Box()->CloseUI();
  ShowOk("Alone");
  Step();
  TapAt(0.0f, -140.0f);
  EXPECT_EQ(ran.back(), "Alone.ok");
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  Step();
  EXPECT_EQ(PanelsInScene(), 0);
}

struct DuplicateCase {
  const char* name;
  bool firstUnique, firstStack;
  bool secondUnique, secondStack;
  bool secondShown;
  std::size_t suspended;  // after the second request
};

TEST_F(MessageBoxTest, DuplicateSuppression) {
  const DuplicateCase cases[] = {
      {"both unique and stacked: dropped", true, true, true, true, false, 0},
      {"second not stacked: never dropped", true, true, true, false, true, 0},
      {"second not unique: shown and the first suspended", true, true, false, true, true, 1},
      {"first not listed: shown", false, true, true, true, true, 1},
      {"first not stacked, so not listed: shown", true, false, true, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    Box()->ShowMessageBox_OK("", "Same", Note("first"), "First", "", true, c.firstUnique, c.firstStack);
    UI_MessageBox_Update* first = View();
    Box()->ShowMessageBox_OK("", "Same", Note("second"), "Second", "", true, c.secondUnique, c.secondStack);
    EXPECT_EQ(View() != first, c.secondShown);
    EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), c.suspended);
    Press(View()->btn_ok);
    EXPECT_EQ(ran, std::vector<std::string>{c.secondShown ? "second" : "first"});
    EXPECT_EQ(Text(View()->text_btn_ok), c.secondShown ? "Second" : "First");
    Box()->ClearAll();
    Step();
    EXPECT_EQ(PanelsInScene(), 0);
  }
}

TEST_F(MessageBoxTest, ClosingReleasesTheContentForAnotherShowing) {
  ShowOk("Lost connection");
  ShowOk("Lost connection");  // dropped: its callback never runs
  EXPECT_EQ(Box()->UidList().size(), 1u);
  Press(View()->btn_ok);  // notes and closes: the service ends
  EXPECT_EQ(ran, std::vector<std::string>{"Lost connection.ok"});
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  ShowOk("Lost connection");
  EXPECT_EQ(Describe(), "Lost connection [ ok ]");

  // Within one service too: a box closed while another stays suspended
  // gives its content back.
  Box()->ClearAll();
  ShowOk("A");
  ShowOk("B");
  Box()->CloseUI();  // B leaves, A is back
  ShowOk("B");
  EXPECT_EQ(Describe(), "B [ ok ]");
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 1u);
}

TEST_F(MessageBoxTest, SuspendedBoxComesBackWithItsTextsButtonsAndCallbacks) {
  Box()->ShowMessageBox_OKCancel("", "Clear the cache?", Note("A.ok"), Note("A.cancel"), nullptr, nullptr, true,
                                 "Yes", "No", false);
  ShowOk("B");
  EXPECT_EQ(Describe(), "B [ ok ]");
  EXPECT_TRUE(Shown(View()->image_btn_icon_obj));
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 1u);

  Press(View()->btn_ok);  // B's callback closes B: A reopens inside the click
  EXPECT_EQ(Describe(), "Clear the cache? [ ok cancel ]");
  EXPECT_EQ(Text(View()->text_btn_ok), "Yes");
  EXPECT_EQ(Text(View()->text_btn_cancel), "No");
  EXPECT_FALSE(Shown(View()->image_btn_icon_obj));
  Press(View()->btn_cancel);
  Press(View()->btn_ok);
  EXPECT_EQ(ran, (std::vector<std::string>{"B.ok", "A.cancel", "A.ok"}));
  Step();
  EXPECT_EQ(PanelsInScene(), 1);  // B's panel has gone, A's shows

  Box()->CloseUI();
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  Step();
  EXPECT_EQ(PanelsInScene(), 0);
}

TEST_F(MessageBoxTest, ThreeInARowReopenNewestFirst) {
  for (const char* c : {"A", "B", "C"}) ShowOk(c);
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 2u);
  std::vector<std::string> shown;
  while (UI_MessageBox_Manager::Exists()) {
    shown.push_back(Describe());
    Press(View()->btn_ok);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"C [ ok ]", "B [ ok ]", "A [ ok ]"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"C.ok", "B.ok", "A.ok"}));
}

TEST_F(MessageBoxTest, ContentSuspendedUnderAnotherBoxIsDropped) {
  ShowOk("A");
  ShowOk("B");
  ShowOk("A");  // A keeps its hash while suspended
  EXPECT_EQ(Describe(), "B [ ok ]");
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 1u);
  Box()->CloseUI();
  EXPECT_EQ(Describe(), "A [ ok ]");
  Box()->CloseUI();
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
}

TEST_F(MessageBoxTest, ClearAllForgetsSuspendedBoxesAndTheirContents) {
  for (const char* c : {"A", "B", "C"}) ShowOk(c);
  Box()->ClearAll();
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 0u);
  Step();
  EXPECT_EQ(PanelsInScene(), 0);
  EXPECT_TRUE(ran.empty());
  ShowOk("A");  // its hash went with the rest
  EXPECT_EQ(Describe(), "A [ ok ]");
  Box()->CloseUI();
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());  // nothing was left to reopen
}

TEST_F(MessageBoxTest, CloseWithNothingShownOnlyEndsTheService) {
  auto first = Box();
  first->CloseUI();
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  auto second = Box();
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->UidList().empty());
  EXPECT_EQ(second->BoxView(), nullptr);
}

struct LabelCase {
  const char* language;
  const char* ok;
  const char* cancel;
};

TEST_F(MessageBoxTest, EmptyButtonTextsShowTheBuiltInLabelsOfTheClientLanguage) {
  const LabelCase cases[] = {
      {"English", "CONFIRM", "CANCEL"}, {"Korean", "확인", "취소"}, {"German", "Bestätigen", "Abbrechen"},
      {"ChineseSimplified", "确定", "取消"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    SetLanguage(c.language);
    Box()->ShowMessageBox_OKCancel("", "Quit?", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Text(View()->text_btn_ok), c.ok);
    EXPECT_EQ(Text(View()->text_btn_cancel), c.cancel);
    Box()->ClearAll();
  }
  // Given texts win; ShowMessageBox_OK never shows the cancel button.
  Box()->ShowMessageBox_OK("", "Notice", nullptr, "Got it", "Later", false);
  EXPECT_EQ(Describe(), "Notice [ ok ]");
  EXPECT_EQ(Text(View()->text_btn_ok), "Got it");
  EXPECT_EQ(Text(View()->text_btn_cancel), "Later");
  EXPECT_FALSE(Shown(View()->image_btn_icon_obj));
  // A one-button box made with the cancel button switched off.
  Box()->ShowMessageBox_OKCancel("", "Empty password", nullptr, Note("cancel"), nullptr, nullptr, false);
  EXPECT_EQ(Describe(), "Empty password [ ok ]");
}

TEST_F(MessageBoxTest, TipsBoxOffersOnlyItsBackground) {
  Box()->ShowMessageBox_Tips("Configuration missing", [this] {
    ran.push_back("bg");
    Box()->CloseUI();
  });
  EXPECT_EQ(Describe(), "Configuration missing [ bg ]");
  Step();
  // A tap anywhere, the dialog frame included, lands on the background.
  TapAt(0.0f, 40.0f);
  EXPECT_EQ(ran, std::vector<std::string>{"bg"});
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
}

TEST_F(MessageBoxTest, SuspendedTipsBoxComesBackAsATipsBox) {
  Box()->ShowMessageBox_Tips("Tips", [this] {
    ran.push_back("tips.bg");
    Box()->CloseUI();
  });
  EXPECT_TRUE(Box()->CurInfo().IsTips);
  ShowOk("B");
  EXPECT_FALSE(Box()->CurInfo().IsTips);
  Press(View()->btn_ok);
  ASSERT_TRUE(View());
  EXPECT_EQ(Describe(), "Tips [ bg ]");
  EXPECT_TRUE(Box()->CurInfo().IsTips);
  // Suspended again under another box, it still comes back whole.
  ShowOk("C");
  Press(View()->btn_ok);
  EXPECT_EQ(Describe(), "Tips [ bg ]");
  Step();
  TapAt(-600.0f, 300.0f);
  EXPECT_EQ(ran, (std::vector<std::string>{"B.ok", "C.ok", "tips.bg"}));
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
}

TEST_F(MessageBoxTest, DroppedTipsDuplicateLeavesTheShownBox) {
  // Shown with the same content, and shown while that content is suspended.
  ShowOk("X");
  Box()->ShowMessageBox_Tips("X", Note("tips"));
  EXPECT_EQ(Describe(), "X [ ok ]");
  ShowOk("Y");
  Box()->ShowMessageBox_Tips("X", Note("tips"));
  EXPECT_EQ(Describe(), "Y [ ok ]");
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 1u);
  Press(View()->btn_ok);
  EXPECT_EQ(Describe(), "X [ ok ]");
  EXPECT_EQ(ran, std::vector<std::string>{"Y.ok"});
}

TEST_F(MessageBoxTest, ButtonWithoutCallbackDoesNothingAndCallbacksMayOpenTheNextBox) {
  Box()->ShowMessageBox_OKCancel("", "Leave the game?", [this] {
    Box()->CloseUI();
    ShowOk("Bye");
  }, nullptr, nullptr, nullptr);
  Press(View()->btn_cancel);
  EXPECT_EQ(Describe(), "Leave the game? [ ok cancel ]");
  Press(View()->btn_ok);
  EXPECT_EQ(Describe(), "Bye [ ok ]");
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 0u);
  Step();
  EXPECT_EQ(PanelsInScene(), 1);
}

TEST_F(MessageBoxTest, MissingTemplateIsLoggedAndNothingShows) {
  test_support::TempDir dir("zq_msgbox_");
  dir.Write("Resources/CSLangType.txt", "English");
  UseDataFolder(dir.str());
  engine::LogCapture log;
  ShowOk("Nowhere");
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "PanelManager::LoadPrefab::InvalidPrefab, path=UIPrefab/UI_MessageBox_Local, local=True"));
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(Box()->CurInfo().ContentText, "Nowhere");
  EXPECT_TRUE(Box()->UidList().empty()) << "the box that could not be made keeps its text pending";
  Box()->ShowMessageBox_Tips("Tips", nullptr);  // nothing to put the tips buttons on
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(PanelsInScene(), 0);
  Box()->CloseUI();
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  EXPECT_TRUE(ran.empty());
}

TEST_F(MessageBoxTest, TheResourceManagersTemplateLoadServesAsWell) {
  // The client's panel manager reads built-in templates through the resource manager.
  assets::InstallScriptServices();
  ShowOk("A");
  ExpectWellBuiltBox(View());
  ShowOk("B");
  ExpectWellBuiltBox(View());
  Press(View()->btn_ok);
  EXPECT_EQ(Describe(), "A [ ok ]");
  ExpectWellBuiltBox(View());
  script::PanelManager::SetResources(nullptr);
  script::LuaLoader::SetSource({});
  script::GetUpperLayers().assets = nullptr;
}

TEST_F(MessageBoxTest, InstalledHooksShowAndCloseBoxesForTheLowerLayers) {
  ui::InstallMessageBoxes();
  assets::IUiLayer* boxes = assets::UiLayer();
  ASSERT_EQ(boxes, &ui::AssetsLayer());

  // The bundle module asks every frame while a download stays failed: one box.
  for (int i = 0; i < 3; ++i) boxes->ShowRetryBox("Can't update", [this] {
    ran.push_back("retry");
    assets::UiLayer()->CloseMessageBox();
  });
  EXPECT_EQ(Describe(), "Can't update [ ok ]");
  EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 0u);
  Press(View()->btn_ok);
  EXPECT_EQ(ran, std::vector<std::string>{"retry"});
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());

  boxes->AskRetry("Download failed", Note("again"), [this] {
    ran.push_back("give up");
    assets::UiLayer()->CloseMessageBox();
  });
  EXPECT_EQ(Describe(), "Download failed [ ok cancel ]");
  Press(View()->btn_cancel);
  EXPECT_EQ(ran.back(), "give up");
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());

  assets::AssetBundleModule::ResetHooks();
  assets::DownloadManager::ResetHooks();
  assets::SetUiLayer(nullptr);
}

// Two downloads that fail with the same hint: the service shows one box, and
// its answer reaches both waiting routines (OK retries both, cancel ends both).
TEST_F(MessageBoxTest, DownloadsWaitingOnAnEqualBoxShareItsAnswer) {
  test_support::TempDir dir;
  devtools::FileServer server(dir.path());
  ASSERT_GT(server.Start(), 0);
  engine::ManualClock clock(50.0);
  engine::ScopedClock scoped(clock);
  ui::InstallMessageBoxes();
  assets::DownloadManager::hooks().hintText = [](int) { return std::string("Download failed"); };
  // The installed boxes, counting the questions asked and the overlay hidden.
  struct Counting : assets::IUiLayer {
    assets::IUiLayer* boxes = assets::UiLayer();
    int hidden = 0, asks = 0;
    void ShowWaiting() override {}
    void HideWaiting() override { ++hidden; }
    void AskRetry(const std::string& text, std::function<void()> ok, std::function<void()> cancel) override {
      ++asks;
      boxes->AskRetry(text, std::move(ok), std::move(cancel));
    }
    void ShowRetryBox(const std::string& text, std::function<void()> ok) override {
      boxes->ShowRetryBox(text, std::move(ok));
    }
    void CloseMessageBox() override { boxes->CloseMessageBox(); }
  } counting;
  assets::SetUiLayer(&counting);
  int& hidden = counting.hidden;
  int& asks = counting.asks;
  auto* dm = GameObject::Create("DownloadManager")->AddComponent<assets::DownloadManager>();
  auto frames = [&clock](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      Step();
      // The downloader's waits before a retry pass in 150 frames; its stall
      // limit (10 s) takes 100, far longer than a transfer on loopback.
      clock.Advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };

  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "OK" : "cancel");
    std::filesystem::remove(dir.path() / "notice.txt");
    hidden = 0;
    asks = 0;
    std::string a = "-", b = "-";
    dm->HttpDownload(server.BaseUrl(), "notice.txt", [&a](const std::string& t) { a = t; }, 12);
    dm->HttpDownload(server.BaseUrl(), "notice.txt", [&b](const std::string& t) { b = t; }, 12);
    // Both routines fail; the first asks, the second has the same text.
    engine::LogCapture log;
    auto failures = [&log] {
      int n = 0;
      for (const auto& l : log.lines()) n += l.text.find("[DownloadManager]") != std::string::npos;
      return n;
    };
    ASSERT_TRUE(frames([&failures] { return failures() == 2; }));
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(Describe(), "Download failed [ ok cancel ]");
    EXPECT_EQ(UI_MessageBox_Manager::SuspendedCount(), 0u);
    dir.Write("notice.txt", "notice text");
    Press(retry ? View()->btn_ok : View()->btn_cancel);
    ASSERT_TRUE(frames([&hidden] { return hidden == 2; }));
    EXPECT_EQ(a, retry ? "notice text" : "-");
    EXPECT_EQ(b, retry ? "notice text" : "-");
    EXPECT_EQ(dm->pending(), 0u);
    EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  }
  server.Stop();
  assets::AssetBundleModule::ResetHooks();
  assets::DownloadManager::ResetHooks();
  assets::SetUiLayer(nullptr);
}

// The box's template damaged in a copy of the data folder (it loads, but
// carries no box): a download that fails asks its question, no box can show
// it, and the service lets the question's callbacks go, so the download's
// routine hears that no answer will come and ends (its waiting overlay
// hidden, its callback dropped) instead of waiting for good on a button
// nobody sees. The service answers that the box did not show.
TEST_F(MessageBoxTest, AQuestionNoBoxCanShowEndsTheDownloadThatAsksIt) {
  test_support::TempDir data("zq_msgbox_damaged_");
  std::filesystem::copy(std::string(ZQ_SOURCE_DIR) + "/data/Resources", data.path() / "Resources",
                        std::filesystem::copy_options::recursive);
  test_support::DamageBoxTemplate(data, "");
  UseDataFolder(data.str());
  test_support::TempDir dir;
  devtools::FileServer server(dir.path());
  ASSERT_GT(server.Start(), 0);
  engine::ManualClock clock(50.0);
  engine::ScopedClock scoped(clock);
  ui::InstallMessageBoxes();
  assets::DownloadManager::hooks().hintText = [](int) { return std::string("Download failed"); };
  struct Counting : assets::IUiLayer {
    assets::IUiLayer* boxes = assets::UiLayer();
    int hidden = 0;
    void ShowWaiting() override {}
    void HideWaiting() override { ++hidden; }
    void AskRetry(const std::string& text, std::function<void()> ok, std::function<void()> cancel) override {
      boxes->AskRetry(text, std::move(ok), std::move(cancel));
    }
    void ShowRetryBox(const std::string& text, std::function<void()> ok) override {
      boxes->ShowRetryBox(text, std::move(ok));
    }
    void CloseMessageBox() override { boxes->CloseMessageBox(); }
  } counting;
  assets::SetUiLayer(&counting);
  auto* dm = GameObject::Create("DownloadManager")->AddComponent<assets::DownloadManager>();
  engine::LogCapture log;
  std::string got = "-";
  dm->HttpDownload(server.BaseUrl(), "absent.txt", [&got](const std::string& t) { got = t; }, 12);
  for (int i = 0; i < 3000 && counting.hidden == 0; ++i) {
    Step();
    clock.Advance(0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "UI_MessageBox_Local carries no UI_MessageBox_Update"));
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(counting.hidden, 1) << "the download still waits on a box nobody sees";
  EXPECT_TRUE(log.Contains("the retry box went without an answer; the download is dropped"));
  EXPECT_EQ(got, "-");
  EXPECT_EQ(dm->pending(), 0u);
  // Asked directly, the service says the box did not show.
  EXPECT_FALSE(Box()->ShowMessageBox_OK("", "Another", nullptr));
  Step();  // the empty panels leave at the end of the frame
  EXPECT_EQ(PanelsInScene(), 0);
  server.Stop();
  assets::AssetBundleModule::ResetHooks();
  assets::DownloadManager::ResetHooks();
  assets::SetUiLayer(nullptr);
}

}  // namespace
