#pragma once
// The client version file: a JSON table stored by columns (one object whose
// members are column arrays, with an "id" column). The client reads the row
// of its own client code and hands that record to the client configuration.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace assets {
class Bundle;
}

namespace launch {

// One row of the client version file. A text column whose cell is not a
// JSON string reads as absent (none), a missing text column as empty.
struct ClientVersionRecord {
  std::optional<std::string> version = std::string();
  std::optional<std::string> urls = std::string();
  std::optional<std::string> tdappid = std::string();
  std::int32_t sdkid = 0;
  std::optional<std::string> gameid = std::string();
  std::int32_t loading_group_id = 1;
  std::int32_t logo_id = 0;

  bool operator==(const ClientVersionRecord&) const = default;
};

// Parses the text into `out` (reset to the defaults first). False for an
// empty text, malformed JSON, a table without enough rows for the client
// code, or cells of the wrong kind; each failure is logged.
bool ParseClientVersionJson(std::string_view text, ClientVersionRecord& out);

// The text of the client version asset inside a loaded bundle; false (and
// an empty text) when the bundle has no such text asset.
bool ReadClientJsonTextFromAB(const assets::Bundle& bundle, std::string& text);

// Hands the record to the client configuration (absent texts as empty).
void SetClientConfig(const ClientVersionRecord& r);

}  // namespace launch
