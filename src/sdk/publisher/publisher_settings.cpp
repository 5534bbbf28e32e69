/*
 * Holds the process-wide publisher settings and fills them from a JSON file, key by key over the
 * values already there.
 */
#include "sdk/publisher/publisher_settings.h"

#include <nlohmann/json.hpp>

#include "assets/file_util.h"

namespace sdk {

PublisherSettings& PublisherSettings::Current() {
  static PublisherSettings s;
  return s;
}

bool PublisherSettings::LoadFile(const std::filesystem::path& file, PublisherSettings& into, std::string* error) {
  const auto text = assets::ReadFileBytes(file);
  // Parsing with exceptions off gives a discarded value for bad JSON, so an unreadable file and a
  // malformed one both fail the object test, before into is changed.
  const auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!j.is_object()) {
    if (error) *error = "the publisher settings " + file.string() + " are not a JSON object";
    return false;
  }
  auto text_of = [&](const char* key, std::string& out) {
    // A value of another type is ignored, but an empty string does overwrite.
    if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
  };
  text_of("ApiBaseUrl", into.apiBaseUrl);
  text_of("AppId", into.appId);
  text_of("AppKey", into.appKey);
  text_of("CertificateFile", into.certificateFile);
  text_of("StorePlugin", into.storePlugin);
  if (j.contains("RequestTimeoutSeconds") && j["RequestTimeoutSeconds"].is_number() &&
      j["RequestTimeoutSeconds"].get<double>() > 0)
    into.requestTimeoutSeconds = j["RequestTimeoutSeconds"].get<double>();
  return true;
}

}  // namespace sdk
