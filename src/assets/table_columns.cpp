#include "assets/table_columns.h"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "util/strings.h"

namespace assets {
namespace {

struct TableColumns {
  std::string_view table;  // in lower case
  std::initializer_list<std::string_view> columns;
};

// Each table the client code reads by column, with the columns it cannot
// do without (a column whose absence a reader takes as "not given" is left
// out). Readers: the UI manager's bundle tables, the sorting layers, the
// audio manager, the bundle module's languages, the dialogue manager, the
// push service, the word filter, the language service's texts and the
// launch's client version file. A new table is one more line here (the
// list has no count to keep in step).
const TableColumns kTables[] = {
    {"ui/abfileconfighead", {"id", "ab_name", "asset_name"}},
    {"ui/abfileconfigicon", {"id", "ab_name", "asset_name"}},
    {"ui/abfileconfigskill", {"id", "ab_name", "asset_name"}},
    {"ui/abfileconfigui", {"id", "ab_name", "asset_name"}},
    {"ui/abfileconfigreview", {"id", "ab_name", "asset_name"}},
    {"ui/uipanelconfig", {"id", "layer_name", "layer_order"}},
    {"ui/audioconfig", {"id", "priority", "ctrl_fadein", "ctrl_fadeout", "ctrl_time", "content"}},
    {"ui/languagetype", {"language_name", "variant_name"}},
    {"normal/dialoguebase", {"id", "step_index"}},
    {"normal/pushchannel", {"package_name", "push_app_id", "push_app_key", "push_channel_id", "push_channel_key"}},
    {"normal/badwords", {"string"}},
    {"normal/coderanges", {"from", "to"}},
    {"normal/tamer", {"id"}},
    {"normal/unit", {"id"}},
    {"string/stringconfig_hint", {"id", "string"}},
    {"string/stringconfig_interface", {"id", "string"}},
    {"string/stringconfig_dialogue", {"id", "string"}},
    {"string/stringconfig_task", {"id", "string"}},
    {"string/stringconfig_item", {"id", "string"}},
    {"string/stringconfig_unit", {"id", "string"}},
    {"string/stringconfig_skill", {"id", "string"}},
    {"string/stringconfig_activity", {"id", "string"}},
    {"string/stringconfig_name", {"id", "string"}},
    {"string/stringconfig_review", {"id", "string"}},
    {"client/client", {"id", "version", "urls"}},
};

}  // namespace

std::optional<std::string> MissingTableColumn(std::string_view table, std::string_view json) {
  std::string key = util::ToLowerAscii(table);
  if (key.size() > 5 && key.compare(key.size() - 5, 5, ".json") == 0) key.resize(key.size() - 5);
  const TableColumns* found = nullptr;
  for (const TableColumns& t : kTables)
    if (t.table == key) found = &t;
  if (!found) return std::nullopt;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a number beyond range: the readers say so
  }
  if (!j.is_object()) return std::nullopt;
  for (std::string_view column : found->columns)
    if (!j.contains(std::string(column))) return std::string(column);
  return std::nullopt;
}

std::string MissingColumnMessage(std::string_view table, std::string_view column) {
  return "the table " + std::string(table) + " has no column \"" + std::string(column) +
         "\", which the client reads (renamed or left out?)";
}

}  // namespace assets
