#pragma once
// Who and where the client is: the packaged build settings ("ClientConfig")
// and the values learned while running (channels, zone, server addresses).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace config {

// The build-settings record, packaged among the built-in resources as the
// JSON object "ClientConfig" with these member names.
class ClientConfig {
 public:
  std::string Version = "1.0.0.1";
  std::string FileServerUrl;
  std::string AnalyticsAppID;
  std::int32_t Sdkid = 0;
  std::string GameID = "default";
  std::int32_t LoadingGroupID = 1;
  std::int32_t LogoID = 0;
  // The Ed25519 public key (64 hexadecimal digits) that every resource file
  // list must be signed with; empty trusts no list.
  std::string FileListPublicKey;
  // The crash-reporting service's id of this application (10 hexadecimal
  // digits); it belongs to the deployment.
  std::string CrashReportAppID = "0000000000";
  // The hosts (lower case; compared whole) that the outside payment
  // platform's check may be posted to, over https only; empty: none, the
  // check is never posted.
  std::vector<std::string> ThirdPayHosts;
  // The address the payment service notifies of a payment through the
  // developer's SDK (the demo's: its local publisher server's notification
  // address); empty: none, and such a payment is refused.
  std::string PayCallbackUrl;
  // The default links of the update screen's two link buttons: a page on a
  // social network, and a short link to other ways of downloading the game.
  // They belong to the deployment; the group's debug file can replace them.
  // Empty: that button opens nothing.
  std::string LoadingJumpUrl1;
  std::string LoadingJumpUrl2;

  // Copies the fields of the packaged record. Returns false, with an
  // error log, when the record is missing or unreadable; the fields are then
  // left as they were.
  bool SetClientConfig();
  std::string ToString() const;
};

class Client {
 public:
  Client() = delete;

  static inline std::int32_t OnlineState = 1;
  static inline std::int32_t groupSuffix = 0;

  // The live record, loaded from the packaged one on first read.
  static ClientConfig& Config();

  static const std::string& Version() { return Config().Version; }
  static void SetVersion(std::string v) { Config().Version = std::move(v); }
  // The file server's address: the one given on the command line when there
  // is one (it wins over every configuration, also one that cannot be read),
  // else the configuration's.
  static const std::string& FileServerUrl() {
    return FileServerOverride().empty() ? Config().FileServerUrl : FileServerOverride();
  }
  // The file server's mirrors: FileServerUrl split at every ";", empty
  // pieces kept (the whole text when it has no ";").
  static std::vector<std::string> FileServerMirrors();
  static void SetFileServerOverride(std::string url) { FileServerOverride() = std::move(url); }
  static const std::string& AnalyticsAppID() { return Config().AnalyticsAppID; }
  static std::int32_t sdkid() { return Config().Sdkid; }
  static const std::string& GameID() { return Config().GameID; }
  static std::int32_t LoadingGroupID() { return Config().LoadingGroupID; }
  static std::int32_t LogoID() { return Config().LogoID; }
  static const std::string& FileListPublicKey() { return Config().FileListPublicKey; }
  static const std::string& CrashReportAppID() { return Config().CrashReportAppID; }
  static const std::vector<std::string>& ThirdPayHosts() { return Config().ThirdPayHosts; }
  // The pay callback address: the configuration's, on the publisher server
  // given on the command line when there is one (that server's scheme, host
  // and port in place of the configured ones, the path kept), as the file
  // server's address is.
  static std::string PayCallbackUrl();
  // The publisher server given on the command line ("https://host:port");
  // empty: none.
  static void SetPayCallbackServer(std::string base) { PayCallbackServer() = std::move(base); }

  static void SetClientVersionAndFileServerUrl(std::string version, std::string file_server_url,
                                               std::string analytics_app_id, std::int32_t sdk_id,
                                               std::string game_id, std::int32_t loading_group_id,
                                               std::int32_t logo_id);

  // The platform SDK's channel id (0 while it has none) and the group channel.
  static std::int32_t SDKChannel();
  static std::int32_t Channel() { return SDKChannel() + 50000; }
  static std::int32_t ChannelToGetGoodsId() { return Channel() + groupSuffix * 100; }
  // "<FileServerUrl>packages/<package id>"
  static std::string CheckOnlineUrl();

  static std::int32_t ChannelToLocateGroup() { return s_channel_to_locate_group; }
  static void SetChannelToLocateGroup(std::int32_t v) { s_channel_to_locate_group = v; }
  static std::int32_t Zone() { return s_zone; }
  static void SetZone(std::int32_t v) { s_zone = v; }
  // The chosen zone's display name: none until a server is chosen (and
  // after scripts set it to nil); native readers see none as the empty text.
  static const std::string& ZoneName() {
    static const std::string kNone;
    return s_zone_name ? *s_zone_name : kNone;
  }
  static const std::optional<std::string>& ZoneNameOrNone() { return s_zone_name; }
  static void SetZoneName(std::optional<std::string> v) { s_zone_name = std::move(v); }
  static const std::vector<std::string>& LoginUrls() { return s_login_urls; }
  static void SetLoginUrls(std::vector<std::string> v) { s_login_urls = std::move(v); }
  static const std::vector<std::string>& GameUrls() { return s_game_urls; }
  static void SetGameUrls(std::vector<std::string> v) { s_game_urls = std::move(v); }

  // The SDK layer registers where the channel id comes from at start-up.
  static void SetSdkChannelSource(std::function<std::int32_t()> source);
  // Forgets everything, the live record included (tests, client restart).
  static void ResetForTests();

 private:
  static std::string& FileServerOverride() {
    static std::string url;
    return url;
  }
  static std::string& PayCallbackServer() {
    static std::string base;
    return base;
  }
  static inline std::int32_t s_channel_to_locate_group = 0;
  static inline std::int32_t s_zone = 0;
  static inline std::optional<std::string> s_zone_name;
  static inline std::vector<std::string> s_login_urls;
  static inline std::vector<std::string> s_game_urls;
};

// Shows nothing: the stand-in of a platform message box.
class MessageBoxStub {
 public:
  static void ShowMessage(const std::string& /*title*/, const std::string& /*message*/) {}
};

}  // namespace config
