#pragma once
// The publisher SDK's deployment settings: the API's base address, the
// application's public id and its signing key, the certificate that the
// publisher's requests trust, the store plug-in's module and the request
// time-out. The shipped data holds the demo's ("Resources/PublisherConfig.json"),
// the command line adds the base address and the certificate of the server
// in use. The signing key is never logged or sent; only the signers read it.
#include <filesystem>
#include <string>

namespace sdk {

struct PublisherSettings {
  std::string apiBaseUrl;       // scheme and host, no trailing "/"; empty: no publisher
  std::string appId;            // the application's public id (the requests' "key" and "appkey")
  std::string appKey;           // the signing key
  std::string certificateFile;  // the publisher's requests trust it in place of the system's
  std::string storePlugin;      // the store plug-in module; empty: the one this build makes
  double requestTimeoutSeconds = 15;
  // The module id of the terms page.
  std::string termsModuleId = "7A3C52B0E6D48F19C2A07B5E3D91F4C6";

  // The settings in use (main thread).
  static PublisherSettings& Current();
  // Reads "ApiBaseUrl", "AppId", "AppKey", "CertificateFile", "StorePlugin"
  // and "RequestTimeoutSeconds" of a JSON object into `into` (what the file
  // leaves out stays); false with a reason for a file that cannot be read.
  static bool LoadFile(const std::filesystem::path& file, PublisherSettings& into, std::string* error = nullptr);
};

}  // namespace sdk
