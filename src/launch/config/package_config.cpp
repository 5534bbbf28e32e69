#include "launch/config/package_config.h"

#include "config/json_manager.h"
#include "launch/config/json_reads.h"
#include "script/util.h"

namespace launch {

bool PackageConfig::Load(const std::string& path) {
  try {
    return ParseGroups(config::JsonManager::DeserializeFileArray(path));
  } catch (const std::exception& e) {
    config::LogException(e);
    return false;
  }
}

bool PackageConfig::LoadBytes(std::string_view bytes, const std::string& source) {
  try {
    return ParseGroups(config::JsonManager::DeserializeBytesArray(bytes, source));
  } catch (const std::exception& e) {
    config::LogException(e);
    return false;
  }
}

bool PackageConfig::ParseGroups(const std::optional<config::Value>& root) {
  // A fresh list even when nothing can be read, so a failed load leaves an
  // empty table rather than the previous file's groups.
  groups_.emplace();
  if (!root)
    throw config::ConfigError(config::ConfigError::Kind::Argument, "package table: no list to read");
  for (const auto& element : *root) {
    const auto& obj = detail::AsObject(element, "package group");
    auto group = std::make_shared<Group>();
    group->id = detail::ToInt(detail::Required(obj, "id"), "id");
    if (auto it = obj.find("name"); it != obj.end()) group->name = detail::ToOptText(*it, "name");
    for (auto& entry : detail::ToTextList(detail::Required(obj, "packages"), "packages"))
      group->packages.insert(std::move(entry));
    groups_->push_back(std::move(group));
  }
  return true;
}

std::shared_ptr<PackageConfig::Group> PackageConfig::FindPackage(const std::string& packageName) const {
  if (!groups_) return nullptr;
  // A version-specific entry wins over a plain one wherever it stands.
  const std::string candidates[] = {packageName + "@" + script::Util::GetVersionCodeOrBuildNumber(), packageName};
  for (const auto& candidate : candidates)
    for (const auto& group : *groups_)
      if (group->HasPackage(candidate)) return group;
  return nullptr;
}

}  // namespace launch
