// A data table file (column-wise JSON) and every row of it.
#include "config/config_table.h"
#include "config/json_manager.h"
#include "config/value.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(data_table) {
  auto table = config::JsonManager::Parse2Table(zq_fuzz::AsText(data, size));
  if (!table) return 0;
  for (std::int32_t i = 0; i < table->Count(); ++i) {
    try {
      table->GetRowByIndex(i);
    } catch (const config::ConfigError&) {
      // The documented error of a row read past a shorter column.
    }
  }
  return 0;
}
