/*
 * Checks id lookup, row access and typed cell reads of ConfigTable and ConfigRow. Tables come
 * mostly from column-wise JSON, where row i is made of the i-th cell of the columns; some tests
 * hand a ColumnMap to ResetData instead. UseRow and Iterate move one row object shared by their
 * callers, while GetRow gives a separate one, so the order of calls matters in many checks.
 * Failures show up as a ConfigError kind, a null or -1 result, or a logged line.
 */
#include "config/config_table.h"

#include <gtest/gtest.h>

#include <limits>

#include "config/json_manager.h"
#include "engine/core/debug.h"

namespace config {
namespace {

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. A failed parse prints the text and hands the null pointer to the test.
std::unique_ptr<ConfigTable> Table(const std::string& json) {
  auto t = JsonManager::Parse2Table(json);
  EXPECT_TRUE(t) << json;
  return t;
}

TEST(ConfigTable, LookupByIdFindsTheLastRowAndSharesOneRow) {
  auto t = Table(R"({"id":[5,7,5],"name":["a","b","c"]})");
  EXPECT_EQ(t->Count(), 3);
  EXPECT_EQ(t->IndexOf(5), 2);
  EXPECT_EQ(t->IndexOf(7), 1);
  EXPECT_EQ(t->IndexOf(9), -1);
  // first and second are the same pointer: UseRow(5) puts the shared row on row 2, then UseRow(7)
  // moves it to row 1, so what first reads changes from c to b. Code that needs two rows at once
  // must not hold two UseRow results.
  ConfigRow* first = t->UseRow(5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetString("name"), "c");
  ConfigRow* second = t->UseRow(7);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetString("name"), "b");
  // A missing id leaves the shared row as it was.
  EXPECT_EQ(t->UseRow(9), nullptr);
  EXPECT_EQ(second->GetString("name"), "b");
  // GetRow gives a row of the caller's own.
  auto own = t->GetRow(5);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetString("name"), "c");
  EXPECT_EQ(second->GetString("name"), "b");
}

TEST(ConfigTable, IterateYieldsTheSharedRowForEachIndex) {
  auto t = Table(R"({"id":[1,2,3],"v":[10,20,30]})");
  std::vector<int> seen;
  const ConfigRow* same = nullptr;
  for (ConfigRow& row : t->Iterate()) {
    if (!same) same = &row;
    EXPECT_EQ(same, &row);
    seen.push_back(row.GetInt("v"));
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(t->sharedRow().GetInt("v"), 30);
  // A second enumeration starts again at row 0.
  auto it = t->Iterate().begin();
  EXPECT_EQ(it->GetInt("v"), 10);
}

TEST(ConfigTable, DataWithoutIdColumnHasNoRows) {
  engine::LogCapture log;
  ConfigTable t;
  ColumnMap cols;
  cols.push_back(Column{"name", {Value("x")}});
  // ResetData reports false yet keeps the columns: lookups by id see an empty table, while the
  // name cell stays readable by index.
  EXPECT_FALSE(t.ResetData(std::move(cols)));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "数据表中没有id列！！"));
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.IndexOf(1), -1);
  EXPECT_EQ(t.UseRow(1), nullptr);
  EXPECT_FALSE(t.GetRow(1));
  EXPECT_EQ(t.GetId(0), 0);
  int n = 0;
  for (auto& row : t.Iterate()) (void)row, ++n;
  EXPECT_EQ(n, 0);
  // The other columns can still be read by index.
  EXPECT_EQ(t.UseRowByIndex(0).GetString("name"), "x");
}

TEST(ConfigTable, IndexesOutsideTheTable) {
  auto t = Table(R"({"id":[1,2],"v":[1,2]})");
  // GetId answers 0 outside 0 to Count() - 1 instead of throwing, so a 0 alone does not tell a
  // missing row from a row whose id is 0. Row access by index throws for such positions.
  EXPECT_EQ(t->GetId(-1), 0);
  EXPECT_EQ(t->GetId(2), 0);
  EXPECT_EQ(t->GetId(1), 2);
  try {
    t->UseRowByIndex(2);
    FAIL();
  } catch (const ConfigError& e) {
    EXPECT_EQ(e.kind(), ConfigError::Kind::OutOfRange);
  }
  EXPECT_THROW(t->GetRowByIndex(-1), ConfigError);
}

TEST(ConfigTable, IdCellsThatAreNotIntegers) {
  // The scan runs from the last row: a text there fails every lookup...
  auto last = Table(R"({"id":[1,2,"3"]})");
  EXPECT_THROW(last->IndexOf(1), ConfigError);
  // ...while a text in the first row is never reached for later ids.
  auto first = Table(R"({"id":["0",2,3]})");
  EXPECT_EQ(first->IndexOf(2), 1);
  EXPECT_EQ(first->IndexOf(3), 2);
}

// Lookups by id on tables with repeated ids, gaps, wide ranges, cells that
// are not integers and ids beyond 32 bits: the last row holding the id wins,
// and a cell that is not an integer fails the lookup exactly when a scan from
// the last row back to the match would reach it.
struct LookupCase {
  const char* ids;
  std::vector<std::pair<std::int32_t, std::int32_t>> found;  // id, row (-1: none)
  std::vector<std::int32_t> failing;                         // ids whose lookup raises a type error
};

TEST(ConfigTable, LookupByIdTable) {
  // 4294967301 is 2^32 + 5, so a cell cut to 32 bits would match id 5 at row 1; the expected row
  // is 0. In [1,2,"x",3,2] the scan from the end meets 2 at row 4 and 3 at row 3 before the text
  // at row 2, but 1 and the absent 9 must pass it and fail. 2.0 is a floating-point cell, so even
  // a lookup of 2 fails on it.
  const LookupCase cases[] = {
      {"[5,7,5]", {{5, 2}, {7, 1}, {9, -1}}, {}},
      {"[5,7,5,6,7,7]", {{5, 2}, {7, 5}, {6, 3}, {8, -1}, {4, -1}}, {}},
      {"[3,1,3,2]", {{3, 2}, {1, 1}, {2, 3}, {0, -1}, {4, -1}}, {}},
      {"[100,-3,100000,-3,100]", {{100, 4}, {-3, 3}, {100000, 2}, {0, -1}, {-4, -1}}, {}},
      {"[-2147483648,2147483647,-2147483648]", {{-2147483648, 2}, {2147483647, 1}, {0, -1}}, {}},
      {"[5,4294967301,2147483648,-2147483649]", {{5, 0}, {-2147483647, -1}}, {}},
      {"[1,2,\"x\",3,2]", {{2, 4}, {3, 3}}, {1, 9}},
      {"[1,null,2]", {{2, 2}}, {1, 3}},
      {"[1,2.0,3]", {{3, 2}}, {1, 2}},
      {"[\"0\",2,3,2]", {{2, 3}, {3, 2}}, {0, 1}},
      {"[]", {{1, -1}, {0, -1}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids);
    auto t = Table(std::string(R"({"id":)") + c.ids + "}");
    ASSERT_TRUE(t);
    // Twice each: the first lookup builds the index, the second uses it.
    for (int round = 0; round < 2; ++round) {
      for (const auto& [id, row] : c.found) {
        EXPECT_EQ(t->IndexOf(id), row) << id;
        if (row >= 0) {
          EXPECT_EQ(t->UseRow(id)->GetInt("id"), id);
        }
      }
      for (std::int32_t id : c.failing) {
        try {
          t->IndexOf(id);
          ADD_FAILURE() << id << " did not fail";
        } catch (const ConfigError& e) {
          EXPECT_EQ(e.kind(), ConfigError::Kind::Type) << id;
        }
      }
    }
  }
}

TEST(ConfigTable, NewDataReplacesTheIdsLookedUpBefore) {
  ConfigTable t;
  ColumnMap a;
  a.push_back(Column{"id", {Value(1), Value(2), Value(1)}});
  ASSERT_TRUE(t.ResetData(std::move(a)));
  EXPECT_EQ(t.IndexOf(1), 2);
  ColumnMap b;
  b.push_back(Column{"id", {Value(2), Value(1000), Value(2), Value(3)}});
  ASSERT_TRUE(t.ResetData(std::move(b)));
  // Id 1 sat at rows 0 and 2 of the old data; an index left over from the lookup above would still
  // answer 2.
  EXPECT_EQ(t.IndexOf(1), -1);
  EXPECT_EQ(t.IndexOf(2), 2);
  EXPECT_EQ(t.IndexOf(1000), 1);
  ColumnMap none;
  none.push_back(Column{"name", {Value("x")}});
  engine::LogCapture log;
  EXPECT_FALSE(t.ResetData(std::move(none)));
  // The failed reset drops the previous ids as well: 2 was at row 2 a moment ago and is now not
  // found.
  EXPECT_EQ(t.IndexOf(2), -1);
}

// expected is compared only when throws is false, and kind only when it is true; the other one is
// a filler.
struct IntCase {
  const char* cell;
  std::int32_t expected;
  bool throws;
  ConfigError::Kind kind;
};

TEST(ConfigRow, GetIntConversionTable) {
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text may carry spaces and
  // a sign, but a fraction or a trailing letter is a Format error, and a number beyond 32 bits is
  // an Overflow. null reads as 0, while arrays and objects are Type errors.
  const IntCase cases[] = {
      {"2.5", 2, false, {}},
      {"3.5", 4, false, {}},
      {"-2.5", -2, false, {}},
      {"1e1", 10, false, {}},
      {"\"12\"", 12, false, {}},
      {"\" -7 \"", -7, false, {}},
      {"\"+3\"", 3, false, {}},
      {"true", 1, false, {}},
      {"false", 0, false, {}},
      {"null", 0, false, {}},
      {"2147483647", 2147483647, false, {}},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), false, {}},
      {"2147483648", 0, true, ConfigError::Kind::Overflow},
      {"-2147483649", 0, true, ConfigError::Kind::Overflow},
      {"9223372036854775808", 0, true, ConfigError::Kind::Overflow},
      {"3e10", 0, true, ConfigError::Kind::Overflow},
      {"\"99999999999\"", 0, true, ConfigError::Kind::Overflow},
      {"\"12a\"", 0, true, ConfigError::Kind::Format},
      {"\"1.5\"", 0, true, ConfigError::Kind::Format},
      {"\"\"", 0, true, ConfigError::Kind::Format},
      {"[1]", 0, true, ConfigError::Kind::Type},
      {"{}", 0, true, ConfigError::Kind::Type},
  };
  for (const auto& c : cases) {
    auto t = Table(std::string(R"({"id":[1],"v":[)") + c.cell + "]}");
    ConfigRow& row = t->UseRowByIndex(0);
    if (c.throws) {
      try {
        row.GetInt("v");
        ADD_FAILURE() << c.cell << " did not throw";
      } catch (const ConfigError& e) {
        EXPECT_EQ(e.kind(), c.kind) << c.cell;
      }
    } else {
      EXPECT_EQ(row.GetInt("v"), c.expected) << c.cell;
    }
  }
  auto t = Table(R"({"id":[1]})");
  EXPECT_EQ(t->UseRowByIndex(0).GetInt("absent"), 0);
}

TEST(ConfigRow, TypedReads) {
  auto t = Table(R"({"id":[1],"steps":[[1,2,[3]]],"n":[5],"z":[null]})");
  ConfigRow& row = t->UseRowByIndex(0);
  auto list = row.GetList("steps");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_TRUE((*list)[0].is_number_integer());
  EXPECT_EQ((*list)[1].get<std::int64_t>(), 2);
  EXPECT_TRUE((*list)[2].is_array());
  {
    engine::LogCapture log;
    // A missing column is logged and gives no list, whereas the number in n is a cell of the wrong
    // type and throws.
    EXPECT_FALSE(row.GetList("step_index"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "step_index Can't convert to array."));
  }
  EXPECT_THROW(row.GetList("n"), ConfigError);
  EXPECT_THROW(row.GetString("n"), ConfigError);
  EXPECT_FALSE(row.GetString("z"));
  // Contains asks about the column, not the value: z is present although its cell is null, and
  // both z and the absent zz read as null.
  EXPECT_TRUE(row.Contains("z"));
  EXPECT_FALSE(row.Contains("zz"));
  EXPECT_TRUE(row["zz"].is_null());
  EXPECT_EQ(row.Get("z"), nullptr);
  EXPECT_THROW(row.Add("n", Value(1)), ConfigError);
}

}  // namespace
}  // namespace config
