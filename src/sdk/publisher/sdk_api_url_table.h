#pragma once
// The publisher API's endpoints below its one base address (the settings'
// apiBaseUrl, kept without a trailing "/"): each a fresh text of the base,
// "/" and the path, with no query. Signed requests put the endpoint's
// address behind the signing key.
#include <string>

namespace sdk {

class SdkApiUrlTable {
 public:
  SdkApiUrlTable() = delete;

  static std::string ApiBaseUrl();
  static std::string InitUrl() { return At("/init"); }
  static std::string AssetsUrl() { return At("/assets"); }
  static std::string AssetUseUrl() { return At("/asset/use"); }
  static std::string RewardsUrl() { return At("/rewards"); }
  static std::string RewardGetUrl() { return At("/reward/get"); }
  static std::string AdUrl() { return At("/ad"); }
  static std::string AdShowUrl() { return At("/ad/show"); }
  static std::string AdClickUrl() { return At("/ad/click"); }
  static std::string AdScanTasksUrl() { return At("/ad/scantasks"); }
  static std::string AdTasksUrl() { return At("/ad/tasks"); }
  static std::string AdStatusUrl() { return At("/ad/status"); }
  static std::string UserCurrentUrl() { return At("/user/current"); }
  static std::string UserSignInUrl() { return At("/user/signin"); }
  static std::string UserSignOutUrl() { return At("/user/signout"); }
  static std::string UserNormalSignUpUrl() { return At("/user/normalsignup"); }
  static std::string UserPhoneSignUpUrl() { return At("/user/phonesignup"); }
  static std::string UserGetCodeUrl() { return At("/user/getcode"); }
  static std::string StorePayUrl() { return At("/store/pay"); }
  static std::string StoreGetGoodsPayUrl() { return At("/store/getGoodsPay"); }
  // The paths the account screens and the rating review address.
  static std::string UserGetNewAccountUrl() { return At("/user/getNewAccount"); }
  static std::string UserBindEmailUrl() { return At("/user/sendIdentiEmail/bindEmailSave"); }
  static std::string UserIsRatingReviewUrl() { return At("/user/isRatingReview"); }
  static std::string UserRatingReviewUrl() { return At("/user/ratingReview"); }
  static std::string UserModuleUrl() { return At("/user/module"); }

 private:
  static std::string At(const char* path) { return ApiBaseUrl() + path; }
};

}  // namespace sdk
