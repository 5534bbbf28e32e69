#include "config/config_table.h"

#include "engine/debug.h"

namespace config {

void ConfigRow::Add(const std::string& name, const Value& cell) {
  if (Find(name)) throw ConfigError(ConfigError::Kind::Duplicate, "An item with the same key has already been added: " + name);
  AppendUnchecked(name, cell);
}

const Value* ConfigRow::Find(std::string_view name) const noexcept {
  for (const auto& [n, v] : cells_)
    if (*n == name) return v;
  return nullptr;
}

const Value& ConfigRow::operator[](std::string_view name) const {
  const Value* v = Find(name);
  return v ? *v : NullValue();
}

std::int32_t ConfigRow::GetInt(std::string_view name) const {
  const Value* v = Find(name);
  if (!v || v->is_null()) return 0;
  return ToInt32(*v);
}

const Value* ConfigRow::Get(std::string_view name) const noexcept {
  const Value* v = Find(name);
  return v && !v->is_null() ? v : nullptr;
}

std::optional<std::string> ConfigRow::GetString(std::string_view name) const {
  const Value* v = Get(name);
  if (!v) return std::nullopt;
  if (!v->is_string())
    throw ConfigError(ConfigError::Kind::Type, "Column '" + std::string(name) + "' holds " + KindName(*v) + ", not text");
  return v->get<std::string>();
}

const Value* ConfigRow::GetArray(std::string_view name) const {
  const Value* v = Get(name);
  if (!v) return nullptr;
  if (!v->is_array())
    throw ConfigError(ConfigError::Kind::Type, "Column '" + std::string(name) + "' holds " + KindName(*v) + ", not an array");
  return v;
}

std::optional<std::vector<Value>> ConfigRow::GetList(std::string_view name) const {
  const Value* arr = GetArray(name);
  if (!arr) {
    engine::Debug::LogError(std::string(name) + " Can't convert to array.");
    return std::nullopt;
  }
  return std::vector<Value>(arr->begin(), arr->end());
}

// --- enumeration ---

TableRows::iterator::iterator(ConfigTable* t, std::int32_t count) : table_(t), index_(0), count_(count) {
  if (index_ < count_) table_->UseRowByIndex(index_);
}

ConfigRow& TableRows::iterator::operator*() const { return const_cast<ConfigRow&>(table_->sharedRow()); }

TableRows::iterator& TableRows::iterator::operator++() {
  if (table_ && index_ < count_) {
    ++index_;
    if (index_ < count_) table_->UseRowByIndex(index_);
  }
  return *this;
}

TableRows::iterator TableRows::begin() const { return iterator(table_, table_ ? table_->Count() : 0); }

// --- table ---

bool ConfigTable::ResetData(std::shared_ptr<const ColumnMap> columns) {
  columns_ = std::move(columns);
  id_column_ = nullptr;
  if (columns_) {
    for (const auto& col : *columns_) {
      if (col.name == IdKey) {
        id_column_ = &col.cells;
        break;
      }
    }
    shared_row_.Reserve(columns_->size());
  }
  if (id_column_) return true;
  engine::Debug::LogError("数据表中没有id列！！");
  return false;
}

std::int32_t ConfigTable::IndexOf(std::int32_t id) const {
  if (!id_column_) return -1;
  const std::int64_t wanted = id;
  const Value* cells = id_column_->data();
  for (std::int32_t i = Count() - 1; i >= 0; --i) {
    const Value& cell = cells[i];
    if (const auto* v = cell.get_ptr<const Value::number_integer_t*>()) {
      if (*v == wanted) return i;
    } else if (const auto* u = cell.get_ptr<const Value::number_unsigned_t*>()) {
      if (wanted >= 0 && *u == static_cast<std::uint64_t>(wanted)) return i;
    } else {
      throw ConfigError(ConfigError::Kind::Type, "Id cell of row " + std::to_string(i) + " holds " + KindName(cell) +
                                                     ", not an integer");
    }
  }
  return -1;
}

std::int32_t ConfigTable::GetId(std::int32_t index) const {
  if (index < 0 || index >= Count()) return 0;
  return ToInt32((*id_column_)[static_cast<std::size_t>(index)]);
}

void ConfigTable::Fill(ConfigRow& row, std::int32_t index) const {
  if (!columns_) throw ConfigError(ConfigError::Kind::OutOfRange, "The table holds no data");
  for (const auto& col : *columns_) {
    if (index < 0 || static_cast<std::size_t>(index) >= col.cells.size())
      throw ConfigError(ConfigError::Kind::OutOfRange, "Index " + std::to_string(index) + " is outside column '" +
                                                           col.name + "' of " + std::to_string(col.cells.size()) + " cells");
    row.AppendUnchecked(col.name, col.cells[static_cast<std::size_t>(index)]);
  }
}

ConfigRow& ConfigTable::UseRowByIndex(std::int32_t index) {
  shared_row_.Clear();
  Fill(shared_row_, index);
  return shared_row_;
}

ConfigRow* ConfigTable::UseRow(std::int32_t id) {
  const std::int32_t i = IndexOf(id);
  if (i < 0) return nullptr;
  return &UseRowByIndex(i);
}

ConfigRow ConfigTable::GetRowByIndex(std::int32_t index) const {
  ConfigRow row;
  if (columns_) row.Reserve(columns_->size());
  Fill(row, index);
  return row;
}

std::optional<ConfigRow> ConfigTable::GetRow(std::int32_t id) const {
  const std::int32_t i = IndexOf(id);
  if (i < 0) return std::nullopt;
  return GetRowByIndex(i);
}

}  // namespace config
