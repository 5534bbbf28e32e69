#include "config/config_table.h"

#include <algorithm>
#include <limits>

#include "engine/core/debug.h"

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
  index_.clear();
  dense_.clear();
  last_bad_ = -1;
  indexed_ = false;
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

void ConfigTable::BuildIndex() const {
  index_.clear();
  dense_.clear();
  last_bad_ = -1;
  const std::int32_t n = Count();
  index_.reserve(static_cast<std::size_t>(n));
  const Value* cells = id_column_->data();
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t i = 0; i < n; ++i) {
    const Value& cell = cells[i];
    if (const auto* v = cell.get_ptr<const Value::number_integer_t*>()) {
      if (*v >= lo && *v <= hi) index_.emplace_back(static_cast<std::int32_t>(*v), i);
    } else if (const auto* u = cell.get_ptr<const Value::number_unsigned_t*>()) {
      if (*u <= static_cast<std::uint64_t>(hi)) index_.emplace_back(static_cast<std::int32_t>(*u), i);
    } else {
      last_bad_ = i;
    }
  }
  // By id, and among equal ids the last row first; then one pair per id.
  std::sort(index_.begin(), index_.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  index_.erase(std::unique(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               index_.end());
  dense_.clear();
  if (!index_.empty()) {
    const std::int64_t span = static_cast<std::int64_t>(index_.back().first) - index_.front().first + 1;
    if (span <= 2 * static_cast<std::int64_t>(index_.size())) {
      dense_base_ = index_.front().first;
      dense_.assign(static_cast<std::size_t>(span), -1);
      for (const auto& [v, row] : index_) dense_[static_cast<std::size_t>(v - dense_base_)] = row;
      index_.clear();
      index_.shrink_to_fit();
    }
  }
  indexed_ = true;
}

std::int32_t ConfigTable::IndexOf(std::int32_t id) const {
  if (!id_column_) return -1;
  if (!indexed_) BuildIndex();
  std::int32_t match = -1;
  if (!dense_.empty()) {
    const std::int64_t at = static_cast<std::int64_t>(id) - dense_base_;
    if (at >= 0 && at < static_cast<std::int64_t>(dense_.size())) match = dense_[static_cast<std::size_t>(at)];
  } else {
    const auto it = std::lower_bound(index_.begin(), index_.end(), id,
                                     [](const auto& p, std::int32_t v) { return p.first < v; });
    if (it != index_.end() && it->first == id) match = it->second;
  }
  // A scan from the last row back stops at the match; a non-integer cell
  // after it (or anywhere, without a match) is reached first and fails.
  if (last_bad_ > match) {
    const Value& cell = (*id_column_)[static_cast<std::size_t>(last_bad_)];
    throw ConfigError(ConfigError::Kind::Type, "Id cell of row " + std::to_string(last_bad_) + " holds " +
                                                   KindName(cell) + ", not an integer");
  }
  return match;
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
