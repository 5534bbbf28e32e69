#pragma once
// The pay-method screen of a store payment: the connector makes it from its
// template and the SDK's payment controller hands it the payment. It asks
// the store for the goods' price and pay methods (a request of the SDK
// object's, so that a hidden screen's request runs too); for an app store
// payment it then opens the store at once with the app store's pay method
// and closes, otherwise it shows one button per pay method (named by its
// index, labelled with the method's name, its icon downloaded into the
// button's "Icon" image) and a pick opens the store with that method, then
// closes. Closing ends the SDK's input mask. An app store payment that
// cannot go on is logged and its (hidden) screen closes. A screen opened in
// the game is of that game's session (its order carries the session's
// callback): once the game is left (the player signed out, the account
// switched) it closes with nothing ordered. Main thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "sdk/store/pay_channel.h"
#include "sdk/store/pay_method_mode.h"

namespace sdk {

class PurchaseControl : public engine::Behaviour {
 public:
  // ---- set in the template ----
  engine::UiRef<engine::Text> guide1Price;
  engine::UiRef<engine::Button> exitBtn;
  std::string payMethodBtnPrefab = "UIPrefab/QNSDK/PayMethodButton";
  engine::UiRef<engine::Transform> group;

  // ---- the payment ----
  std::optional<std::string> digitalGoodsKey;
  std::string priceText;
  std::int32_t digitalGoodsCount = 1;
  std::optional<std::string> comment;
  std::optional<std::string> callbackId;
  std::vector<PayMethodMode> payMethods;
  std::optional<OtherPayMethodMode> otherPayMethod;
  // What the player is told when the purchase cannot go on (it stays undone).
  std::string notice;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void initPurchase(bool openStorePay, const std::optional<std::string>& goodsKey, std::int32_t count,
                    const std::optional<std::string>& commentText, const std::optional<std::string>& callback);
  // A pay-method button's click, by the button's name (its index).
  void PurchaseClick(const std::string& name);
  void QN_Purchase_Control(const PayMethodMode& method);
  // Opens the app store purchase (OpenStorePay as given) and closes.
  void StartStorePurchase(bool openStorePay);
  // Closes the screen: no store opens from it after, in the same frame either.
  void Exit();
  // The pay-method lookup has ended (with or without methods).
  bool lookupDone() const { return lookupDone_; }
  // The lookup's reply (its body when ok): the store path opens the store,
  // the chooser path shows the buttons.
  void OnLookup(bool ok, const std::string& body, bool openStorePay);

  static void Register();

  // The children of a pay-method button that show its method.
  static constexpr const char* kLabelChild = "Label";
  static constexpr const char* kIconChild = "Icon";
  // The most pixels a pay method's icon may have (a 512 x 512 square): a
  // hostile icon of a few compressed kilobytes could ask for a gigabyte.
  static constexpr std::size_t kIconMaxPixels = std::size_t{512} * 512;

 private:
  // Downloads the icon (a PNG at a secure address, its body within
  // util::kIconReplyMaxBytes and its picture within kIconMaxPixels) and makes
  // it the picture of the button's icon image (its own image without one);
  // on any failure the template's picture stays and a warning says why.
  // Ends with the screen.
  engine::Routine LoadPayMethodIcon(engine::Ref<engine::GameObject> button, std::string url);
  // Opens the store with the pay method for this payment's command, once,
  // and closes; a count below 1, or an app store purchase while the store
  // is busy with another, is told and keeps the screen.
  void OpenStore(const PayMethodMode& method, bool openStorePay);
  void CreatePayMethodButtons();
  void MakeButton(std::size_t slot, const PayMethodMode& method, const engine::Template& tpl, engine::Transform* parent);
  void Tell(const std::string& text);
  // A screen opened in the game once the game is left: closes it (true).
  bool LeftItsGame();
  bool lookupDone_ = false;
  bool openedInGame_ = false;
  bool ordered_ = false;  // one click, one store order; none once the player left
  bool storeOnly_ = false;  // an app store payment's screen, never shown
  // The price line as shown, with the notice under it: composed in place
  // each frame (no allocation once it has room).
  std::string shownPrice_;
};

}  // namespace sdk
