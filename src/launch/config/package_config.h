#pragma once
// The package table ("package.json"): which package group lists the running
// build, by its package identifier alone or by identifier + "@" + version
// code. The launcher reads it once per start sequence and folds the found
// group's id into the channel number with which it searches the group table.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace launch {

class PackageConfig {
 public:
  class Group {
   public:
    std::int32_t id = 0;
    std::optional<std::string> name;
    // Exact entries: case-sensitive, untrimmed; a repeated entry is held once.
    std::set<std::string> packages;

    bool HasPackage(const std::string& entry) const { return packages.count(entry) != 0; }
  };
  using GroupList = std::vector<std::shared_ptr<Group>>;

  PackageConfig() = default;

  // Reads the JSON array at the path. False after any failure (already
  // logged); the groups read before a bad element stay.
  bool Load(const std::string& path);
  // The same from the file's bytes held in memory; `source` names it in the log.
  bool LoadBytes(std::string_view bytes, const std::string& source);
  // The first group listing "<packageName>@<version code>", else the first
  // listing the bare name; null when none does (and when nothing is loaded).
  // The group is the table's own record, shared so that it outlives the table.
  std::shared_ptr<Group> FindPackage(const std::string& packageName) const;
  // Drops the list.
  void Clear() { groups_.reset(); }

  // The groups in file order; none after construction and Clear.
  const std::optional<GroupList>& groups() const noexcept { return groups_; }

 private:
  bool ParseGroups(const std::optional<config::Value>& root);

  std::optional<GroupList> groups_;
};

}  // namespace launch
