// The login notice window on the client's own path: the client boots to the
// login screen, the launcher's Connect downloads the launch files with the
// notice file from a local file server, and the notice manager opens the
// window (the login notice when the platform sign-in succeeds, the others
// when the launcher would show them). The player sees the content's lines in
// the recycling list, drags it, presses links and the button.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "config/client_config.h"
#include "config/string_const.h"
#include "config/value.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/routine.h"
#include "engine/text/raw_font.h"
#include "launch/config/notice_manager.h"
#include "launch/launch_manager.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "login_screen_fixture.h"
#include "support/watchdog.h"

namespace login_screens_test {
namespace {

using launch::NoticeInfoType;
using launch::NoticeManager;
using login::UI_LoginNotice_Panel_Update;

class RoutineHost : public engine::Behaviour {};

// "Line 00" ... : n short lines, every seventh one long enough to wrap.
std::vector<std::string> Lines(int n, const std::string& prefix = "Line ") {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    std::string line = prefix + (i < 10 ? "0" : "") + std::to_string(i);
    if (i % 7 == 3) line += " " + std::string(90, 'w');
    lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : "\n|") + l;
  return s;
}

// A JSON string literal of a text.
std::string Quoted(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (c == '\n') {
      s += "\\n";
    } else {
      s += c;
    }
  }
  return s + "\"";
}

class NoticeWindow : public LoginScreenTest {
 protected:
  void SetUp() override {
    LoginScreenTest::SetUp();
    ASSERT_GT(server.Start(), 0);
  }
  void TearDown() override {
    server.Stop();
    LoginScreenTest::TearDown();
  }

  // Boots to the login screen and catches the links the client opens.
  void BootClient() {
    ASSERT_NE(Boot(Servers(3)), nullptr);
    engine::Application::SetOpenURLHandler([this](const std::string& url) { opened.push_back(url); });
  }

  // The file server's launch files for this client, with this notice file.
  void Serve(const std::string& notices) {
    const std::string identifier = engine::Application::identifier();
    const int channel = config::Client::Channel() + config::Client::groupSuffix * 100;
    files.Write("package.json", R"([{"id":0,"name":"demo","packages":[")" + identifier + R"("]}])");
    files.Write("group.json", R"([{"id":1,"name":"demo","version":"9.9","group":"g1","channels":[{"id":)" +
                                  std::to_string(channel) + R"(,"urls":["https://store.example/zq"]}]}])");
    files.Write("g1/server_list.json", ServerListJson(Servers(3)));
    files.Write("g1/notice.json", notices);
    files.Write("g1/debug.json", R"({"type":"normal"})");
  }
  // The launcher's Connect against the file server, run to its end; true
  // when every launch file was loaded.
  bool Connect() {
    config::Client::Config().FileServerUrl = server.BaseUrl();
    if (!host) host = engine::GameObject::Create("NoticeTestHost")->AddComponent<RoutineHost>();
    engine::RoutineHandle h = host->StartRoutine(launch::LaunchManager::Instance().Connect());
    // Frames of no game time while the transfers run on the server's and
    // libcurl's side; the wall-clock bound only ends a run that hangs.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (h.running() && std::chrono::steady_clock::now() < giveUp) {
      engine::Engine::Get().Step(0.0f);
      std::this_thread::yield();
    }
    EXPECT_FALSE(h.running()) << "Connect did not end";
    return launch::LaunchManager::Instance().IsGetGroupOk;
  }
  static void SdkSignsIn() {
    sdk::NativeSdkStandIn::SendLoginSuccess("sdk-ticket-notice");
    Step();
  }
  static std::string Notice(int type, const std::string& fields) {
    return R"({"type":)" + std::to_string(type) + R"(,"show":1)" + (fields.empty() ? "" : "," + fields) + "}";
  }

  static UI_LoginNotice_Panel_Update* Window() {
    return dynamic_cast<UI_LoginNotice_Panel_Update*>(NoticeManager::Instance().HeldPanel());
  }
  static bool WaitForWindow() {
    for (int i = 0; i < 30 && !Window(); ++i) Step();
    return Window() != nullptr;
  }
  // The records of the line list that hold an object, with what it shows.
  static std::vector<std::pair<int, std::string>> ShownLines() {
    std::vector<std::pair<int, std::string>> out;
    const auto& items = Window()->LineList()->Items();
    for (std::size_t p = 0; p < items.size(); ++p) {
      if (!items[p].ItemPoolCtrl) continue;
      engine::GameObject* go = items[p].ItemPoolCtrl->gameObject();
      out.emplace_back(items[p].index, go->GetComponent<engine::Text>()->text());
    }
    return out;
  }
  static void ExpectShownAreTheirLines(const std::vector<std::string>& lines) {
    for (const auto& [index, text] : ShownLines()) {
      ASSERT_LT(static_cast<std::size_t>(index), lines.size());
      EXPECT_EQ(text, lines[static_cast<std::size_t>(index)]) << index;
    }
  }
  // The player drags the line list by `dy` screen pixels (upwards positive).
  static void DragList(float dy) {
    const engine::Vector2 from = ScreenPoint(Window()->LineList()->gameObject());
    engine::Input::InjectPointerDown(0, from);
    Step();
    for (int i = 1; i <= 5; ++i) {
      engine::Input::InjectPointerMove(0, from + engine::Vector2(0.0f, dy * static_cast<float>(i) / 5.0f));
      Step();
    }
    engine::Input::InjectPointerUp(0, from + engine::Vector2(0.0f, dy));
    Step();
  }
  // Where the player sees the centre of the content's first link.
  static engine::Vector2 FirstLinkOnScreen() {
    ui::InlinePicText* text = Window()->m_TextContent.get(Window());
    const auto& links = text->hrefs();
    if (links.empty() || links[0].boxes.empty()) return engine::Vector2(-1.0f);
    const engine::Canvas* canvas = text->GetComponentInParent<engine::Canvas>();
    const engine::Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->worldCamera() : nullptr;
    const engine::Vector3 world = text->rectTransform()->TransformPoint(engine::Vector3(links[0].boxes[0].center(), 0.0f));
    return engine::RectTransformUtility::WorldToScreenPoint(cam, world);
  }

  test_support::TempDir files{"zq_notice_files_"};
  devtools::FileServer server{files.path()};
  RoutineHost* host = nullptr;
  std::vector<std::string> opened;
  engine::LogCapture log;
};

// The long login notice opens when the sign-in succeeds: its content is cut
// into lines, each measured once, and the list gives objects only to the
// lines in view, refilled as the player drags it.
TEST_F(NoticeWindow, TheLoginNoticeShowsItsLinesInTheRecyclingListAndRecyclesThemAsThePlayerDrags) {
  BootClient();
  if (HasFatalFailure()) return;
  std::vector<std::string> lines = Lines(60);
  // A line feed without "|" and a "|" without a line feed stay in their line.
  lines[20] = "Line 20\nits second half";
  lines[21] = "Line 21 | a bar";
  // Empty pieces between separators are dropped.
  const std::string content = Joined(lines) + "\n|\n|";
  Serve("[" + Notice(3, R"("title":"News","content":)" + Quoted("\n|" + content)) + "]");
  ASSERT_TRUE(Connect());
  SdkSignsIn();
  ASSERT_TRUE(WaitForWindow());
  UI_LoginNotice_Panel_Update* w = Window();
  EXPECT_EQ(w->gameObject()->name(), NoticeManager::kBundlePanelName);
  EXPECT_EQ(w->Title(), "News");
  EXPECT_FALSE(w->ButtonText().empty()) << "the login screen's caption";
  EXPECT_TRUE(w->ButtonObject()->activeInHierarchy());
  EXPECT_EQ(w->m_ContentLines, lines);
  EXPECT_FALSE(w->m_TextContent.get(w)->gameObject()->activeSelf()) << "the content text only measures";

  ui::UIDiffSizeWarpContent* list = w->LineList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Items().size(), lines.size());
  // 800 wide at font size 26: a short line is one line of the font's pitch,
  // the one with a line feed two, a long one (wider than 800) wraps into more.
  enginetest::RawFont raw;
  const float pitch = raw.Pitch(26.0f);
  ASSERT_GT(raw.Advance(std::string(90, 'w'), 26.0f), 800.0f);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(list->Items()[i].index, static_cast<int>(i));
    EXPECT_FLOAT_EQ(list->Items()[i].itemSize.x, 800.0f);
    const float h = list->Items()[i].itemSize.y;
    if (i % 7 == 3) {
      EXPECT_GE(h, 2 * pitch - 1e-3f) << i;
      EXPECT_NEAR(h / pitch, std::round(h / pitch), 1e-3f) << i << ": whole lines";
    } else {
      EXPECT_NEAR(h, i == 20 ? 2 * pitch : pitch, 1e-3f) << i;
    }
  }
  const auto first = ShownLines();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().first, 0);
  EXPECT_LT(first.size(), 15u) << "objects only for the lines in view";
  ExpectShownAreTheirLines(lines);
  core::GameObjectPool* pool = list->Pool();
  ASSERT_NE(pool, nullptr);
  const int made = pool->GetAllCount();

  DragList(400.0f);
  const auto later = ShownLines();
  ASSERT_FALSE(later.empty());
  EXPECT_GT(later.front().first, 3) << "the view moved down the notice";
  ExpectShownAreTheirLines(lines);
  DragList(4000.0f);
  EXPECT_EQ(ShownLines().back().first, 59) << "the last line at the end";
  ExpectShownAreTheirLines(lines);
  DragList(-8000.0f);
  EXPECT_EQ(ShownLines().front().first, 0);
  ExpectShownAreTheirLines(lines);
  EXPECT_EQ(pool->GetAllCount(), made) << "the same objects serve every line";
  EXPECT_EQ(pool->GetActiveCount(), static_cast<int>(ShownLines().size()));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// Showing a notice again in the live window replaces its lines: nothing of
// the earlier notice piles up or stays on screen.
TEST_F(NoticeWindow, ShowingAgainReplacesTheLines) {
  BootClient();
  if (HasFatalFailure()) return;
  const std::vector<std::string> before = Lines(40, "Old ");
  Serve("[" + Notice(3, R"("title":"One","content":)" + Quoted(Joined(before))) + "]");
  ASSERT_TRUE(Connect());
  SdkSignsIn();
  ASSERT_TRUE(WaitForWindow());
  UI_LoginNotice_Panel_Update* w = Window();
  DragList(300.0f);
  ASSERT_EQ(w->LineList()->Items().size(), 40u);

  struct Case {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"the same notice again", before},
      {"a shorter notice", Lines(5, "New ")},
      {"a longer one", Lines(70, "Newer ")},
      {"no content", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("[" + Notice(3, R"("title":"Two","content":)" + Quoted(Joined(c.lines))) + "]");
    ASSERT_TRUE(Connect());
    NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice, [](engine::GameObject*) {}, "", "", true);
    ASSERT_EQ(Window(), w) << "the live window is reused";
    EXPECT_EQ(w->Title(), "Two");
    EXPECT_EQ(w->m_ContentLines, c.lines);
    EXPECT_EQ(w->LineList()->Items().size(), c.lines.size());
    const auto shown = ShownLines();
    if (!c.lines.empty()) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.front().first, 0) << "from the top of the new notice";
    }
    ExpectShownAreTheirLines(c.lines);
    EXPECT_EQ(w->LineList()->Pool()->GetActiveCount(), static_cast<int>(shown.size()))
        << "every other object is back in the pool";
    Step();
  }
}

// The login notice's window comes from its bundle, and each opening takes a
// hold on it: closed and shown again and again, the window is held once while
// it is up and not at all once it is closed.
TEST_F(NoticeWindow, EachNoticeWindowGivesBackItsHoldOnItsBundle) {
  BootClient();
  if (HasFatalFailure()) return;
  Serve("[" + Notice(3, R"("title":"One","content":"a line")") + "]");
  ASSERT_TRUE(Connect());
  SdkSignsIn();
  ASSERT_TRUE(WaitForWindow());
  auto rootHolds = [] {
    assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
    const auto rec = m ? m->GetLoadedAssetBundle("ui_servernotice2_panel", "") : nullptr;
    return rec ? rec->rootRefCount() : 0;
  };
  for (int shown = 1; shown <= 3; ++shown) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(rootHolds(), 1);
    NoticeManager::Instance().CloseNoticeUI();
    Step();
    EXPECT_EQ(rootHolds(), 0);
    NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice, [](engine::GameObject*) {}, "", "", true);
    ASSERT_TRUE(WaitForWindow());
  }
}

// Links of the content and of the button open only web and store addresses;
// everything else is refused with a log line.
TEST_F(NoticeWindow, LinksOpenOnlyWebAndStoreAddresses) {
  BootClient();
  if (HasFatalFailure()) return;
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"https://news.example/a?b=1", true},
      {"http://news.example", true},
      {"market://details?id=com.zq", true},
      {"itms-apps://apps/zq", true},
      {"file:///data/local/evil.apk", false},
      {"javascript:alert(1)", false},
      {"intent://scan#Intent;end", false},
      {"tel:123", false},
      {"\"https://quoted.example\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A close-server notice in the window: the built-in template, whose
    // content text takes presses.
    Serve("[" + Notice(1, R"("title":"Closed","btntext":"Open","content":)" +
                              Quoted("Read <a href=" + c.url + ">the news</a> first.") + R"(,"url":)" +
                              Quoted(c.url)) +
          "]");
    ASSERT_TRUE(Connect());
    NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::CloseServerNotice, nullptr, "", "", true);
    UI_LoginNotice_Panel_Update* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->gameObject()->name(), "UI_ServerNotice_Panel");
    EXPECT_EQ(w->LineList(), nullptr);
    EXPECT_EQ(w->m_TextContent.get(w)->displayText(), "Read the news first.");
    const std::vector<std::string> expected = c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{};

    // The player taps the link in the text.
    opened.clear();
    log.Clear();
    const engine::Vector2 at = FirstLinkOnScreen();
    ASSERT_EQ(engine::Input::RaycastUI(at), w->m_TextContent.get(w)->gameObject());
    engine::Input::InjectTap(0, at);
    Step();
    EXPECT_EQ(opened, expected) << "the content's link";
    EXPECT_EQ(log.Contains(engine::LogType::Error, "[Notice] refused to open the link " + c.url), !c.opens);

    // And the button, which has no caller's action: it opens the notice's link.
    opened.clear();
    log.Clear();
    ASSERT_TRUE(Tap(w->ButtonObject()));
    EXPECT_EQ(opened, expected) << "the button's link";
    EXPECT_EQ(log.Contains(engine::LogType::Error, "[Notice] refused to open the link " + c.url), !c.opens);
    EXPECT_EQ(Window(), w) << "skip 0: the window stays";
    NoticeManager::Instance().CloseNoticeUI();
    Step();
  }
}

// A caller's action replaces the button's link; the content's link still opens.
TEST_F(NoticeWindow, WithTheCallersActionTheButtonRunsItAndTheContentLinkStillOpens) {
  BootClient();
  if (HasFatalFailure()) return;
  Serve("[" + Notice(1, R"("btntext":"OK","skip":1,"url":"https://button.example","content":)" +
                            Quoted("See <a href=https://content.example>this</a>.")) +
        "]");
  ASSERT_TRUE(Connect());
  int actions = 0;
  NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::CloseServerNotice, [&](engine::GameObject*) { ++actions; },
                                         "", "", true);
  ASSERT_NE(Window(), nullptr);
  engine::Input::InjectTap(0, FirstLinkOnScreen());
  Step();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://content.example"}));
  ASSERT_TRUE(Tap(Window()->ButtonObject()));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(opened.size(), 1u) << "the button opens no link of its own";
  Step();
  EXPECT_EQ(Window(), nullptr) << "skip 1 closes the window after the action";
}

// The content is cut only at a line feed followed by "|"; empty pieces are
// dropped. The built-in window, which has no line list, shows it unchanged.
TEST_F(NoticeWindow, ContentLinesAreCutAtTheSeparatorOnly) {
  BootClient();
  if (HasFatalFailure()) return;
  Serve("[" + Notice(3, R"("content":"first")") + "]");
  ASSERT_TRUE(Connect());
  NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice, nullptr, "", "", true);
  ASSERT_TRUE(WaitForWindow());
  UI_LoginNotice_Panel_Update* lines = Window();
  ASSERT_NE(lines->LineList(), nullptr);
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\n|b\n|\n|c", {"a", "b", "c"}},
      {"a\nb|c", {"a\nb|c"}},
      {"|a\n", {"|a\n"}},
      {"\n|\n|", {}},
      {"", {}},
      {"\n||x", {"|x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    lines->ShowByCustom("t", c.content, "b", "", nullptr, false);
    EXPECT_EQ(lines->m_ContentLines, c.lines);
    EXPECT_EQ(lines->LineList()->Items().size(), c.lines.size());
    ExpectShownAreTheirLines(c.lines);
  }
  NoticeManager::Instance().CloseNoticeUI();
  Step();
  NoticeManager::Instance().ShowNoticeUICustom("t", "a\n|b\n|\n|c", "b", "", nullptr, false);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->LineList(), nullptr);
  EXPECT_EQ(Window()->ContentText(), "a\n|b\n|\n|c");
  EXPECT_TRUE(Window()->m_TextContent.get(Window())->gameObject()->activeSelf());
}

// A notice of many lines, as a damaged or hostile notice file would give:
// each line added to the list summed the heights of all the lines before it
// again, so 400,000 lines (2 MB) held the frame that showed the notice for
// most of a minute. Every line is in the list, and the list is as tall as its lines.
TEST_F(NoticeWindow, ANoticeOfManyLinesIsShownAtOnce) {
  BootClient();
  if (HasFatalFailure()) return;
  constexpr int kLines = 400000;
  std::string content;
  for (int i = 0; i < kLines; ++i) content += "ab\\n|";
  Serve("[" + Notice(3, R"("content":")" + content + R"(")") + "]");
  ASSERT_TRUE(Connect());
  {
    const test_support::Watchdog watchdog(std::chrono::seconds(10));
    NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice, nullptr, "", "", true);
    ASSERT_TRUE(WaitForWindow());
  }
  UI_LoginNotice_Panel_Update* w = Window();
  ASSERT_NE(w->LineList(), nullptr);
  ASSERT_EQ(w->m_ContentLines.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(w->m_ContentLines.back(), "ab");
  ui::UIDiffSizeWarpContent* list = w->LineList();
  ASSERT_EQ(list->Items().size(), static_cast<std::size_t>(kLines));
  float sum = 0.0f;
  for (const auto& item : list->Items()) sum += item.itemSize.y;
  EXPECT_GT(list->GetContentSize().y, 0.0f);
  EXPECT_GE(list->GetContentSize().y, sum * 0.999f);
  ExpectShownAreTheirLines(w->m_ContentLines);
}

// With a line list the content text is hidden: a link in a line shows as its
// text and opens nothing.
TEST_F(NoticeWindow, ALinkInALineOfTheListOpensNothing) {
  BootClient();
  if (HasFatalFailure()) return;
  Serve("[" + Notice(3, R"("content":"<a href=https://line.example>a link in a line</a>")") + "]");
  ASSERT_TRUE(Connect());
  NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice, nullptr, "", "", true);
  ASSERT_TRUE(WaitForWindow());
  const auto shown = ShownLines();
  ASSERT_EQ(shown.size(), 1u);
  engine::GameObject* item = Window()->LineList()->Items()[0].ItemPoolCtrl->gameObject();
  EXPECT_EQ(item->GetComponent<ui::InlinePicText>()->displayText(), "a link in a line");
  engine::Input::InjectTap(0, ScreenPoint(item));
  Step();
  EXPECT_TRUE(opened.empty());
}

// A forced-update notice without texts of its own shows the launcher's; the
// button is always there, its link the caller's, else the notice's.
TEST_F(NoticeWindow, AForcedUpdateNoticeShowsTheLaunchersTextsUnlessItHasItsOwn) {
  BootClient();
  if (HasFatalFailure()) return;
  const std::string language = config::StringConst::GetNowLanguage();
  const std::string title = *config::StringConst::GetText(302);
  const std::string caption = *config::StringConst::GetText(304);
  const std::string content = config::FormatComposite(
      *config::StringConst::GetText(303),
      {config::Value(config::Client::Version()), config::Value("1.0.0"), config::Value("9.9.9")});
  const std::string own = R"("title":"Own","content":"Own text","btntext":"Own button","url":"https://own.example")";
  const std::string translated = R"(,"multilingual":{")" + language +
                                 R"(":{"title":"Translated","content":"Translated text","btntext":"Go"}})";
  struct Case {
    const char* name;
    std::string fields;
    std::string callerCaption, callerLink;
    std::string title, content, caption, url;
  } cases[] = {
      {"no stringconst", own, "", "", title, content, caption, "https://own.example"},
      {"stringconst 0, a caller's caption and link", own + R"(,"stringconst":0)", "Caller", "https://caller.example",
       title, content, caption, "https://caller.example"},
      {"stringconst 0 and no caption anywhere", R"("stringconst":0)", "", "", title, content, caption, ""},
      {"its own texts", own + R"(,"stringconst":1)", "", "", "Own", "Own text", "Own button", "https://own.example"},
      {"its own texts in the current language", own + R"(,"stringconst":1)" + translated, "", "", "Translated",
       "Translated text", "Go", "https://own.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("[" + Notice(4, c.fields) + "]");
    ASSERT_TRUE(Connect());
    NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::ForceUpdateNotice, nullptr, c.callerCaption,
                                           c.callerLink, true);
    UI_LoginNotice_Panel_Update* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_NoticeType, NoticeInfoType::ForceUpdateNotice);
    EXPECT_EQ(w->Title(), c.title);
    EXPECT_EQ(w->ContentText(), c.content);
    EXPECT_EQ(w->ButtonText(), c.caption);
    EXPECT_TRUE(w->ButtonObject()->activeSelf());
    EXPECT_EQ(w->Url(), c.url);
  }
}

// Every show binds the button anew: a press runs only the latest action, and
// with skip 0 the window stays for the next press.
TEST_F(NoticeWindow, APressRunsOnlyTheLatestAction) {
  BootClient();
  if (HasFatalFailure()) return;
  Serve("[" + Notice(1, R"("btntext":"OK","url":"https://never.example")") + "]");
  ASSERT_TRUE(Connect());
  std::vector<std::string> pressed;
  NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::CloseServerNotice,
                                         [&](engine::GameObject*) { pressed.push_back("first"); }, "", "", true);
  NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::CloseServerNotice,
                                         [&](engine::GameObject*) { pressed.push_back("second"); }, "", "", true);
  ASSERT_TRUE(Tap(Window()->ButtonObject()));
  ASSERT_TRUE(Tap(Window()->ButtonObject()));
  EXPECT_EQ(pressed, (std::vector<std::string>{"second", "second"}));
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(Window(), nullptr);
}

// A notice that closes on its press and whose action shows the next notice
// in the same window: the next notice stays, with its own button and action.
TEST_F(NoticeWindow, AnActionThatShowsTheNextNoticeKeepsItOpen) {
  BootClient();
  if (HasFatalFailure()) return;
  Serve("[" + Notice(1, R"("btntext":"Next","skip":1,"title":"Closed")") + "," +
        Notice(3, R"("btntext":"Done","skip":0,"title":"Welcome")") + "]");
  ASSERT_TRUE(Connect());
  std::vector<std::string> pressed;
  NoticeManager::Instance().ShowNoticeUI(
      NoticeInfoType::CloseServerNotice,
      [&](engine::GameObject*) {
        pressed.push_back("closed");
        NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice,
                                               [&](engine::GameObject*) { pressed.push_back("welcome"); }, "", "",
                                               true);
      },
      "", "", true);
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(Tap(Window()->ButtonObject()));
  Step();
  ASSERT_NE(Window(), nullptr) << "the notice the action showed was closed with the one pressed";
  EXPECT_EQ(Window()->Title(), "Welcome");
  ASSERT_TRUE(Tap(Window()->ButtonObject()));
  EXPECT_EQ(pressed, (std::vector<std::string>{"closed", "welcome"}));
  Step();
  EXPECT_NE(Window(), nullptr) << "skip 0 keeps the window";
}

// Notice files the server got wrong: a clear log line, no window or an empty
// one, and the client goes on.
TEST_F(NoticeWindow, BadNoticeInputIsLoggedAndNeverACrash) {
  BootClient();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    std::string file;
    bool loads;
    std::string logged;  // an error line holding this ("" none)
    bool window;
  } cases[] = {
      {"broken JSON: the file holds no notices", "[{\"type\":3,\"show\":1,\"content\":\"a", true,
       "JsonException: [json.exception.parse_error", false},
      {"a notice kind that is no number", R"([{"type":"three","show":1}])", false,
       "Failed to load server notice list config!", false},
      {"a translation block that is no JSON object", "[" + Notice(3, R"("multilingual":"{not json")") + "]", true,
       "[Notice] the LoginNotice notice cannot be shown: notice field \"title\"", true},
      {"a skip mark that is no number", "[" + Notice(3, R"("skip":"yes","content":"a\n|b")") + "]", true,
       "[Notice] the LoginNotice notice cannot be shown: notice field \"skip\"", true},
      {"every text missing", "[" + Notice(3, "") + "]", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeManager::Instance().CloseNoticeUI();
    Step();
    log.Clear();
    Serve(c.file);
    EXPECT_EQ(Connect(), c.loads);
    NoticeManager::Instance().ShowNoticeUI(NoticeInfoType::LoginNotice, [](engine::GameObject*) {}, "", "", true);
    Step(3);
    if (c.logged.empty()) {
      EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    } else {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged)) << "expected an error naming " << c.logged;
    }
    ASSERT_EQ(Window() != nullptr, c.window);
    if (Window() && c.logged.empty()) {
      EXPECT_EQ(Window()->Title(), "");
      EXPECT_TRUE(Window()->m_ContentLines.empty());
      EXPECT_FALSE(Window()->ButtonObject()->activeSelf()) << "no caption, no button";
    }
  }
  // The screen still answers the player.
  EXPECT_NE(Screen(), nullptr);
  NoticeManager::Instance().CloseNoticeUI();
  Step();
  sdk::NativeSdkStandIn::SendLoginSuccess("after-the-bad-notices");
  Step(2);
  EXPECT_NE(Screen(), nullptr);
}

}  // namespace
}  // namespace login_screens_test
