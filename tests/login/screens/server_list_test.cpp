// The login screen's server list as the player pages through it: options
// per page, the my-servers view, the pooled items, a click on a server.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "effects/blur/blur_shot_manager.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "login/login_record_store.h"
#include "login/screens/ui_login_server_option.h"
#include "login_screen_fixture.h"
#include "ui/root/tools/ui_tools.h"
#include "ui/root/ui_manager.h"
#include "support/gpu.h"

namespace login_screens_test {
namespace {

using engine::PlayerPrefs;
using login::UILoginServerOption;
using login::UIServerItem;

class ServerList : public LoginScreenTest {
 protected:
  UI_Login_Panel_Update* Open(const std::vector<ServerRow>& rows) {
    UI_Login_Panel_Update* p = Boot(rows);
    if (!p) return nullptr;
    sdk::NativeSdkStandIn::SendLoginSuccess("sdk-ticket");
    Step();
    if (!Tap(p->Button_SelectServer, p)) return nullptr;
    return p;
  }
  static std::vector<std::string> OptionNames(UI_Login_Panel_Update* p) {
    std::vector<std::string> names;
    for (const auto& o : p->m_ServerOptions) names.push_back(o ? o->name() : "<gone>");
    return names;
  }
  // The names under the option list, in sibling order (the template included).
  static std::vector<std::string> OptionSiblings(UI_Login_Panel_Update* p) {
    std::vector<std::string> names;
    engine::Transform* parent = p->ToggleGroup_ServerOptionParent.get(p)->transform();
    for (int i = 0; i < parent->childCount(); ++i) names.push_back(parent->GetChild(i)->name());
    return names;
  }
  static std::string OptionLabel(engine::GameObject* option) {
    return option->transform()->Find("Text_ServerOptionName")->gameObject()->GetComponent<engine::Text>()->text();
  }
  // The servers the pooled items show: their names (server ids), hidden ones left out.
  static std::vector<std::string> ShownItems(UI_Login_Panel_Update* p) {
    std::vector<std::string> names;
    for (const auto& item : p->m_ServerItems)
      if (item && item->activeSelf()) names.push_back(item->name());
    return names;
  }
  static std::string ItemLabel(engine::GameObject* item) {
    return item->transform()->Find("Text_ServerItemName")->gameObject()->GetComponent<engine::Text>()->text();
  }
  static engine::GameObject* Option(UI_Login_Panel_Update* p, const std::string& name) {
    for (const auto& o : p->m_ServerOptions)
      if (o && o->name() == name) return o.get();
    return nullptr;
  }
  static std::vector<std::string> Ids(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
  }
};

TEST_F(ServerList, TwentyServersMakeThreePagesNewestFirstAndTheRecommendedPageShows) {
  UI_Login_Panel_Update* p = Open(Servers(20));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_LoginState, State::SERVER_LIST);
  // Pages 1 (1-8), 2 (9-16), 3 (17-20 under the label 17-24).
  EXPECT_EQ(OptionNames(p), (std::vector<std::string>{"0", "3", "2", "1"}));
  EXPECT_EQ(OptionSiblings(p),
            (std::vector<std::string>{"0", "Toggle_ServerOption", "3", "2", "1"}));
  EXPECT_EQ(OptionLabel(Option(p, "1")), "1-8区");
  EXPECT_EQ(OptionLabel(Option(p, "2")), "9-16区");
  EXPECT_EQ(OptionLabel(Option(p, "3")), "17-24区");
  // No last server: the my-servers option is hidden and the recommended
  // server's page is chosen and shown.
  EXPECT_FALSE(Option(p, "0")->activeSelf());
  const int rec = p->m_RecommendServerId;
  ASSERT_GE(rec, 1);
  EXPECT_EQ(p->m_SelectServerId, rec);
  const int page = (rec + 7) / 8;
  EXPECT_EQ(UILoginServerOption::serverOptionId, page);
  EXPECT_TRUE(Option(p, std::to_string(page))->GetComponent<engine::Toggle>()->isOn());
  EXPECT_EQ(ShownItems(p), Ids(8 * page - 7, std::min(8 * page, 20)));
  // Four options fit without scrolling.
  EXPECT_EQ(p->Content_OptionScrollView.get(p)->sizeDelta(), engine::Vector2(0.0f, 480.0f));
  EXPECT_FALSE(p->ScrollView_Option.get(p)->enabled());
  EXPECT_EQ(p->Text_TitleRecommedServerName.get(p)->text(), "推荐服务器");
  EXPECT_EQ(p->Text_TitleRoleServerName.get(p)->text(), "服务器列表");
  EXPECT_TRUE(p->Image_ServerItemHighlight.get(p)->gameObject()->activeSelf());
  EXPECT_EQ(p->Button_FixServerItem.get(p)->gameObject()->name(), std::to_string(rec));

  // The player picks page 3 (four servers), then page 2, by touch.
  ASSERT_TRUE(Tap(Option(p, "3")));
  EXPECT_EQ(UILoginServerOption::serverOptionId, 3);
  EXPECT_EQ(ShownItems(p), Ids(17, 20));
  EXPECT_EQ(ItemLabel(p->m_ServerItems[0].get()), "17区 S17");
  ASSERT_TRUE(Tap(Option(p, "2")));
  EXPECT_EQ(UILoginServerOption::serverOptionId, 2);
  EXPECT_EQ(ShownItems(p), Ids(9, 16));
  // The state marks come from sprite set 3: HOT is 2023, "ServerState_Hot".
  Step();
  engine::Image* mark = p->m_ServerItems[0]->transform()->Find("Image_ServerItemState")->gameObject()
                            ->GetComponent<engine::Image>();
  ASSERT_NE(mark->sprite(), nullptr);
  EXPECT_EQ(mark->sprite()->name(), "ServerState_Hot");

  // A click on server 12 selects it; back, the switch-server node names it.
  ASSERT_TRUE(Tap(p->m_ServerItems[3].get()));
  EXPECT_EQ(UIServerItem::serverItemId, 12);
  EXPECT_EQ(p->m_SelectServerId, 12);
  ASSERT_TRUE(TapPath("Node_SelectServer/Button_Back"));
  EXPECT_TRUE(Shown(p->Node_SwitchServer, p));
  EXPECT_EQ(p->Text_SelectServerName.get(p)->text(), "12区 S12");
  EXPECT_EQ(PlayerPrefs::GetInt("LastServer"), 0);  // only entering the game saves it
}

// A touch on a page toggle plays the option sound once: the toggle that
// turns on plays it, the one that turns off plays nothing.
TEST_F(ServerList, OneTouchOnAnOptionPlaysItsSoundOnce) {
  UI_Login_Panel_Update* p = Open(Servers(20));
  ASSERT_NE(p, nullptr);
  auto* audio = core::AppFacade::Instance().FindManager<audio::AudioManager>(core::ManagerName::AudioMgr);
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(audio->initialized());
  // Plays are counted as they start: a short sound may already be over,
  // on the audio device's clock, by the time the touch's frames have run.
  // The list opens on the recommended server's page, drawn at random: the
  // touches go to the other pages, back to it, and away again, so that each
  // one changes the selection.
  Step(10);
  std::vector<std::string> others;
  std::string opened;
  for (const char* name : {"1", "2", "3"}) {
    engine::GameObject* o = Option(p, name);
    ASSERT_NE(o, nullptr) << name;
    if (o->GetComponent<engine::Toggle>()->isOn()) opened = name;
    else others.push_back(name);
  }
  ASSERT_FALSE(opened.empty());
  ASSERT_EQ(others.size(), 2u);
  for (const std::string& option : {others[0], others[1], opened, others[1]}) {
    SCOPED_TRACE(option);
    const std::uint64_t before = audio->PlaysStarted();
    ASSERT_TRUE(Tap(Option(p, option)));
    EXPECT_EQ(UILoginServerOption::serverOptionId, std::stoi(option));
    EXPECT_EQ(audio->PlaysStarted(), before + 1);
  }
}

// Behind the list a blurred still of the login screen, taken before the list
// showed: a quarter of the screen on each side, softer than the still
// unblurred (the screen shows a red square on its white background).
TEST_F(ServerList, TheListShowsABlurredStillOfTheScreenBehindIt) {
  ZQ_REQUIRE_GPU();
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  sdk::NativeSdkStandIn::SendLoginSuccess("sdk-ticket");
  Step();
  engine::GameObject* square = engine::GameObject::Create("Square", true);
  square->transform()->SetParent(p->transform(), false);
  square->rectTransform()->SetSizeDelta(engine::Vector2(200.0f, 200.0f));
  square->AddComponent<engine::Image>()->color = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
  Step();
  ASSERT_TRUE(Tap(p->Button_SelectServer, p));
  auto& blur = effects::BlurShotManager::Instance();
  ASSERT_TRUE(blur.ShotTexture());
  EXPECT_EQ(blur.ShotTexture()->width(), engine::Screen::width() / 4);
  EXPECT_EQ(blur.ShotTexture()->height(), engine::Screen::height() / 4);
  engine::GameObject* node = p->Node_SelectServer.get(p)->gameObject();
  ASSERT_TRUE(blur.MountedShot());
  EXPECT_EQ(node->transform()->GetChild(0)->gameObject(), blur.MountedShot());
  EXPECT_EQ(blur.MountedShot()->GetComponent<engine::RawImage>()->texture, blur.ShotTexture());
  auto pixels = [](const engine::RenderTexture& t) {
    const engine::PixelSurface& s = engine::RenderTargets::Of(t);
    std::vector<engine::Color32> v;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) v.push_back(s.GetPixel(x, y));
    return v;
  };
  const auto blurred = pixels(*blur.ShotTexture());
  // The same screen, list hidden, down-sampled without the blur's iterations.
  p->Node_SelectServer.get(p)->gameObject()->SetActive(false);
  blur.Snapshot({2, 0.0f, 0});
  const auto still = pixels(*blur.ShotTexture());
  EXPECT_NE(blurred, still);
  p->Node_SelectServer.get(p)->gameObject()->SetActive(true);
  blur.Remove(false);
}

// The still stretched over the screen is sampled clamped at its edges: the
// screen's top and bottom rows are the bilinear mix of the still's own rows
// there, with no part of the opposite edge (a blue band at the top of the
// screen, a yellow one at its bottom, seen by the shot only).
TEST_F(ServerList, TheBlurredStillIsClampedAtTheScreensEdges) {
  ZQ_REQUIRE_GPU();
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  sdk::NativeSdkStandIn::SendLoginSuccess("sdk-ticket");
  Step();
  auto band = [&](const char* name, float anchorY, engine::Color c) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->SetLayer(ui::UIManager::kUILayer);
    go->transform()->SetParent(p->transform(), false);
    engine::RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin({0.0f, anchorY});
    rt->SetAnchorMax({1.0f, anchorY});
    rt->SetPivot({0.5f, anchorY});
    rt->SetSizeDelta({0.0f, 120.0f});
    go->AddComponent<engine::Image>()->color = c;
    return go;
  };
  engine::GameObject* top = band("TopBand", 1.0f, engine::Color(0.0f, 0.2f, 1.0f, 1.0f));
  engine::GameObject* bottom = band("BottomBand", 0.0f, engine::Color(1.0f, 0.9f, 0.0f, 1.0f));
  Step();
  ASSERT_TRUE(Tap(p->Button_SelectServer, p));
  auto& blur = effects::BlurShotManager::Instance();
  ASSERT_TRUE(blur.ShotTexture());
  top->SetActive(false);
  bottom->SetActive(false);
  Step();
  const engine::UiDraw* shot = nullptr;
  for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
    if (d.objectName == effects::BlurShotManager::kMountedName) shot = &d;
  ASSERT_NE(shot, nullptr);
  const engine::PixelSurface& still = engine::RenderTargets::Of(*blur.ShotTexture());
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  const int tw = still.width(), th = still.height();
  // The still's colour at a screen pixel through bilinear filtering, its
  // rows beyond the edges clamped or wrapped round.
  auto sample = [&](int sx, int sy, bool clamp) {
    const double u = (sx + 0.5 - shot->rect.x) / shot->rect.width * tw - 0.5;
    const double v = (sy + 0.5 - shot->rect.y) / shot->rect.height * th - 0.5;
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    auto texel = [&](int x, int y) {
      x = clamp ? std::clamp(x, 0, tw - 1) : (x % tw + tw) % tw;
      y = clamp ? std::clamp(y, 0, th - 1) : (y % th + th) % th;
      return still.GetPixel(x, y);
    };
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
      auto ch = [&](engine::Color32 px) { return c == 0 ? px.r : c == 1 ? px.g : px.b; };
      const double lo = ch(texel(x0, y0)) * (1 - fx) + ch(texel(x0 + 1, y0)) * fx;
      const double hi = ch(texel(x0, y0 + 1)) * (1 - fx) + ch(texel(x0 + 1, y0 + 1)) * fx;
      out[static_cast<std::size_t>(c)] = lo * (1 - fy) + hi * fy;
    }
    return out;
  };
  const int h = screen.height();
  int compared = 0;
  for (int sy : {0, 1, h - 2, h - 1})
    for (int sx = screen.width() / 4; sx < screen.width() * 3 / 4; sx += 37) {
      const engine::Color32 got = screen.GetPixel(sx, sy);
      const auto clamped = sample(sx, sy, true), wrapped = sample(sx, sy, false);
      const double px[3] = {static_cast<double>(got.r), static_cast<double>(got.g), static_cast<double>(got.b)};
      double offClamped = 0, apart = 0;
      for (int c = 0; c < 3; ++c) {
        offClamped = std::max(offClamped, std::abs(px[c] - clamped[static_cast<std::size_t>(c)]));
        apart = std::max(apart, std::abs(clamped[static_cast<std::size_t>(c)] - wrapped[static_cast<std::size_t>(c)]));
      }
      ASSERT_GT(apart, 20.0) << "the bands do not tell a clamp from a wrap at " << sx << "," << sy;
      EXPECT_LE(offClamped, 2.5) << "at " << sx << "," << sy << ": " << int{got.r} << "," << int{got.g} << ","
                                 << int{got.b} << " for " << clamped[0] << "," << clamped[1] << "," << clamped[2]
                                 << " (wrapped " << wrapped[0] << "," << wrapped[1] << "," << wrapped[2] << ")";
      ++compared;
    }
  EXPECT_GT(compared, 40);
  blur.Remove(false);
}

// The list may be left by the platform rather than by its back button: a
// failed sign-in reported while the list shows moves the screen to the
// sign-in view. Signed in again, the player opens the list once more: it
// shows the still taken as it opens (a square turned from red to blue in
// between shows blue behind it), in the one backdrop under its node.
TEST_F(ServerList, TheListLeftByAFailedSignInShowsTheNewStillWhenItOpensAgain) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  sdk::NativeSdkStandIn::SendLoginSuccess("sdk-ticket");
  Step();
  engine::GameObject* square = engine::GameObject::Create("Square", true);
  square->SetLayer(ui::UIManager::kUILayer);
  square->transform()->SetParent(p->transform(), false);
  square->rectTransform()->SetSizeDelta(engine::Vector2(200.0f, 200.0f));
  auto* paint = square->AddComponent<engine::Image>();
  paint->color = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
  Step();
  ASSERT_TRUE(Tap(p->Button_SelectServer, p));
  ASSERT_EQ(p->m_LoginState, State::SERVER_LIST);

  sdk::NativeSdkStandIn::SendLoginFailure();
  Step();
  EXPECT_EQ(p->m_LoginState, State::SDKLOGIN);
  EXPECT_TRUE(Shown(p->Node_Sdk_Login_UI, p));
  EXPECT_FALSE(Shown(p->Node_SelectServer, p));
  ASSERT_TRUE(Tap(p->Button_Sdk_Login.get(p)->gameObject()));
  sdk::NativeSdkStandIn::SendLoginSuccess("sdk-ticket-2");
  Step();
  ASSERT_EQ(p->m_LoginState, State::INITIAL);

  paint->color = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
  Step();
  ASSERT_TRUE(Tap(p->Button_SelectServer, p));
  ASSERT_EQ(p->m_LoginState, State::SERVER_LIST);
  // Copies let go are removed at the frame's end.
  Step();
  auto& blur = effects::BlurShotManager::Instance();
  ASSERT_TRUE(blur.ShotTexture());
  engine::Transform* node = p->Node_SelectServer.get(p)->transform();
  std::vector<engine::GameObject*> backdrops;
  for (int i = 0; i < node->childCount(); ++i)
    if (node->GetChild(i)->gameObject()->name() == effects::BlurShotManager::kMountedName)
      backdrops.push_back(node->GetChild(i)->gameObject());
  ASSERT_EQ(backdrops.size(), 1u) << "backdrops under the list";
  EXPECT_EQ(node->GetChild(0)->gameObject(), backdrops[0]);
  auto* image = backdrops[0]->GetComponent<engine::RawImage>();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->texture.value(), nullptr);
  EXPECT_EQ(image->texture.value(), blur.ShotTexture()) << "the list shows an earlier still";
  if (test_support::GpuForPixels()) {
    auto* shown = dynamic_cast<engine::RenderTexture*>(image->texture.value().get());
    ASSERT_NE(shown, nullptr);
    const engine::PixelSurface& s = engine::RenderTargets::Of(*shown);
    const engine::Color32 c = s.GetPixel(s.width() / 2, s.height() / 2);
    EXPECT_GT(int{c.b}, 200) << int{c.r} << "," << int{c.g} << "," << int{c.b};
    EXPECT_LT(int{c.r}, 60) << int{c.r} << "," << int{c.g} << "," << int{c.b};
  }
  ASSERT_TRUE(TapPath("Node_SelectServer/Button_Back"));
}

TEST_F(ServerList, TheLastServerAndTheLoginRecordsMakeTheMyServersView) {
  Settle(Servers(20));
  PlayerPrefs::SetInt("LastServer", 5);
  login::LoginRecordStore::Add(5, 30);
  login::LoginRecordStore::Add(14, 12);
  login::LoginRecordStore::Add(99, 1);  // a zone no longer offered
  PlayerPrefs::Save();
  ResetProcess();
  UILoginServerOption::serverOptionId = 0;
  UI_Login_Panel_Update* p = Open(Servers(20));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_SelectServerId, 5);
  EXPECT_TRUE(Option(p, "0")->activeSelf());
  EXPECT_EQ(UILoginServerOption::serverOptionId, 0);
  EXPECT_EQ(ShownItems(p), std::vector<std::string>{});
  engine::Transform* mine = p->Grid_RoleServerContainer.get(p)->transform();
  EXPECT_TRUE(mine->gameObject()->activeSelf());
  ASSERT_EQ(mine->childCount(), 2);
  EXPECT_EQ(mine->GetChild(0)->name(), "5");
  EXPECT_EQ(mine->GetChild(1)->name(), "14");
  EXPECT_EQ(ItemLabel(mine->GetChild(1)->gameObject()), "14区 S14");
  EXPECT_EQ(p->Text_TitleRecommedServerName.get(p)->text(), "我的服务器");
  EXPECT_EQ(p->Text_TitleRoleServerName.get(p)->text(), "登录过的服务器");
  // A click on a my-servers item selects it.
  ASSERT_TRUE(Tap(mine->GetChild(1)->gameObject()));
  EXPECT_EQ(p->m_SelectServerId, 14);
}

// The same server twice, from records the client did not write (a zone
// stored twice) or from a server list that names an id twice: the screen
// still offers each server once, the first entry of its id, in the
// my-servers view and on its page.
TEST_F(ServerList, AServerNamedTwiceIsOfferedOnce) {
  struct Row {
    const char* name;
    const char* records;
    bool listedTwice;
  };
  const Row rows[] = {
      {"a zone stored twice", R"([{"zone":5,"level":1},{"zone":18,"level":1},{"zone":5,"level":3}])", false},
      {"an id listed twice", R"([{"zone":5,"level":1},{"zone":18,"level":1}])", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<ServerRow> servers = Servers(20);
    if (row.listedTwice) servers.push_back({18, "S18 again", 3});
    Settle(servers);
    PlayerPrefs::SetInt("LastServer", 5);
    PlayerPrefs::SetString(login::LoginRecordStore::kKey, row.records);
    PlayerPrefs::Save();
    ResetProcess();
    UILoginServerOption::serverOptionId = 0;
    UI_Login_Panel_Update* p = Open(servers);
    ASSERT_NE(p, nullptr);
    engine::Transform* mine = p->Grid_RoleServerContainer.get(p)->transform();
    std::vector<std::string> shown;
    for (int i = 0; i < mine->childCount(); ++i) shown.push_back(mine->GetChild(i)->name());
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "18"}));
    ASSERT_EQ(mine->childCount(), 2);
    EXPECT_EQ(ItemLabel(mine->GetChild(1)->gameObject()), "18区 S18");
    // The page of server 18 holds it once.
    engine::GameObject* page3 = Option(p, "3");
    ASSERT_NE(page3, nullptr);
    ASSERT_TRUE(Tap(page3));
    EXPECT_EQ(ShownItems(p), Ids(17, 20));
    EXPECT_EQ(p->m_ServerList.size(), 20u);
    ResetProcess();
    if (HasFailure()) return;
  }
}

TEST_F(ServerList, NewServersAreRecommendedAndHiddenOnesNotOffered) {
  std::vector<ServerRow> rows = Servers(30, 3);
  rows[6].state = 1;   // 7 NEW
  rows[21].state = 1;  // 22 NEW
  rows[2].state = 5;   // 3 HIDE
  UI_Login_Panel_Update* p = Open(rows);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->m_RecommendServerId == 7 || p->m_RecommendServerId == 22) << p->m_RecommendServerId;
  EXPECT_EQ(p->m_ServerList.size(), 29u);
  EXPECT_EQ(p->GetServerById(3), nullptr);
}

// A server list may carry a state this client has no mark for (a state
// added since, a damaged list): such a server shows no state mark, not the
// mark that the pooled item (or the fixed item) showed for another server
// before, and a known state shows its own mark again afterwards.
TEST_F(ServerList, AServerOfAnUnknownStateShowsNoOtherServersMark) {
  std::vector<ServerRow> rows = Servers(16);  // all HOT
  const int unknown[] = {0, 6, -1, std::numeric_limits<std::int32_t>::max(),
                         std::numeric_limits<std::int32_t>::min()};
  for (int i = 0; i < 5; ++i) rows[8 + i].state = unknown[i];  // servers 9-13
  UI_Login_Panel_Update* p = Open(rows);
  ASSERT_NE(p, nullptr);
  const auto markOf = [](engine::GameObject* item) {
    return item->transform()->Find("Image_ServerItemState")->gameObject()->GetComponent<engine::Image>();
  };
  // Shown: the image draws, with the sprite of that name.
  const auto shows = [](engine::Image* mark, const char* sprite) {
    return mark->enabled() && mark->sprite() && mark->sprite()->name() == sprite;
  };
  const auto showsAMark = [](engine::Image* mark) { return mark->enabled() && mark->sprite() != nullptr; };

  ASSERT_TRUE(Tap(Option(p, "1")));
  Step();
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(shows(markOf(p->m_ServerItems[i].get()), "ServerState_Hot")) << i;
  ASSERT_TRUE(Tap(Option(p, "2")));
  Step();
  EXPECT_EQ(ShownItems(p), Ids(9, 16));
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_FALSE(showsAMark(markOf(p->m_ServerItems[i].get()))) << "server " << 9 + i << " of state " << unknown[i];
  for (std::size_t i = 5; i < 8; ++i) EXPECT_TRUE(shows(markOf(p->m_ServerItems[i].get()), "ServerState_Hot")) << i;

  // Chosen, a server of an unknown state leaves the fixed item without a mark.
  engine::Image* fixed = p->Image_FixServerItemState.get(p);
  ASSERT_TRUE(Tap(p->m_ServerItems[7].get()));  // 16, HOT
  Step();
  EXPECT_TRUE(shows(fixed, "ServerState_Hot"));
  ASSERT_TRUE(Tap(p->m_ServerItems[0].get()));  // 9, state 0
  Step();
  EXPECT_EQ(p->m_SelectServerId, 9);
  EXPECT_FALSE(showsAMark(fixed));
  ASSERT_TRUE(Tap(p->m_ServerItems[6].get()));  // 15, HOT again
  Step();
  EXPECT_TRUE(shows(fixed, "ServerState_Hot"));

  // Back on page 1, every item shows its HOT mark again.
  ASSERT_TRUE(Tap(Option(p, "1")));
  Step();
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(shows(markOf(p->m_ServerItems[i].get()), "ServerState_Hot")) << i;
}

TEST_F(ServerList, AStaleOptionOrServerIdSelectsNothing) {
  UI_Login_Panel_Update* p = Open(Servers(20));
  ASSERT_NE(p, nullptr);
  const int selected = p->m_SelectServerId;
  // An option kept from a longer list: no page, no servers shown.
  UILoginServerOption::serverOptionId = 40;
  p->DisplayServerList();
  EXPECT_EQ(ShownItems(p), std::vector<std::string>{});
  // A server id this list does not hold.
  UIServerItem::serverItemId = 777;
  p->OnServerItemButtonClick();
  EXPECT_EQ(p->m_SelectServerId, selected);
}

// A page's label names the first and the last id it holds: for the pages
// of ids at the ends of the 32-bit range (the downloaded list takes any), the
// label's numbers lie past that range and wrapped round to the other end.
TEST_F(ServerList, APageAtAnEndOfTheIdRangeIsLabelledWithItsOwnIds) {
  constexpr int kTop = std::numeric_limits<std::int32_t>::max();
  constexpr int kBottom = std::numeric_limits<std::int32_t>::min();
  UI_Login_Panel_Update* p = Open({{1, "S1", 3}, {kTop, "Top", 3}, {kBottom, "Bottom", 3}});
  ASSERT_NE(p, nullptr);
  const struct {
    const char* option;  // the page
    const char* label;
    int server;  // the server the page shows
  } rows[] = {
      {"1", "1-8区", 1},
      {"268435456", "2147483641-2147483648区", kTop},
      {"-268435456", "-2147483655--2147483648区", kBottom},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    engine::GameObject* option = Option(p, row.option);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(OptionLabel(option), row.label);
    ASSERT_TRUE(Tap(option));
    EXPECT_EQ(ShownItems(p), std::vector<std::string>{std::to_string(row.server)});
  }
}

// Ids up to 0 (the downloaded list takes any) fall on page 0, whose option
// carries the same number as the my-servers option: chosen, the page shows
// its servers, not the my-servers view, and stays shown when the list is
// opened again.
TEST_F(ServerList, ThePageOfIdsUpToZeroShowsItsServers) {
  std::vector<ServerRow> rows = Servers(8);
  rows.push_back({0, "Zero", 3});
  rows.push_back({-3, "Minus", 3});
  UI_Login_Panel_Update* p = Open(rows);
  ASSERT_NE(p, nullptr);
  engine::GameObject* mine = p->Toggle_MyServerOption.get(p)->gameObject();
  engine::GameObject* zero = nullptr;
  for (const auto& o : p->m_ServerOptions)
    if (o && o.get() != mine && o->name() == "0") zero = o.get();
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(OptionLabel(zero), "-7-0区");
  ASSERT_TRUE(Tap(Option(p, "1")));
  EXPECT_EQ(ShownItems(p), Ids(1, 8));
  ASSERT_TRUE(Tap(zero));
  EXPECT_TRUE(zero->GetComponent<engine::Toggle>()->isOn());
  EXPECT_EQ(ShownItems(p), (std::vector<std::string>{"0", "-3"}));
  EXPECT_FALSE(p->Grid_RoleServerContainer.get(p)->gameObject()->activeSelf());
  EXPECT_EQ(p->Text_TitleRoleServerName.get(p)->text(), "服务器列表");
  ASSERT_TRUE(Tap(p->m_ServerItems[1].get()));
  EXPECT_EQ(p->m_SelectServerId, -3);
  // Back and in again: the chosen page is shown.
  ASSERT_TRUE(TapPath("Node_SelectServer/Button_Back"));
  EXPECT_EQ(p->Text_SelectServerName.get(p)->text(), "-3区 Minus");
  ASSERT_TRUE(Tap(p->Button_SelectServer, p));
  EXPECT_EQ(ShownItems(p), (std::vector<std::string>{"0", "-3"}));
  EXPECT_FALSE(p->Grid_RoleServerContainer.get(p)->gameObject()->activeSelf());

  // With a last server the my-servers option shows beside page 0, and each
  // shows its own view.
  PlayerPrefs::SetInt("LastServer", 5);
  PlayerPrefs::Save();
  ResetProcess();
  UILoginServerOption::serverOptionId = 0;
  p = Open(rows);
  ASSERT_NE(p, nullptr);
  mine = p->Toggle_MyServerOption.get(p)->gameObject();
  zero = nullptr;
  for (const auto& o : p->m_ServerOptions)
    if (o && o.get() != mine && o->name() == "0") zero = o.get();
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(p->Grid_RoleServerContainer.get(p)->gameObject()->activeSelf());
  ASSERT_TRUE(Tap(zero));
  EXPECT_EQ(ShownItems(p), (std::vector<std::string>{"0", "-3"}));
  EXPECT_FALSE(p->Grid_RoleServerContainer.get(p)->gameObject()->activeSelf());
  ASSERT_TRUE(Tap(mine));
  EXPECT_EQ(ShownItems(p), std::vector<std::string>{});
  EXPECT_TRUE(p->Grid_RoleServerContainer.get(p)->gameObject()->activeSelf());
  EXPECT_EQ(p->Text_TitleRoleServerName.get(p)->text(), "登录过的服务器");
}

TEST_F(ServerList, AnEmptyListShowsNoViewAndPlaysNoMusic) {
  engine::LogCapture log;
  UI_Login_Panel_Update* p = Boot({{1, "Hidden", 5}});
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(Shown(p->Node_SwitchServer, p));
  EXPECT_FALSE(Shown(p->Node_SelectServer, p));
  EXPECT_FALSE(Shown(p->Node_Sdk_Login_UI, p));
  EXPECT_EQ(p->m_SelectServerId, 0);
  EXPECT_FALSE(log.Contains("audio for id=6"));
}

TEST_F(ServerList, TwoThousandServersPageWithTheSamePooledItems) {
  UI_Login_Panel_Update* p = Open(Servers(2000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_ServerPages.size(), 250u);
  EXPECT_EQ(p->m_ServerOptions.size(), 251u);
  // 251 options scroll: 75 * 251 - 15.
  EXPECT_EQ(p->Content_OptionScrollView.get(p)->sizeDelta(), engine::Vector2(0.0f, 18810.0f));
  EXPECT_TRUE(p->ScrollView_Option.get(p)->enabled());
  std::vector<engine::GameObject*> pool;
  for (const auto& i : p->m_ServerItems) pool.push_back(i.get());
  ASSERT_EQ(pool.size(), 8u);
  // Page toggles switched on from code act as touches do.
  for (int page : {1, 250, 125, 2}) {
    SCOPED_TRACE(page);
    Option(p, std::to_string(page))->GetComponent<engine::Toggle>()->set_isOn(true);
    EXPECT_EQ(UILoginServerOption::serverOptionId, page);
    EXPECT_EQ(ShownItems(p), Ids(8 * page - 7, 8 * page));
    EXPECT_EQ(ItemLabel(p->m_ServerItems[7].get()), std::to_string(8 * page) + "区 S" + std::to_string(8 * page));
  }
  for (std::size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(p->m_ServerItems[i].get(), pool[i]);
  EXPECT_EQ(p->Grid_ServerContainer.get(p)->transform()->childCount(), 8);
}

}  // namespace
}  // namespace login_screens_test
