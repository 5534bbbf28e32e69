/*
 * Reads the API base address from the current settings each call.
 */
#include "sdk/publisher/sdk_api_url_table.h"

#include "sdk/publisher/publisher_settings.h"

namespace sdk {

std::string SdkApiUrlTable::ApiBaseUrl() { return PublisherSettings::Current().apiBaseUrl; }

}  // namespace sdk
