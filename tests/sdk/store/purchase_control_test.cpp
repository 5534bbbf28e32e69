// The pay-method chooser from its template, given goods-pay replies: the
// buttons it makes (folding surplus methods into one), what a click opens,
// and the purchases it cannot go on with, which stay undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/resources/resources.h"
#include "sdk/publisher/install_publisher.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/store/purchase_control.h"

namespace {

using sdk::PurchaseControl;
using Lines = std::vector<std::string>;

// Only the first method has the country DE, so a test can tell whose country a folded entry took.
// The price is padded with spaces to show that it is trimmed. The text in other goes in as it is,
// and an empty one leaves the element out.
std::string Reply(int methods, const std::string& other) {
  std::string list;
  for (int i = 0; i < methods; ++i)
    list += "<Method Name=\"m" + std::to_string(i) + "\" Icon=\"https://icons/" + std::to_string(i) +
            ".png\" PaymentType=\"W\" PaymentCode=\"c" + std::to_string(i) + "\" PaymentCountry=\"" +
            (i == 0 ? "DE" : "FR") + "\"/>";
  return "<ROOT><Goods Id=\"1\" Key=\"g\"><Price> 6 CNY </Price></Goods><List>" + list + "</List>" + other +
         "</ROOT>";
}

class Chooser : public ::testing::Test {
 protected:
  // Tests with several rows call this again for each row. It drops the old world first and then
  // replaces screen and pc, so values set on the earlier pc are gone afterwards.
  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
    sdk::InstallPublisherSdk();
    auto tpl = engine::Resources::LoadTemplate("UIPrefab/QNSDK/Purchase");
    ASSERT_TRUE(tpl);
    screen = engine::Object::Instantiate(tpl->get());
    ASSERT_NE(screen, nullptr);
    pc = screen->GetComponent<PurchaseControl>();
    ASSERT_NE(pc, nullptr);
    // The same key as the goods in Reply.
    pc->digitalGoodsKey = "g";
  }
  void TearDown() override { engine::ResetWorld(); }
  // Names come in child order, and a missing group gives an empty list.
  Lines Buttons() const {
    Lines names;
    engine::Transform* group = screen->transform()->Find("Panel/Methods");
    for (int i = 0; group && i < group->childCount(); ++i) names.push_back(group->GetChild(i)->gameObject()->name());
    return names;
  }
  engine::GameObject* screen = nullptr;
  PurchaseControl* pc = nullptr;
};

TEST_F(Chooser, ButtonsPerMethodOrFoldedIntoOneForTheOthers) {
  // The last two fields describe the entry of payMethods at the last button's index, not the last
  // entry of that list.
  struct Row {
    int methods;
    const char* other;
    Lines buttons;
    const char* lastName;     // the pay method behind the last button
    const char* lastCountry;
  } rows[] = {
      {3, "<OtherPayment Id=\"\" Num=\"6\"/>", {"0", "1", "2"}, "m2", "FR"},
      {5, "<OtherPayment Icon=\"https://icons/other.png\" Num=\"3\"/>", {"0", "1", "2"}, "otherPayMethod", "DE"},
      {2, "<OtherPayment Id=\"https://icons/o.png\" Num=\"1\"/>", {"0"}, "otherPayMethod", "DE"},
      {2, "<OtherPayment Id=\"\" Num=\"2\"/>", {"0", "1"}, "m1", "FR"},
  };
  // Num is the number of slots. Five methods in 3 slots keep m0 and m1, and the third button
  // stands for the rest; two methods in 1 slot leave just the folded button; two in 2 slots fit,
  // so nothing is folded.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.methods) + " " + r.other);
    // A failed ASSERT only leaves SetUp, so this wrapper is needed to stop the test before it uses
    // a null pc.
    ASSERT_NO_FATAL_FAILURE(SetUp());
    pc->OnLookup(true, Reply(r.methods, r.other), false);
    EXPECT_EQ(Buttons(), r.buttons);
    EXPECT_EQ(pc->priceText, "6 CNY");
    // The list may be longer than the row of buttons, but never shorter, or the index below would
    // run past its end.
    ASSERT_GE(pc->payMethods.size(), r.buttons.size());
    const sdk::PayMethodMode& last = pc->payMethods[r.buttons.size() - 1];
    EXPECT_EQ(last.Name.value_or(""), r.lastName);
    EXPECT_EQ(last.PaymentCountry.value_or(""), r.lastCountry);
    if (std::string(r.lastName) == "otherPayMethod") {
      // Each method in the reply carries a type and a code, so their absence shows that the entry
      // stands for no single method.
      EXPECT_FALSE(last.PaymentType);
      EXPECT_FALSE(last.PaymentCode);
      // The icon is taken from the Icon attribute in one row and from Id in the other, where Icon
      // is missing.
      EXPECT_EQ(last.Icon.value_or(""), std::string(r.other).find("other.png") != std::string::npos
                                            ? "https://icons/other.png"
                                            : "https://icons/o.png");
    }
    EXPECT_TRUE(pc->notice.empty());
  }
}

TEST_F(Chooser, APurchaseThatCannotGoOnTellsThePlayerAndStaysUndone) {
  struct Row {
    const char* what;
    std::string reply;
    bool ok;
  } rows[] = {
      {"no method", Reply(0, "<OtherPayment Id=\"\" Num=\"6\"/>"), true},
      {"no other pay method", Reply(2, ""), true},
      {"a count of slots below 1", Reply(2, "<OtherPayment Id=\"\" Num=\"0\"/>"), true},
      {"a failed lookup", "", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(SetUp());
    pc->OnLookup(r.ok, r.reply, false);
    EXPECT_TRUE(Buttons().empty());
    EXPECT_FALSE(pc->notice.empty());
    // A frame is run so that a destroy put off to its end would show in the lookup by name.
    engine::Engine::Get().Step(1.0f / 60);
    EXPECT_NE(engine::GameObject::Find(screen->name()), nullptr) << "the chooser was dropped";
  }
  // A count below 1: the click is refused and told, the chooser stays.
  ASSERT_NO_FATAL_FAILURE(SetUp());
  // Set after SetUp, which makes a new pc. The reply itself is good here, so the count alone
  // causes the refusal.
  pc->digitalGoodsCount = 0;
  pc->OnLookup(true, Reply(2, "<OtherPayment Id=\"\" Num=\"6\"/>"), false);
  pc->PurchaseClick("1");
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_FALSE(pc->notice.empty());
  EXPECT_NE(screen->GetComponent<PurchaseControl>(), nullptr);
}

TEST_F(Chooser, OneClickOpensOneOrderAndTheChooserGoes) {
  pc->OnLookup(true, Reply(3, "<OtherPayment Id=\"\" Num=\"6\"/>"), false);
  // The reference turns false once the object is destroyed, which the raw screen pointer could not
  // show.
  engine::Ref<engine::GameObject> alive(screen);
  // Raised by hand, so that finding it false at the end proves the click's path lowered it.
  sdk::QNSDKConector::UIMasking = true;
  pc->PurchaseClick("1");
  pc->PurchaseClick("2");  // the same frame: no second order
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_FALSE(alive);
  EXPECT_FALSE(sdk::QNSDKConector::UIMasking);
}

}  // namespace
