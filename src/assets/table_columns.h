#pragma once
// The columns the client reads from each data table, one list: the packing
// tool refuses a table that lacks one of its columns, and the client reports
// such a table when it first loads it (a renamed column would otherwise read
// as empty cells and leave the table's readers without a word).
#include <optional>
#include <string>
#include <string_view>

namespace assets {

// The first column the client reads from the table that its JSON text
// lacks; none when it lacks none, when the client reads no listed column of
// that table, or when the text is no column-wise table (its readers report
// that). `table` is the table's path below the tables' folder without the
// extension ("ui/UIPanelConfig"), in any case.
std::optional<std::string> MissingTableColumn(std::string_view table, std::string_view json);

// The message of a table that lacks a column the client reads.
std::string MissingColumnMessage(std::string_view table, std::string_view column);

}  // namespace assets
