#pragma once
// The group and channel table ("group.json"): which group serves a client of
// a version on a channel. A group names the folder of its launch files on the
// file server and in the data folder ("server_list.json", "notice.json",
// "debug.json"); its channels carry the links offered when a client must be
// replaced.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace launch {

class GroupConfig {
 public:
  class Group {
   public:
    class Channel {
     public:
      std::int32_t id = 0;
      std::vector<std::string> urls;  // the launcher's forced update opens the first
    };

    std::int32_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> version;  // dotted decimal; only the first two parts count
    // The folder of the group's launch files below the data folder ("" for
    // the folder itself); a load refuses a name that would lead out of it.
    std::optional<std::string> group;
    std::map<std::int32_t, Channel> channels;

    bool HasChannel(std::int32_t channelId) const { return channels.count(channelId) != 0; }
  };
  using GroupList = std::vector<std::shared_ptr<Group>>;

  GroupConfig() = default;

  // Reads the JSON array at the path. False after any failure (already
  // logged); the groups read before a bad element stay.
  bool Load(const std::string& path);
  // The same from the file's bytes held in memory; `source` names it in the log.
  bool LoadBytes(std::string_view bytes, const std::string& source);
  // The first group in file order whose version is not lower than the
  // client version on the first two parts and which has the channel; null
  // when none (and when nothing is loaded). Throws std::invalid_argument when
  // the walk reaches a group without a version or a version part that is not
  // a decimal integer, as the version comparison does.
  std::shared_ptr<Group> FindGroup(const std::string& version, std::int32_t channelId) const;
  void Clear() { groups_.reset(); }

  const std::optional<GroupList>& groups() const noexcept { return groups_; }

 private:
  bool ParseGroups(const std::optional<config::Value>& root);

  std::optional<GroupList> groups_;
};

}  // namespace launch
