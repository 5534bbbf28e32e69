/*
 * Builds the goods-pay address and turns the XML reply into a PayChannel. Parse checks the
 * required skeleton first, then reads the pay methods, then the optional folding entry. A
 * structural fault throws before anything is returned, so a caller gets a complete object or none;
 * PurchaseControl::OnLookup catches the exception and goes on without methods.
 */
#include "sdk/store/pay_channel.h"

#include <pugixml.hpp>

#include <charconv>
#include <stdexcept>

#include "engine/core/debug.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/sdk_api_url_table.h"
#include "sdk/publisher/url_encoder.h"
#include "util/strings.h"

namespace sdk {

std::string PayChannel::RequestUrl(const std::string& goodsKey) {
  // The token is a path segment and the goods key a query value. Each is encoded separately, since
  // a raw "&" in the key would end the parameter early.
  return SdkApiUrlTable::StoreGetGoodsPayUrl() + "/" + URLEncoder::Encode(QNSDK::Token.value_or("")) +
         "?goodskey=" + URLEncoder::Encode(goodsKey);
}

PayChannel PayChannel::Parse(const std::string& reply) {
  pugi::xml_document doc;
  if (!doc.load_string(reply.c_str())) throw std::runtime_error("the goods-pay reply is not well-formed XML");
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "ROOT") throw std::runtime_error("the goods-pay reply has no ROOT");
  const pugi::xml_node goods = root.child("Goods");
  const pugi::xml_node price = goods.child("Price");
  const pugi::xml_node list = root.child("List");
  // pugixml returns null nodes for lookups on a null node, so the chained lookups above are
  // harmless and one test here covers them. Price and List need only exist: an empty List yields
  // no pay methods.
  if (!goods || !price || !list || !goods.attribute("Id") || !goods.attribute("Key"))
    throw std::runtime_error("the goods-pay reply lacks its goods, price or list");
  PayChannel c;
  c.goodsId = goods.attribute("Id").value();
  c.goodsKey = goods.attribute("Key").value();
  c.goodPrice = std::string(util::Trim(price.text().get()));
  // The store's texts go on their entry's one line (util::OneLineText): a
  // line break in one would write a line that reads as another entry.
  engine::Debug::Log("goodsId" + util::OneLineText(c.goodsId) + "      goodsKey" + util::OneLineText(c.goodsKey) +
                     "   Price" + util::OneLineText(c.goodPrice));
  std::size_t offered = 0;
  for (const pugi::xml_node m : list.children()) {
    if (m.type() != pugi::node_element) continue;
    // Entries past the limit are still counted for the error line but not read, so a missing
    // attribute there does not reject the reply. With 70 offered, 64 are kept and the line says
    // 70.
    if (++offered > kMaxPayMethods) continue;
    PayMethodMode p;
    for (auto [field, name] : {std::pair{&p.Name, "Name"}, std::pair{&p.Icon, "Icon"},
                               std::pair{&p.PaymentType, "PaymentType"}, std::pair{&p.PaymentCode, "PaymentCode"},
                               std::pair{&p.PaymentCountry, "PaymentCountry"}}) {
      const pugi::xml_attribute a = m.attribute(name);
      // One missing attribute rejects the whole reply, while an attribute that is present but
      // empty is accepted as an empty string.
      if (!a) throw std::runtime_error(std::string("a pay method has no ") + name);
      *field = a.value();
    }
    c.Paymethods.push_back(std::move(p));
  }
  if (offered > kMaxPayMethods)
    engine::Debug::LogError("[PayChannel] the goods-pay reply of " + util::OneLineText(c.goodsKey) + " offers " +
                            std::to_string(offered) +
                            " pay methods, more than " + std::to_string(kMaxPayMethods) + ": the first " +
                            std::to_string(kMaxPayMethods) + " are kept");
  engine::Debug::Log("paymethods.Count:" + std::to_string(c.Paymethods.size()));
  if (const pugi::xml_node other = root.child("OtherPayment")) {
    // Presence decides, not content: an empty Icon still wins over Id.
    const pugi::xml_attribute icon = other.attribute("Icon") ? other.attribute("Icon") : other.attribute("Id");
    if (!icon || !other.attribute("Num")) throw std::runtime_error("the other pay method lacks its icon or Num");
    OtherPayMethodMode o;
    o.Name = "otherPayMethod";
    // The reply's icon attribute; older replies name the icon "Id".
    o.Icon = icon.value();
    const std::string_view num = util::Trim(other.attribute("Num").value());
    std::string_view digits = num;
    // from_chars accepts neither leading spaces nor a plus sign, so both are removed beforehand.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole text must be a number that fits 32 bits, else 6 is used: "+4" gives 4, while "4x"
    // and an empty text give 6. Zero and negative numbers pass through;
    // PurchaseControl::CreatePayMethodButtons refuses a count below 1.
    o.Num = ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? n : 6;
    engine::Debug::Log("otherNumStr:::" + std::to_string(o.Num));
    c.OtherPayMethod = o;
  }
  return c;
}

}  // namespace sdk
