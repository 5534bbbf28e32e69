// The pay-method chooser as the connector's Payment opens it, against the
// development publisher server: the goods-pay lookup gives the price and one
// button per method with its name and its downloaded icon, a click opens
// that method's store page once and the chooser goes; the demo screen's Pay
// opens the same chooser and its Rating asks once. An icon past an icon's
// limits is refused with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/texture2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/store/example.h"
#include "sdk/store/pay_panel_layout.h"
#include "sdk/store/purchase_control.h"
#include "support/publisher_world.h"
#include "util/http_limits.h"

namespace {

using sdk::PurchaseControl;
using sdk::QNSDKConector;
using test_support::PublisherWorld;

PurchaseControl* Chooser() {
  for (const char* name : {"Purchase", "Purchase(Clone)"})
    if (engine::GameObject* g = engine::GameObject::Find(name)) return g->GetComponent<PurchaseControl>();
  return nullptr;
}

std::vector<std::string> Buttons(PurchaseControl* pc) {
  std::vector<std::string> names;
  engine::Transform* group = pc->gameObject()->transform()->Find("Panel/Methods");
  for (int i = 0; group && i < group->childCount(); ++i) names.push_back(group->GetChild(i)->gameObject()->name());
  return names;
}

engine::GameObject* Button(PurchaseControl* pc, const std::string& slot) {
  engine::Transform* t = pc->gameObject()->transform()->Find("Panel/Methods/" + slot);
  return t ? t->gameObject() : nullptr;
}

std::string Label(PurchaseControl* pc, const std::string& slot) {
  engine::GameObject* b = Button(pc, slot);
  engine::Transform* label = b ? b->transform()->Find("Label") : nullptr;
  auto* text = label ? label->gameObject()->GetComponent<engine::Text>() : nullptr;
  return text ? text->text() : std::string("<none>");
}

// The icon picture of a button, or null while it shows the template's.
const engine::Sprite* Icon(PurchaseControl* pc, const std::string& slot) {
  engine::GameObject* b = Button(pc, slot);
  engine::Transform* icon = b ? b->transform()->Find("Icon") : nullptr;
  auto* image = icon ? icon->gameObject()->GetComponent<engine::Image>() : nullptr;
  return image ? image->sprite().get() : nullptr;
}

TEST(ChooserWithServer, TheLookupGivesTheButtonsAndOneClickOpensOneStorePage) {
  PublisherWorld w;
  std::vector<std::string> opened;
  engine::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  ASSERT_NE(w.StartSdk(), nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 2, std::string("probe"), std::string("cb-1"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
  EXPECT_EQ(Buttons(pc), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(pc->priceText, "6 CNY");
  EXPECT_TRUE(pc->notice.empty());
  // Each button shows its method's name and, once downloaded, its icon;
  // the panel's layout measured the buttons.
  EXPECT_EQ(Label(pc, "0"), "应用商店");
  EXPECT_EQ(Label(pc, "1"), "QN支付");
  ASSERT_TRUE(PublisherWorld::Until([&] { return Icon(pc, "0") && Icon(pc, "1"); }));
  EXPECT_EQ(Icon(pc, "0")->rect, glm::vec4(0, 0, 48, 48));
  ASSERT_NE(Icon(pc, "0")->textureAsset, nullptr);
  auto* store = dynamic_cast<engine::Texture2D*>(Icon(pc, "0")->textureAsset.value().get());
  auto* qn = dynamic_cast<engine::Texture2D*>(Icon(pc, "1")->textureAsset.value().get());
  ASSERT_TRUE(store && qn);
  EXPECT_NE(store->GetPixel(24, 24), qn->GetPixel(24, 24));  // two pictures
  auto* layout = pc->gameObject()->GetComponentInChildren<sdk::PayPanelLayout>();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->measure().buttons, 2);
  EXPECT_EQ(layout->measure().items, 4);
  engine::Ref<engine::GameObject> alive(pc->gameObject());
  // Two presses in one frame: one order.
  engine::GameObject* second = Button(pc, "1");
  engine::GameObject* first = Button(pc, "0");
  ASSERT_TRUE(second && first);
  ASSERT_TRUE(second->GetComponent<engine::Button>() && first->GetComponent<engine::Button>());
  second->GetComponent<engine::Button>()->Press();
  first->GetComponent<engine::Button>()->Press();
  PublisherWorld::Frame();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/store/page?"), std::string::npos) << opened[0];
  EXPECT_NE(opened[0].find("paymenttype=W&paymentcode=qn&paymentcountry=CN"), std::string::npos) << opened[0];
  EXPECT_NE(opened[0].find("goodsnum=2"), std::string::npos) << opened[0];
  EXPECT_FALSE(alive);
  engine::Application::SetOpenURLHandler({});
}

// The player leaves through the exit button and a pay-method button is
// pressed in the same frame, before the screen is gone: the screen the
// player closed opens no store page.
TEST(ChooserWithServer, APressAfterTheExitButtonInTheSameFrameOpensNoStorePage) {
  PublisherWorld w;
  std::vector<std::string> opened;
  engine::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  ASSERT_NE(w.StartSdk(), nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
  engine::Button* exit = pc->exitBtn.get(pc);
  engine::GameObject* method = Button(pc, "1");
  ASSERT_TRUE(exit && method && method->GetComponent<engine::Button>());
  engine::Ref<engine::GameObject> alive(pc->gameObject());
  exit->Press();
  method->GetComponent<engine::Button>()->Press();
  PublisherWorld::Frame();
  EXPECT_TRUE(opened.empty()) << opened.front();
  EXPECT_FALSE(alive);
  EXPECT_FALSE(QNSDKConector::UIMasking);
  engine::Application::SetOpenURLHandler({});
}

// The store page's address carries the script's comment: one that makes it
// longer than an address may be cannot be opened. The player is told on the
// screen, which stays and still works: a press tells it again, and the exit
// button closes it.
TEST(ChooserWithServer, AStorePageWhoseAddressIsTooLongIsToldAndTheScreenStillWorks) {
  PublisherWorld w;
  std::vector<std::string> opened;
  engine::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  ASSERT_NE(w.StartSdk(), nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string(40000, 'c'),
                                     std::string("cb-1"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
  ASSERT_EQ(Buttons(pc), (std::vector<std::string>{"0", "1"}));
  engine::Ref<engine::GameObject> alive(pc->gameObject());
  engine::LogCapture cap;
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    engine::GameObject* method = Button(pc, "1");
    ASSERT_TRUE(method && method->GetComponent<engine::Button>());
    method->GetComponent<engine::Button>()->Press();
    PublisherWorld::Frame();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(pc->notice.empty());
    PublisherWorld::Frame();
    engine::Text* price = pc->guide1Price.get(pc);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), pc->priceText + "\n" + pc->notice);
    EXPECT_EQ(cap.CountIf([](const engine::LogCapture::Line& l) {
                return l.type == engine::LogType::Warning && l.text.find("the purchase stays undone") != std::string::npos;
              }),
              static_cast<std::size_t>(press + 1));
  }
  EXPECT_TRUE(QNSDKConector::UIMasking);
  engine::Button* exit = pc->exitBtn.get(pc);
  ASSERT_NE(exit, nullptr);
  exit->Press();
  PublisherWorld::Frame();
  EXPECT_FALSE(alive);
  EXPECT_FALSE(QNSDKConector::UIMasking);
  engine::Application::SetOpenURLHandler({});
}

// The app store takes one purchase at a time. A pay method that goes to it,
// chosen while another purchase holds it (a kept order's fulfilment asked
// again, a purchase the store has not answered yet), asked for nothing and
// closed the screen as though the store had opened. The player is told on
// the screen, which stays: the web pay methods still open their page and
// the exit button closes it. An app store payment of its own then is no
// screen: it goes with the same line in the log.
TEST(ChooserWithServer, AStorePayMethodChosenWhileTheStoreIsBusyIsToldAndTheScreenStays) {
  PublisherWorld w;
  w.StoreScript(R"({"polls":100000})");  // the store keeps the first purchase unanswered
  std::vector<std::string> opened;
  engine::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  ASSERT_NE(w.StartSdk(), nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
  ASSERT_TRUE(PublisherWorld::Until([] { return !sdk::StorePayments::isBuyEnd; }));
  ASSERT_EQ(w.server().Orders().size(), 1u);
  engine::LogCapture cap;
  auto told = [&cap] {
    return cap.CountIf([](const engine::LogCapture::Line& l) {
      return l.type == engine::LogType::Warning && l.text.find("the purchase stays undone") != std::string::npos;
    });
  };
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-2"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
  ASSERT_EQ(Label(pc, "0"), "应用商店");
  engine::Ref<engine::GameObject> alive(pc->gameObject());
  engine::GameObject* store = Button(pc, "0");
  ASSERT_TRUE(store && store->GetComponent<engine::Button>());
  store->GetComponent<engine::Button>()->Press();
  for (int i = 0; i < 30; ++i) PublisherWorld::Frame();
  ASSERT_TRUE(alive) << "the screen closed as though the store had opened";
  EXPECT_FALSE(pc->notice.empty());
  EXPECT_EQ(told(), 1u);
  EXPECT_EQ(w.server().Orders().size(), 1u);
  EXPECT_TRUE(QNSDKConector::UIMasking);
  // A web pay method still opens its page.
  engine::GameObject* web = Button(pc, "1");
  ASSERT_TRUE(web && web->GetComponent<engine::Button>());
  web->GetComponent<engine::Button>()->Press();
  PublisherWorld::Frame();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("paymenttype=W"), std::string::npos) << opened[0];
  EXPECT_FALSE(alive);
  // The app store path's hidden screen goes, with the line.
  engine::GameObject* canvas = engine::GameObject::Find("QNSDKCanvas");
  ASSERT_NE(canvas, nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-3"));
  ASSERT_TRUE(PublisherWorld::Until([&] { return told() == 2; }));
  for (int i = 0; i < 30; ++i) PublisherWorld::Frame();
  EXPECT_EQ(PublisherWorld::ChildrenNamed(canvas, "Purchase(Clone)"), 0);
  EXPECT_EQ(w.server().Orders().size(), 1u);
  EXPECT_FALSE(QNSDKConector::UIMasking);
  engine::Application::SetOpenURLHandler({});
}

TEST(ChooserWithServer, AnIconThatCannotBeHadLeavesTheTemplatesPicture) {
  PublisherWorld w;
  w.server().SetRule("/icons/qn.png", devtools::Misbehaviour::Fail);
  ASSERT_NE(w.StartSdk(), nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return Icon(pc, "0") != nullptr; }));
  for (int i = 0; i < 30; ++i) PublisherWorld::Frame();
  EXPECT_EQ(Icon(pc, "1"), nullptr);
  EXPECT_EQ(Label(pc, "1"), "QN支付");
}

// An icon is a small picture: a body past the icon's limit (one that never
// ends) or a picture past the icon's pixels (a few kilobytes that would
// decode to megabytes) is refused with a warning that says so, and the
// button keeps the template's picture; an icon at the limit shows.
TEST(ChooserWithServer, AnIconPastAnIconsLimitsIsRefusedWithItsReason) {
  auto iconOf = [](int side) {
    engine::Texture2D icon(side, side, engine::TextureFormat::RGBA32, false, "icon");
    icon.SetPixel(side / 2, side / 2, {200, 10, 10, 255});
    const std::vector<std::uint8_t> png = icon.EncodeToPNG();
    return std::string(png.begin(), png.end());
  };
  struct Row {
    const char* what;
    std::string icon;      // the bytes served as /icons/qn.png; empty: an endless body
    const char* refusal;   // what the warning says; empty: the icon shows
  };
  const Row rows[] = {
      {"endless", "", "the reply is larger than 262144 bytes, the limit of its kind"},
      {"1024 x 1024", iconOf(1024), "it has 1024 x 1024 pixels, more than it may have (262144"},
      {"513 x 513", iconOf(513), "it has 513 x 513 pixels"},
      {"512 x 512", iconOf(512), ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PublisherWorld w;
    if (r.icon.empty())
      w.server().SetRule("/icons/qn.png", devtools::Misbehaviour::Endless);
    else
      w.server().SetIcon("/icons/qn.png", r.icon);
    ASSERT_LT(r.icon.size(), util::kIconReplyMaxBytes);
    engine::LogCapture cap;
    ASSERT_NE(w.StartSdk(), nullptr);
    QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
    PurchaseControl* pc = Chooser();
    ASSERT_NE(pc, nullptr);
    ASSERT_TRUE(PublisherWorld::Until([&] { return Icon(pc, "0") != nullptr; }));
    const std::string warning = "[PurchaseControl] the icon of pay method 1 (" + w.server().BaseUrl() +
                                "/icons/qn.png) is refused: " + r.refusal;
    if (r.refusal[0] == '\0') {
      ASSERT_TRUE(PublisherWorld::Until([&] { return Icon(pc, "1") != nullptr; }));
      EXPECT_EQ(Icon(pc, "1")->rect, glm::vec4(0, 0, 512, 512));
      EXPECT_FALSE(cap.Contains(engine::LogType::Warning, "the icon of pay method"));
      continue;
    }
    ASSERT_TRUE(PublisherWorld::Until([&] { return cap.Contains(engine::LogType::Warning, warning); }))
        << (cap.lines().empty() ? std::string() : cap.lines().back().text);
    for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
    EXPECT_EQ(Icon(pc, "1"), nullptr);
    EXPECT_EQ(Label(pc, "1"), "QN支付");
    EXPECT_FALSE(cap.Contains(engine::LogType::Warning, "the icon of pay method 0"));
  }
}

// An icon at an address that is not https is not fetched: a warning names
// the pay method and the address's scheme, never the rest of the address
// (its host, user, password or query), and the button keeps the template's
// picture while the other method's icon shows.
TEST(ChooserWithServer, AnIconAtAnAddressThatIsNotHttpsIsSkippedWithAWarningNamingItsScheme) {
  struct Row {
    const char* icon;    // the second method's icon address
    const char* scheme;  // what the warning names
    const char* secret;  // a part of the address no line may hold
  } rows[] = {
      {"http://127.0.0.1:9/icons/qn.png?token=s3cret", "scheme http", "s3cret"},
      {"ftp://user:pw4@127.0.0.1/icons/qn.png", "scheme ftp", "pw4"},
      {"data:image/png;base64,c2VjcmV0", "scheme data", "c2VjcmV0"},
      {"//cdn.secret-host.test/icons/qn.png", "no scheme", "secret-host"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.icon);
    PublisherWorld w;
    const std::string base = w.server().BaseUrl();
    w.server().SetAnswer("/store/getGoodsPay", 200,
                         "<ROOT><Goods Id=\"1\" Key=\"gem_60\"><Price>6 CNY</Price></Goods><List>"
                         "<Method Name=\"store\" Icon=\"" + base + "/icons/store.png\" PaymentType=\"S\" "
                         "PaymentCode=\"store\" PaymentCountry=\"CN\"/><Method Name=\"qn\" Icon=\"" +
                             std::string(r.icon) +
                             "\" PaymentType=\"W\" PaymentCode=\"qn\" PaymentCountry=\"CN\"/></List>"
                             "<OtherPayment Id=\"\" Num=\"6\"/></ROOT>");
    engine::LogCapture cap;
    ASSERT_NE(w.StartSdk(), nullptr);
    QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
    PurchaseControl* pc = Chooser();
    ASSERT_NE(pc, nullptr);
    ASSERT_TRUE(PublisherWorld::Until([&] { return Icon(pc, "0") != nullptr; }));
    for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning,
                             std::string("[PurchaseControl] the icon of pay method 1 is skipped: its address is not https (") +
                                 r.scheme + ")"));
    EXPECT_EQ(Icon(pc, "1"), nullptr);
    EXPECT_EQ(Label(pc, "1"), "qn");
    for (const auto& l : cap.lines()) EXPECT_EQ(l.text.find(r.secret), std::string::npos) << l.text;
    // It was never asked for.
    for (const auto& line : w.server().RequestLines()) EXPECT_EQ(line.find("qn.png"), std::string::npos) << line;
  }
}

// A store reply may offer any number of pay methods within its size limit
// (thousands of them in a megabyte): the chooser reads the first 64, says
// so, and shows and downloads no more buttons than for those; the folding
// into the other-method button works on what it kept.
TEST(ChooserWithServer, AReplyOfThousandsOfPayMethodsGivesAtMostSixtyFourButtons) {
  struct Row {
    const char* what;
    int methods;
    const char* num;
    std::size_t buttons;
    bool refused;  // the error line is written
  } rows[] = {
      {"5000 methods, Num 100000", 5000, "100000", 64, true},
      {"5000 methods, Num 3", 5000, "3", 3, true},
      {"64 methods, Num 100", 64, "100", 64, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PublisherWorld w;
    std::string list;
    for (int i = 0; i < r.methods; ++i)
      list += "<Method Name=\"m" + std::to_string(i) +
              "\" Icon=\"\" PaymentType=\"W\" PaymentCode=\"c\" PaymentCountry=\"CN\"/>";
    w.server().SetAnswer("/store/getGoodsPay", 200,
                         "<ROOT><Goods Id=\"1\" Key=\"gem_60\"><Price>6 CNY</Price></Goods><List>" + list +
                             "</List><OtherPayment Id=\"\" Num=\"" + r.num + "\"/></ROOT>");
    engine::LogCapture cap;
    ASSERT_NE(w.StartSdk(), nullptr);
    QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
    PurchaseControl* pc = Chooser();
    ASSERT_NE(pc, nullptr);
    ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
    const std::vector<std::string> names = Buttons(pc);
    EXPECT_EQ(names.size(), r.buttons);
    EXPECT_LE(pc->payMethods.size(), 64u);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], std::to_string(i));
    EXPECT_EQ(Label(pc, "1"), "m1");
    EXPECT_EQ(cap.Contains(engine::LogType::Error,
                           "[PayChannel] the goods-pay reply of gem_60 offers " + std::to_string(r.methods) +
                               " pay methods, more than 64: the first 64 are kept"),
              r.refused);
  }
}

// The goods-pay reply's texts (the goods' id, key and price, a method's
// name) reach the log on lines of their own entries: a line break in one
// writes no line that could pass for another entry of the log. The screen
// shows the texts as they came.
TEST(ChooserWithServer, ALookupReplysTextsWithLineBreaksStayOnTheirLogLines) {
  PublisherWorld w;
  std::vector<std::string> opened;
  engine::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  const std::string forged = "&#10;[Error:0][publisher]forged";
  std::string list;
  for (int i = 0; i < 65; ++i)
    list += "<Method Name=\"m" + std::to_string(i) + forged +
            "\" Icon=\"\" PaymentType=\"W\" PaymentCode=\"c\" PaymentCountry=\"CN\"/>";
  w.server().SetAnswer("/store/getGoodsPay", 200,
                       "<ROOT><Goods Id=\"1" + forged + "\" Key=\"gem_60" + forged + "\"><Price>6 CNY" + forged +
                           "</Price></Goods><List>" + list + "</List><OtherPayment Id=\"\" Num=\"100\"/></ROOT>");
  engine::LogCapture log;
  ASSERT_NE(w.StartSdk(), nullptr);
  QNSDKConector::Instance()->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
  ASSERT_EQ(Buttons(pc).size(), 64u);
  EXPECT_EQ(Label(pc, "1"), "m1\n[Error:0][publisher]forged");
  engine::GameObject* first = Button(pc, "0");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetComponent<engine::Button>(), nullptr);
  first->GetComponent<engine::Button>()->Press();
  PublisherWorld::Frame();
  EXPECT_EQ(opened.size(), 1u);
  std::size_t naming = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("forged") == std::string::npos) continue;
    ++naming;
    EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos) << line.text;
  }
  // The goods' line, the too-many-methods line and the pressed method's line.
  EXPECT_GE(naming, 3u);
  EXPECT_TRUE(log.Contains("m0\\n[Error:0][publisher]forged"));
  engine::Application::SetOpenURLHandler({});
}

TEST(ChooserWithServer, AFailedLookupTellsThePlayerAndKeepsTheChooser) {
  PublisherWorld w;
  ASSERT_NE(w.StartSdk(), nullptr);
  // A goods key the server does not know: its reply is an error page.
  QNSDKConector::Instance()->Payment("", "store.none", false, 1, std::string("probe"), std::string("cb-2"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !pc->notice.empty(); }));
  EXPECT_TRUE(Buttons(pc).empty());
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_NE(Chooser(), nullptr) << "the purchase was dropped";
}

// An app store payment's screen is never shown: it opens the store at once
// and goes. One whose purchase cannot go on (a count below one, a store
// address too long for the script's comment) orders nothing, says why in
// the log and goes too, leaving no hidden screen behind, one per payment.
TEST(ChooserWithServer, AnAppStorePaymentThatCannotGoOnLeavesNoHiddenScreen) {
  struct Row {
    const char* what;
    std::int32_t count;
    std::string comment;
  } rows[] = {
      {"a count below one", 0, "probe"},
      {"a store address too long", 1, std::string(40000, 'c')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PublisherWorld w;
    engine::LogCapture cap;
    ASSERT_NE(w.StartSdk(), nullptr);
    engine::GameObject* canvas = engine::GameObject::Find("QNSDKCanvas");
    ASSERT_NE(canvas, nullptr);
    auto screens = [canvas] { return PublisherWorld::ChildrenNamed(canvas, "Purchase(Clone)"); };
    for (int payment = 1; payment <= 2; ++payment) {
      SCOPED_TRACE(payment);
      QNSDKConector::Instance()->Payment("gem_60", "store.gem60", true, r.count, r.comment, std::string("cb-1"));
      ASSERT_EQ(screens(), 1);
      engine::Transform* screen = canvas->transform()->Find("Purchase(Clone)");
      ASSERT_NE(screen, nullptr);
      PurchaseControl* pc = screen->gameObject()->GetComponent<PurchaseControl>();
      ASSERT_NE(pc, nullptr);
      EXPECT_FALSE(screen->gameObject()->activeSelf());
      engine::Ref<engine::GameObject> alive(screen->gameObject());
      ASSERT_TRUE(PublisherWorld::Until([&] { return !alive || pc->lookupDone(); }));
      for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
      EXPECT_FALSE(alive);
      EXPECT_EQ(screens(), 0);
      EXPECT_FALSE(QNSDKConector::UIMasking);
      EXPECT_EQ(cap.CountIf([](const engine::LogCapture::Line& l) {
                  return l.type == engine::LogType::Warning &&
                         l.text.find("the purchase stays undone") != std::string::npos;
                }),
                static_cast<std::size_t>(payment));
    }
    EXPECT_TRUE(w.server().Orders().empty());
    EXPECT_TRUE(sdk::StorePayments::isBuyEnd);
  }
}

// The pay-method screen's built-in template damaged (it loads, with its
// dimmed backdrop, but carries no chooser): that is no screen either. It
// goes as it comes, the input mask is not left set and each payment asks
// again. The screen stood for good with nothing to press, the mask set, one
// more dimmed screen over the game with every payment.
TEST(ChooserWithServer, AScreenWithoutItsChooserIsClosedAndEachPaymentAsksAgain) {
  PublisherWorld w;
  (void)w.OwnBuiltInResources();
  w.tmp().Write("data/Resources/UIPrefab/QNSDK/Purchase.prefab.json",
                R"({"name": "Purchase", "rect": true, "components": [{"type": "Image", "color": [0, 0, 0, 0.55]}]})");
  engine::LogCapture cap;
  ASSERT_NE(w.StartSdk(), nullptr);
  engine::GameObject* canvas = engine::GameObject::Find("QNSDKCanvas");
  ASSERT_NE(canvas, nullptr);
  auto screens = [canvas] { return PublisherWorld::ChildrenNamed(canvas, "Purchase(Clone)"); };
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    QNSDKConector::Instance()->Payment("gem_60", "store.gem60", attempt == 3, 1, std::string("probe"),
                                       std::string("cb-1"));
    for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
    EXPECT_EQ(screens(), 0);
    EXPECT_FALSE(QNSDKConector::UIMasking);
    const auto lines = cap.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.text.find("carries no pay-method chooser") != std::string::npos; }),
              attempt);
  }
}

TEST(ChooserWithServer, TheDemoScreensPayOpensTheChooserForItsOrder) {
  PublisherWorld w;
  ASSERT_NE(w.StartSdk(), nullptr);
  sdk::Example::Register();
  engine::GameObject* screen = engine::GameObject::Create("Example");
  auto* demo = screen->AddComponent<sdk::Example>();
  demo->Pay();
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->digitalGoodsKey.value_or(""), sdk::Example::kGoodsKey);
  EXPECT_EQ(QNSDKConector::GetStoreGoodsKey(sdk::Example::kGoodsKey), sdk::Example::kStoreGoodsKey);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !Buttons(pc).empty() || !pc->notice.empty(); }));
  EXPECT_EQ(Buttons(pc).size(), 2u);
}

// One press of Rating asks the account service once; before the account
// has signed in the question waits for the sign-in, and goes once.
TEST(ChooserWithServer, TheDemoScreensRatingAsksOncePerPressForTheSignedInAccount) {
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  ASSERT_NE(w.StartSdk(), nullptr);
  sdk::Example::Register();
  engine::GameObject* screen = engine::GameObject::Create("Example");
  auto* demo = screen->AddComponent<sdk::Example>();
  auto count = [&](const char* what) {
    int n = 0;
    for (const auto& l : w.server().Log()) n += l.rfind(what, 0) == 0;
    return n;
  };
  auto questions = [&] { return count("rating question from customer"); };
  demo->Rating();
  demo->Rating();
  for (int i = 0; i < 30; ++i) PublisherWorld::Frame();
  EXPECT_EQ(questions(), 0);
  ASSERT_NE(sdk::QNSDK::Instance(), nullptr);
  // The question and the review of the rating dialog wait, once each.
  EXPECT_EQ(sdk::QNSDK::Instance()->WaitingRatingRequests(), 2u);

  QNSDKConector::Instance()->QNLogin();
  ASSERT_TRUE(PublisherWorld::Until([] { return sdk::SignInControl::Instance() != nullptr; }));
  sdk::SignInControl::Instance()->SignInAsync("alice", "pw1");
  ASSERT_TRUE(PublisherWorld::Until([&] { return questions() == 1 && count("rating review from customer") == 1; }));
  const std::string customer = "rating question from customer " + QNSDKConector::UserId.value_or("?");
  demo->Rating();
  ASSERT_TRUE(PublisherWorld::Until([&] { return questions() == 2; }));
  for (int i = 0; i < 30; ++i) PublisherWorld::Frame();
  EXPECT_EQ(questions(), 2);
  for (const auto& l : w.server().Log()) {
    if (l.rfind("rating question", 0) == 0) {
      EXPECT_EQ(l, customer);
    }
  }
  EXPECT_EQ(sdk::QNSDK::Instance()->WaitingRatingRequests(), 0u);
}

// An install without the store plug-in: a tap on the demo screen's Rating
// tells why in one line, and the player's next tap on another button lands.
// The exit code of a world whose plug-in is missing (0: as said).
int ARatingTapWithoutTheStorePlugIn() {
  PublisherWorld w(PublisherWorld::Options(), "/nonexistent/zq-store-plugin.so");
  const bool init = w.StartSdk() != nullptr && sdk::QNSDK::Instance() != nullptr;
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  engine::GameObject* screen = engine::GameObject::Create("Example", true);
  screen->AddComponent<engine::Canvas>();
  screen->AddComponent<engine::GraphicRaycaster>();
  auto button = [&](const char* name, float x) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(screen->transform(), false);
    go->rectTransform()->SetAnchoredPosition({x, 0});
    go->rectTransform()->SetSizeDelta({120, 60});
    go->AddComponent<engine::Image>();
    go->AddComponent<engine::Button>();
    return go;
  };
  engine::GameObject* rating = button("RatingBtn", -150);
  engine::GameObject* other = button("Other", 150);
  int clicks = 0;
  other->GetComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });
  auto* demo = screen->AddComponent<sdk::Example>();
  demo->RatingBtn.set(rating->GetComponent<engine::Button>());
  PublisherWorld::Frame();
  engine::LogCapture log;
  bool tapped = engine::Input::InjectTapOn(rating);
  for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
  tapped = tapped && engine::Input::InjectTapOn(other);
  for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
  std::size_t told = 0, escaped = 0;
  for (const auto& l : log.lines()) {
    if (l.type != engine::LogType::Error) continue;
    told += l.text.find("[QNSDK] the store plug-in CL cannot be loaded") == 0;
    escaped += l.text.find("Exception in") != std::string::npos;
  }
  std::fprintf(stderr, "init %d, tapped %d, told %zu, escaped %zu, clicks %d\n", init, tapped, told, escaped, clicks);
  return init && tapped && told == 1 && escaped == 0 && clicks == 1 ? 0 : 1;
}

// In a process of its own: the plug-in's module is bound once per process.
TEST(ChooserWithServer, ARatingTapWithoutTheStorePlugInIsToldInOneLineAndTheNextTapLands) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ARatingTapWithoutTheStorePlugIn()), ::testing::ExitedWithCode(0), "clicks");
}

}  // namespace
