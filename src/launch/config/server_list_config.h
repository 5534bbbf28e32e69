#pragma once
// The server list of the player's group ("server_list.json"): the window of
// client versions that the game servers admit, the optional patch server and
// the game servers with their state and login / game addresses. One instance
// for the application's life; everything runs on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace launch {

class ServerListConfig {
 public:
  enum class ServerState : std::int32_t {
    NEW = 1,
    BURST = 2,     // a login to it sends mode 0
    HOT = 3,
    MAINTAIN = 4,  // the login screen refuses it
    HIDE = 5,      // the login screen leaves it out
  };

  class ServerList {
   public:
    class Server {
     public:
      std::int32_t id = 0;
      std::optional<std::string> name;
      std::int32_t state = 0;  // a ServerState, stored as read
      std::vector<std::string> urls_login;  // "host:port"
      std::vector<std::string> urls_game;   // "host:port"
    };

    std::int32_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> version_min;
    std::optional<std::string> version_max;
    std::optional<std::string> patch_url;
    // None until the parse reaches it.
    std::shared_ptr<std::vector<Server>> servers;
  };
  using Server = ServerList::Server;

  static ServerListConfig& Instance();

  // Drops the current list and reads the JSON object at the path into a new
  // one. False after any failure (logged); the new list then keeps what was
  // read before the failure.
  bool Load(const std::string& path);
  // The same from the file's bytes held in memory; `source` names it in the log.
  bool LoadBytes(std::string_view bytes, const std::string& source);
  // Drops the current list (no part of the client calls it).
  void Clear() { list_.reset(); }

  // Version window, three parts compared (1.2.3.9 equals 1.2.3). A window end
  // that is missing or a part that is no decimal integer throws
  // std::invalid_argument, as the version comparison does.
  bool InVersion(const std::string& version) const;
  bool IsLatestVersion(const std::string& version) const;
  bool ClientVersionNewThenServer(const std::string& version) const;
  std::optional<std::string> GetServerMinVersoin() const;
  std::optional<std::string> GetServerMaxVersoin() const;
  // patch_url, or "" when there is none.
  std::string GetPatchServerUrl() const;

  // The servers in file order, the list itself (null before it exists).
  std::shared_ptr<const std::vector<Server>> GetServerList() const;
  // The first server with the id, or null; valid until the next Load / Clear.
  const Server* GetServerConfig(std::int32_t id) const;
  // The server's name (none for a nameless server), "Error" for an unknown id.
  std::optional<std::string> GetServerNameByID(std::int32_t id) const;
  // The server's state as stored, or 0 for an unknown id.
  ServerState GetServerState(std::int32_t id) const;

  // The current list (null after Clear); for diagnostics and tests.
  const ServerList* CurrentList() const noexcept { return list_.get(); }

  // A fresh, empty instance (tests).
  static void ResetForTests();

 private:
  ServerListConfig();
  void ParseServerList(const std::optional<config::Value>& root);

  std::shared_ptr<ServerList> list_;
};

}  // namespace launch
