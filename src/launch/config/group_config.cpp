#include "launch/config/group_config.h"

#include <stdexcept>

#include "config/json_manager.h"
#include "launch/config/json_reads.h"
#include "launch/config/launch_paths.h"
#include "script/util.h"

namespace launch {

bool GroupConfig::Load(const std::string& path) {
  try {
    return ParseGroups(config::JsonManager::DeserializeFileArray(path));
  } catch (const std::exception& e) {
    config::LogException(e);
    return false;
  }
}

bool GroupConfig::LoadBytes(std::string_view bytes, const std::string& source) {
  try {
    return ParseGroups(config::JsonManager::DeserializeBytesArray(bytes, source));
  } catch (const std::exception& e) {
    config::LogException(e);
    return false;
  }
}

bool GroupConfig::ParseGroups(const std::optional<config::Value>& root) {
  groups_.emplace();
  if (!root) throw config::ConfigError(config::ConfigError::Kind::Argument, "group table: no list to read");
  for (const auto& element : *root) {
    const auto& obj = detail::AsObject(element, "group");
    auto group = std::make_shared<Group>();
    group->id = detail::ToInt(detail::Required(obj, "id"), "id");
    if (auto it = obj.find("name"); it != obj.end()) group->name = detail::ToOptText(*it, "name");
    if (auto it = obj.find("version"); it != obj.end()) group->version = detail::ToOptText(*it, "version");
    if (auto it = obj.find("group"); it != obj.end()) group->group = detail::ToOptText(*it, "group");
    // The launcher stores and reads the group's files below the data folder
    // under this name: one that leads elsewhere is refused with the file. An
    // empty name keeps the group's files at the data folder's top.
    if (group->group && !group->group->empty() && !IsSafeRelativePath(*group->group))
      throw config::ConfigError(config::ConfigError::Kind::Argument,
                                "group folder '" + *group->group + "' leads out of the data folder");
    const auto& channels = detail::Required(obj, "channels");
    if (!channels.is_array())
      throw config::ConfigError(config::ConfigError::Kind::Type,
                                std::string("'channels' must be an array, not ") + config::KindName(channels));
    for (const auto& c : channels) {
      const auto& cobj = detail::AsObject(c, "channel");
      Group::Channel channel;
      channel.id = detail::ToInt(detail::Required(cobj, "id"), "id");
      channel.urls = detail::ToTextList(detail::Required(cobj, "urls"), "urls");
      // A later channel of the same id replaces the earlier one.
      group->channels.insert_or_assign(channel.id, std::move(channel));
    }
    groups_->push_back(std::move(group));
  }
  return true;
}

std::shared_ptr<GroupConfig::Group> GroupConfig::FindGroup(const std::string& version, std::int32_t channelId) const {
  if (!groups_) return nullptr;
  for (const auto& group : *groups_) {
    if (!group->version)
      throw std::invalid_argument("Value cannot be null. (group " + std::to_string(group->id) + " has no version)");
    // Only the first two parts count: a group serves clients not newer than it.
    if (script::Util::VersionCompare(version, *group->version, 2) > 0) continue;
    if (group->HasChannel(channelId)) return group;
  }
  return nullptr;
}

}  // namespace launch
