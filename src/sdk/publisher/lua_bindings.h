#pragma once
// The publisher SDK's classes as the scripts see them:
//
//   CreateSign.Sign(data, key), URLEncoder.Encode(text)
//   Md5Digest   GetHash, GetHashString (input[, encoding]), ProcessBlock,
//               FinishDigest; Md5State (A, B, C, D); Md5HashAlgorithm
//               (ComputeHash, Initialize, HashCore, HashFinal, Hash, HashSize);
//               byte arrays are Lua strings
//   StorePurchaseOrderInfo, StoreNavigationCommand, PayMethodMode (records)
//   StorePayments  the store bridge's flags and the plug-in's entry points,
//               PendingOrders (what the plug-in answers is not the scripts')
//   SdkApiUrlTable  the endpoints below ApiBaseUrl
//   QNSDK       _Instance, Token, StoreUri, InitGame, OpenStore, AppendCommand,
//               IsRatingReview, ShowRatingReview, GetPage(url, fn(ok, body, error)),
//               PaymentController, byteToHexStr
//   QNSDKConector  _instance, QNInit, QNLogin, Payment, StorePurchase,
//               GetStoreGoodsKey, UIEventMaskBegin/End, the events' Add*Listener
//   SignInControl, GuestControl, Register, BindEmail, LauangeChange,
//   PurchaseControl (the screens' operations), AccountPrefs (User, IsSignInSuccess)
namespace lua {
class State;
}

namespace sdk {

void BindPublisherSdk(lua::State& state);

}  // namespace sdk
