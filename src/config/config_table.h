#pragma once
// Data tables: column-wise JSON files (one array per column, integer row ids
// in "id") held as parsed, and read row by row through one shared row that
// every read of the table clears and refills in place.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/value.h"

namespace config {

struct Column {
  std::string name;
  std::vector<Value> cells;
};
// The parsed data of a table: its columns in file order, each name once.
using ColumnMap = std::vector<Column>;

// One row of a table as a map from column name to cell. The row refers to
// the cells of its table (they never change after parsing); it is valid as
// long as the table's data is.
class ConfigRow {
 public:
  ConfigRow() = default;

  // Adds a pair; a name the row already holds raises a Duplicate error.
  void Add(const std::string& name, const Value& cell);
  void Clear() noexcept { cells_.clear(); }

  // The column's cell, or null when the row has no such column.
  const Value& operator[](std::string_view name) const;
  // The column's cell, or nullptr when the row has no such column.
  const Value* Find(std::string_view name) const noexcept;
  bool Contains(std::string_view name) const noexcept { return Find(name) != nullptr; }
  std::size_t size() const noexcept { return cells_.size(); }

  // 0 for an absent or null cell, else the integer conversion (may throw).
  std::int32_t GetInt(std::string_view name) const;
  // Untyped: nullptr for an absent or null cell, else the cell.
  const Value* Get(std::string_view name) const noexcept;
  // Text: none for an absent or null cell; a Type error for another kind.
  std::optional<std::string> GetString(std::string_view name) const;
  // JSON array: nullptr for an absent or null cell; a Type error otherwise.
  const Value* GetArray(std::string_view name) const;
  // The array's elements as a new list; logs "<name> Can't convert to array."
  // and gives none for an absent or null cell.
  std::optional<std::vector<Value>> GetList(std::string_view name) const;

  // Fast refill used by the table (names are distinct by construction).
  void AppendUnchecked(const std::string& name, const Value& cell) { cells_.emplace_back(&name, &cell); }
  void Reserve(std::size_t n) { cells_.reserve(n); }

 private:
  std::vector<std::pair<const std::string*, const Value*>> cells_;
};

class ConfigTable;

// A lazily evaluated enumeration of a table's rows: each begin() starts a new
// enumeration that takes the row count at its first step and yields the
// table's shared row, refilled, for each index.
class TableRows {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ConfigRow;
    using difference_type = std::ptrdiff_t;
    using pointer = ConfigRow*;
    using reference = ConfigRow&;

    iterator() = default;
    ConfigRow& operator*() const;
    ConfigRow* operator->() const { return &**this; }
    iterator& operator++();
    bool operator==(std::default_sentinel_t) const noexcept { return !table_ || index_ >= count_; }
    std::int32_t index() const noexcept { return index_; }

   private:
    friend class TableRows;
    iterator(ConfigTable* t, std::int32_t count);
    ConfigTable* table_ = nullptr;
    std::int32_t index_ = 0;
    std::int32_t count_ = 0;
  };

  explicit TableRows(ConfigTable* table) : table_(table) {}
  iterator begin() const;
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  ConfigTable* table_;
};

class ConfigTable {
 public:
  static constexpr const char* IdKey = "id";

  ConfigTable() = default;
  ConfigTable(const ConfigTable&) = delete;
  ConfigTable& operator=(const ConfigTable&) = delete;

  // Stores the map (not a copy) and finds the id column; without one logs
  // "数据表中没有id列！！" and returns false, keeping the map.
  bool ResetData(std::shared_ptr<const ColumnMap> columns);
  bool ResetData(ColumnMap columns) { return ResetData(std::make_shared<const ColumnMap>(std::move(columns))); }

  std::int32_t Count() const noexcept {
    return id_column_ ? static_cast<std::int32_t>(id_column_->size()) : 0;
  }
  // The last row whose id equals the given one; -1 when none. A non-integer
  // id cell that a scan from the last row back to the match would reach
  // raises a Type error. Looks up an index of the ids that the first lookup
  // builds (the data never changes once given).
  std::int32_t IndexOf(std::int32_t id) const;
  // 0 outside 0..Count-1, else the integer conversion of the id cell.
  std::int32_t GetId(std::int32_t index) const;
  // Refills the shared row; an index outside a column raises OutOfRange.
  ConfigRow& UseRowByIndex(std::int32_t index);
  // The shared row for the id, or nullptr when no row holds it.
  ConfigRow* UseRow(std::int32_t id);
  // A new row owned by the caller; the shared row is untouched.
  ConfigRow GetRowByIndex(std::int32_t index) const;
  std::optional<ConfigRow> GetRow(std::int32_t id) const;
  TableRows Iterate() { return TableRows(this); }

  const std::shared_ptr<const ColumnMap>& columns() const noexcept { return columns_; }
  const ConfigRow& sharedRow() const noexcept { return shared_row_; }

 private:
  void Fill(ConfigRow& row, std::int32_t index) const;
  void BuildIndex() const;

  std::shared_ptr<const ColumnMap> columns_;
  const std::vector<Value>* id_column_ = nullptr;
  // (id, row) sorted by id, one pair per id with the last row that holds it;
  // ids outside the 32-bit range, which no lookup asks for, are left out.
  mutable std::vector<std::pair<std::int32_t, std::int32_t>> index_;
  // When the ids fill at least half of their range (the usual numbering),
  // the row of each id of the range at id - dense_base_ (-1: none) instead.
  mutable std::vector<std::int32_t> dense_;
  mutable std::int64_t dense_base_ = 0;
  // The last row whose id cell is not an integer, or -1.
  mutable std::int32_t last_bad_ = -1;
  mutable bool indexed_ = false;
  ConfigRow shared_row_;
};

}  // namespace config
