#include "sdk/store/purchase_control.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/texture2d.h"
#include "engine/resources/resources.h"
#include "login/login_manager.h"
#include "sdk/publisher/page_request.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/store_navigation_command.h"
#include "sdk/store/pay_channel.h"
#include "sdk/store/pay_panel_layout.h"
#include "util/http.h"
#include "util/strings.h"

namespace sdk {

namespace {

// The scheme of an address as a log may show it: the letters before its
// first ":" when they make a scheme, else that it has none.
std::string SchemeOf(const std::string& url) {
  const std::size_t colon = url.find(':');
  const auto isSchemeChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  const bool scheme = colon != std::string::npos && colon > 0 && colon <= 32 &&
                      ((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z')) &&
                      std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeChar);
  return scheme ? "scheme " + url.substr(0, colon) : std::string("no scheme");
}

// The player is in the game, and not on the way out of it.
bool InTheGame() {
  const login::LoginManager* lm = login::LoginManager::Instance();
  return lm && lm->IsInGame() && !lm->IsReturning();
}

}  // namespace

void PurchaseControl::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<PurchaseControl, engine::ConvertingFields>(
        "PurchaseControl", [](auto& f, auto& c) {
          f("guide1Price", engine::RefPath(c.guide1Price));
          f("exitBtn", engine::RefPath(c.exitBtn));
          f("payMethodBtnPrefab", c.payMethodBtnPrefab);
          f("group", engine::RefPath(c.group));
        });
  });
}

void PurchaseControl::Start() {
  if (engine::Button* b = exitBtn.get(this)) b->onClick.AddListener([this] { Exit(); });
}

void PurchaseControl::Update() {
  if (LeftItsGame()) return;
  engine::Text* t = guide1Price.get(this);
  if (!t) return;
  if (notice.empty()) {
    t->AssignText(priceText);
    return;
  }
  shownPrice_.assign(priceText).append(1, '\n').append(notice);
  t->AssignText(shownPrice_);
}

void PurchaseControl::Tell(const std::string& text) {
  notice = text;
  engine::Debug::LogWarning("[Purchase] " + text + " (" + digitalGoodsKey.value_or("") + "): the purchase stays undone");
  // An app store payment's screen is never shown: nothing would ever close
  // it, and it would stand hidden for good, one more with every payment.
  if (storeOnly_) engine::Object::Destroy(gameObject());
}

void PurchaseControl::OnDestroy() { QNSDKConector::UIEventMaskEnd(); }

bool PurchaseControl::LeftItsGame() {
  if (!openedInGame_ || InTheGame()) return false;
  if (!ordered_)
    engine::Debug::Log("[Purchase] the game this pay-method screen was opened in has been left (" +
                       util::OneLineText(digitalGoodsKey.value_or("")) + "): it closes, nothing is ordered");
  Exit();
  return true;
}

void PurchaseControl::initPurchase(bool openStorePay, const std::optional<std::string>& goodsKey, std::int32_t count,
                                   const std::optional<std::string>& commentText,
                                   const std::optional<std::string>& callback) {
  storeOnly_ = openStorePay;
  openedInGame_ = InTheGame();
  digitalGoodsKey = goodsKey;
  comment = commentText;
  digitalGoodsCount = count;
  callbackId = callback;
  QNSDK* sdk = QNSDK::Instance();
  if (!sdk) {
    engine::Debug::LogError("获取支付方式失败！ the publisher SDK is not there");
    OnLookup(false, {}, openStorePay);
    return;
  }
  engine::Ref<PurchaseControl> self(this);
  sdk->GetPage(PayChannel::RequestUrl(goodsKey.value_or("")), [self, openStorePay](const PageReply& reply) {
    if (PurchaseControl* pc = self.get()) {
      if (!reply.ok) engine::Debug::LogError("获取支付方式失败！ " + reply.error);
      pc->OnLookup(reply.ok, reply.body, openStorePay);
    }
  });
}

void PurchaseControl::OnLookup(bool ok, const std::string& body, bool openStorePay) {
  lookupDone_ = true;
  if (ok) {
    try {
      const PayChannel channel = PayChannel::Parse(body);
      payMethods = channel.Paymethods;
      priceText = channel.goodPrice;
      if (!openStorePay) otherPayMethod = channel.OtherPayMethod;
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("获取支付方式失败！ ") + e.what());
    }
  }
  if (openStorePay) StartStorePurchase(true);
  else CreatePayMethodButtons();
}

void PurchaseControl::CreatePayMethodButtons() {
  const std::size_t L = payMethods.size();
  const std::int32_t N = otherPayMethod ? otherPayMethod->Num : 0;
  engine::Transform* parent = group.get(this);
  auto tpl = engine::Resources::LoadTemplate(payMethodBtnPrefab);
  if (L == 0 || N < 1 || !parent || !tpl) {
    Tell(L == 0 ? "暂无可用的支付方式" : "支付方式无法显示");
    return;
  }
  if (static_cast<std::size_t>(N) < L) {
    // The surplus methods fold into one button for the other pay methods.
    const std::size_t fold = static_cast<std::size_t>(N) - 1;
    for (std::size_t i = 0; i < fold; ++i) MakeButton(i, payMethods[i], tpl->get(), parent);
    PayMethodMode other;
    other.Name = otherPayMethod->Name;
    other.PaymentCountry = payMethods.front().PaymentCountry;
    other.Icon = otherPayMethod->Icon;
    payMethods[fold] = other;
    MakeButton(fold, payMethods[fold], tpl->get(), parent);
  } else {
    for (std::size_t i = 0; i < L; ++i) MakeButton(i, payMethods[i], tpl->get(), parent);
  }
  // The panel's layout measured before the buttons came: it measures again.
  if (auto* layout = gameObject()->GetComponentInChildren<PayPanelLayout>(true)) layout->ResizeToContent();
}

void PurchaseControl::MakeButton(std::size_t slot, const PayMethodMode& method, const engine::Template& tpl,
                                 engine::Transform* parent) {
  engine::GameObject* b = engine::Object::Instantiate(tpl, parent);
  if (!b) return;
  b->SetName(std::to_string(slot));
  b->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
  if (engine::Transform* label = b->transform()->Find(kLabelChild))
    if (auto* text = label->gameObject()->GetComponent<engine::Text>()) text->set_text(method.Name.value_or(""));
  if (method.Icon && !method.Icon->empty()) StartRoutine(LoadPayMethodIcon(engine::Ref<engine::GameObject>(b), *method.Icon));
  if (auto* button = b->GetComponent<engine::Button>()) {
    engine::Ref<engine::GameObject> obj(b);
    button->onClick.AddListener([this, obj] {
      if (engine::GameObject* g = obj.get()) PurchaseClick(g->name());
    });
  }
}

engine::Routine PurchaseControl::LoadPayMethodIcon(engine::Ref<engine::GameObject> button, std::string url) {
  // The address comes from the store's reply: only the publisher's secure
  // addresses are fetched. The warning names the scheme alone: the rest of
  // such an address may carry what the store put in it.
  if (url.rfind("https://", 0) != 0) {
    if (engine::GameObject* target = button.get())
      engine::Debug::LogWarning("[PurchaseControl] the icon of pay method " + target->name() +
                                " is skipped: its address is not https (" + SchemeOf(url) + ")");
    co_return;
  }
  PageReply reply;
  co_await FetchPage(url, reply, {}, util::kIconReplyMaxBytes);
  engine::GameObject* target = button.get();
  if (!target) co_return;
  // The address without its query, which may carry the store's parameters.
  auto refuse = [&](const std::string& why) {
    engine::Debug::LogWarning("[PurchaseControl] the icon of pay method " + target->name() + " (" +
                              util::ShownUrl(url, "?") + ") is refused: " + why);
  };
  if (!reply.ok) {
    refuse(reply.error);
    co_return;
  }
  std::string error;
  auto texture = engine::Texture2D::DecodePNG(std::vector<std::uint8_t>(reply.body.begin(), reply.body.end()),
                                              "PayMethodIcon " + target->name(), &error, kIconMaxPixels);
  if (!texture) {
    refuse(error);
    co_return;
  }
  auto sprite = std::make_shared<engine::Sprite>(texture->name());
  sprite->texture = texture->name();
  sprite->rect = {0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  sprite->pivot = {0.0f, 0.0f};
  sprite->textureAsset = std::move(texture);
  engine::Transform* icon = target->transform()->Find(kIconChild);
  engine::Image* image = (icon ? icon->gameObject() : target)->GetComponent<engine::Image>();
  if (image) image->set_sprite(std::move(sprite));
}

void PurchaseControl::PurchaseClick(const std::string& name) {
  engine::Debug::Log("button::name::" + name);
  std::size_t k = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), k);
  if (ec != std::errc() || end != name.data() + name.size() || k >= payMethods.size()) return;
  QN_Purchase_Control(payMethods[k]);
}

void PurchaseControl::QN_Purchase_Control(const PayMethodMode& method) {
  engine::Debug::Log(util::OneLineText(method.Name.value_or("")));
  OpenStore(method, false);
}

void PurchaseControl::StartStorePurchase(bool openStorePay) {
  PayMethodMode store;
  store.Name = "应用商店";
  store.PaymentCode = "store";
  store.PaymentCountry = payMethods.empty() ? std::optional<std::string>("CN") : payMethods.front().PaymentCountry;
  store.PaymentType = "S";
  OpenStore(store, openStorePay);
}

void PurchaseControl::OpenStore(const PayMethodMode& method, bool openStorePay) {
  if (ordered_ || LeftItsGame()) return;
  StoreNavigationCommand command;
  command.SetDigitalGoodsKey(digitalGoodsKey);
  try {
    command.SetDigitalGoodsCount(digitalGoodsCount);
  } catch (const std::out_of_range& e) {
    engine::Debug::LogError(e.what());
    Tell("购买数量必须大于零");
    return;
  }
  command.SetCallbackId(callbackId);
  command.SetComment(comment);
  command.SetOpenStorePay(openStorePay);
  if (QNSDK::AppStoreBusy() && QNSDK::ToAppStore(command, method)) {
    // The store would not be asked: the screen stays (the player may choose
    // a web pay method, or leave and pay once the store is free).
    Tell("应用商店正在处理另一笔购买，请稍后再试");
    return;
  }
  ordered_ = true;
  if (QNSDK* sdk = QNSDK::Instance()) {
    try {
      sdk->OpenStore(&command, &method);
    } catch (const std::exception& e) {
      // The store page cannot be addressed (its address would be too long,
      // say): nothing was opened, so the screen stays for the player to
      // choose again or leave.
      engine::Debug::LogError(std::string("[Purchase] the store page cannot be opened: ") + e.what());
      ordered_ = false;
      Tell("支付页面无法打开");
      return;
    }
  }
  engine::Object::Destroy(gameObject());
}

void PurchaseControl::Exit() {
  // The player left: the screen goes at the end of the frame, and a press
  // that comes before then orders nothing.
  ordered_ = true;
  engine::Object::Destroy(gameObject());
}

}  // namespace sdk
