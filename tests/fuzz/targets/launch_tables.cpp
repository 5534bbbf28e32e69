// The launch tables from the file server: the package and group lists, the
// server list and the notices, each read from a file as the launcher does.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_target.h"
#include "launch/config/group_config.h"
#include "launch/config/notice_manager.h"
#include "launch/config/package_config.h"
#include "launch/config/server_list_config.h"

ZQ_FUZZ_TARGET(launch_tables) {
  namespace fs = std::filesystem;
  static const fs::path file = fs::temp_directory_path() / ("zq_fuzz_launch_" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  launch::PackageConfig packages;
  if (packages.Load(file.string())) packages.FindPackage("com.zq.client");
  launch::GroupConfig groups;
  groups.Load(file.string());
  auto& servers = launch::ServerListConfig::Instance();
  if (servers.Load(file.string())) {
    servers.GetServerList();
    servers.GetPatchServerUrl();
  }
  launch::NoticeManager::Instance().Load(file.string());
  std::error_code ec;
  fs::remove(file, ec);
  return 0;
}
