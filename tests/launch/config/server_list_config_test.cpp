// The server list on real files: the version window on three parts, the
// patch server, the server lookups, and what a failed load keeps.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "launch/config/server_list_config.h"
#include "support/temp_dir.h"

namespace {

using launch::ServerListConfig;
using State = ServerListConfig::ServerState;

constexpr const char* kList = R"({
  "id": 7, "name": "cn", "version_min": "1.2.0", "version_max": "1.4.2",
  "patch_url": "http://patch.local/cn/",
  "servers": [
    {"id": 1, "name": "Alpha", "state": 1, "urls_login": ["10.0.0.1:7000"], "urls_game": ["10.0.0.1:7100", "h:1"]},
    {"id": 2, "name": "Burst", "state": 2, "urls_login": [], "urls_game": []},
    {"id": 2, "name": "Second of id 2", "state": 4, "urls_login": [], "urls_game": []},
    {"id": 3, "state": 9, "urls_login": [], "urls_game": []},
    {"id": 4, "name": null, "state": 5, "urls_login": [], "urls_game": []}
  ]
})";

class ServerListTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  std::string File(const std::string& content, const std::string& name = "server_list.json") {
    dir_.Write(name, content);
    return dir_.str(name);
  }
  static ServerListConfig& C() { return ServerListConfig::Instance(); }

  test_support::TempDir dir_;
  engine::LogCapture log_;
};

TEST_F(ServerListTest, VersionWindowOnThreeParts) {
  ASSERT_TRUE(C().Load(File(kList)));
  struct Case {
    const char* version;
    bool in, latest, newer;
  };
  const Case cases[] = {
      {"1.1.9", false, false, false},  {"1.2.0", true, false, false},  {"1.3.7", true, false, false},
      {"1.4.2", true, true, false},    {"1.4.2.9", true, true, false},  // a fourth part does not count
      {"1.4.3", false, true, true},    {"2", false, true, true},
      {"1.2", false, false, false},  // fewer parts than 1.2.0: older
  };
  for (const Case& c : cases) {
    EXPECT_EQ(C().InVersion(c.version), c.in) << c.version;
    EXPECT_EQ(C().IsLatestVersion(c.version), c.latest) << c.version;
    EXPECT_EQ(C().ClientVersionNewThenServer(c.version), c.newer) << c.version;
  }
  EXPECT_EQ(C().GetServerMinVersoin(), "1.2.0");
  EXPECT_EQ(C().GetServerMaxVersoin(), "1.4.2");
  EXPECT_EQ(C().GetPatchServerUrl(), "http://patch.local/cn/");
  EXPECT_THROW(C().InVersion("1.x.0"), std::invalid_argument);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(ServerListTest, WindowEdgeCases) {
  // The maximum is never compared for a version older than the minimum.
  ASSERT_TRUE(C().Load(File(R"({"id":1,"name":"a","version_min":"2.0.0","version_max":"bad","servers":[]})")));
  EXPECT_FALSE(C().InVersion("1.0.0"));
  EXPECT_THROW(C().InVersion("2.0.0"), std::invalid_argument);
  EXPECT_THROW(C().IsLatestVersion("2.0.0"), std::invalid_argument);

  // A window whose minimum is newer than its maximum admits nothing.
  ASSERT_TRUE(C().Load(File(R"({"id":1,"name":"a","version_min":"3.0.0","version_max":"2.0.0","servers":[]})")));
  for (const char* v : {"1.0.0", "2.0.0", "2.5.0", "3.0.0", "4.0.0"}) EXPECT_FALSE(C().InVersion(v)) << v;

  // Null window ends are stored as none; a test against them fails clearly.
  ASSERT_TRUE(C().Load(File(R"({"id":null,"name":null,"version_min":null,"version_max":null,"servers":[]})")));
  EXPECT_EQ(C().CurrentList()->id, 0);
  EXPECT_FALSE(C().GetServerMinVersoin());
  EXPECT_THROW(C().InVersion("1.0.0"), std::invalid_argument);
  EXPECT_THROW(C().ClientVersionNewThenServer("1.0.0"), std::invalid_argument);
}

TEST_F(ServerListTest, PatchUrlIsEmptyWhenAbsentNullOrEmpty) {
  for (const char* patch : {"", R"("patch_url": null,)", R"("patch_url": "",)"}) {
    ASSERT_TRUE(C().Load(File(std::string(R"({"id":1,"name":"a",)") + patch +
                              R"("version_min":"1.0.0","version_max":"1.0.0","servers":[]})")))
        << patch;
    EXPECT_EQ(C().GetPatchServerUrl(), "") << patch;
  }
}

TEST_F(ServerListTest, LookupsTakeTheFirstServerOfAnId) {
  ASSERT_TRUE(C().Load(File(kList)));
  auto servers = C().GetServerList();
  ASSERT_TRUE(servers);
  ASSERT_EQ(servers->size(), 5u);
  EXPECT_EQ(servers->at(0).urls_game, (std::vector<std::string>{"10.0.0.1:7100", "h:1"}));

  EXPECT_EQ(C().GetServerNameByID(2), "Burst");
  EXPECT_EQ(C().GetServerState(2), State::BURST);
  EXPECT_EQ(C().GetServerConfig(2), &servers->at(1));
  EXPECT_EQ(static_cast<int>(C().GetServerState(3)), 9) << "stored as read";
  EXPECT_FALSE(C().GetServerNameByID(3)) << "a server without a name has none, not Error";
  EXPECT_FALSE(C().GetServerNameByID(4));
  EXPECT_EQ(C().GetServerState(4), State::HIDE);
  EXPECT_EQ(C().GetServerNameByID(99), "Error");
  EXPECT_EQ(static_cast<int>(C().GetServerState(99)), 0);
  EXPECT_EQ(C().GetServerConfig(99), nullptr);
}

TEST_F(ServerListTest, ASecondLoadReplacesTheFirst) {
  ASSERT_TRUE(C().Load(File(kList)));
  auto first = C().GetServerList();
  ASSERT_TRUE(C().Load(File(R"({"id":2,"name":"b","version_min":"1.0.0","version_max":"1.0.0","servers":[]})", "b.json")));
  EXPECT_TRUE(C().GetServerList()->empty());
  EXPECT_EQ(C().GetServerNameByID(1), "Error");
  EXPECT_EQ(C().GetPatchServerUrl(), "");
  EXPECT_EQ(first->size(), 5u) << "a list handed out earlier stays whole";
}

TEST_F(ServerListTest, BeforeAnyLoadAndAfterClearQueriesReadEmpty) {
  EXPECT_FALSE(C().GetServerList());
  EXPECT_EQ(C().GetServerNameByID(1), "Error");
  EXPECT_EQ(C().GetPatchServerUrl(), "");
  C().Clear();
  EXPECT_EQ(C().CurrentList(), nullptr);
  EXPECT_FALSE(C().GetServerList());
  EXPECT_FALSE(C().GetServerMaxVersoin());
  EXPECT_EQ(static_cast<int>(C().GetServerState(1)), 0);
  EXPECT_THROW(C().IsLatestVersion("1.0.0"), std::invalid_argument);
}

TEST_F(ServerListTest, BadFilesFailAndKeepWhatWasReadBefore) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool hasServers;      // the parse got as far as the servers list
    std::size_t serversKept;
    const char* versionMax;  // nullptr: none read
  };
  const Case cases[] = {
      {"missing file", nullptr, false, 0, nullptr},
      {"broken JSON", R"({"id": 1,)", false, 0, nullptr},
      {"array root", "[]", false, 0, nullptr},
      {"JSON null", "null", false, 0, nullptr},
      {"no servers", R"({"id":1,"name":"a","version_min":"1","version_max":"2"})", true, 0, "2"},
      {"servers null", R"({"id":1,"name":"a","version_min":"1","version_max":"2","servers":null})", true, 0, "2"},
      {"no version_max", R"({"id":1,"name":"a","version_min":"1","servers":[]})", false, 0, nullptr},
      {"version as number", R"({"id":1,"name":"a","version_min":1.0,"version_max":"2","servers":[]})", false, 0,
       nullptr},
      {"patch_url as number", R"({"id":1,"name":"a","version_min":"1","version_max":"2","patch_url":5,"servers":[]})",
       false, 0, "2"},
      {"server lacks urls_game",
       R"({"id":1,"name":"a","version_min":"1","version_max":"2","servers":[
          {"id":1,"state":1,"urls_login":[],"urls_game":[]},{"id":2,"state":1,"urls_login":[]}]})",
       true, 1, "2"},
      {"server state null",
       R"({"id":1,"name":"a","version_min":"1","version_max":"2","servers":[{"id":1,"state":null,"urls_login":[],"urls_game":[]}]})",
       true, 0, "2"},
      {"server id not numeric",
       R"({"id":1,"name":"a","version_min":"1","version_max":"2","servers":[{"id":"x","state":1,"urls_login":[],"urls_game":[]}]})",
       true, 0, "2"},
      {"server not an object", R"({"id":1,"name":"a","version_min":"1","version_max":"2","servers":[3]})", true, 0,
       "2"},
      {"url not a text",
       R"({"id":1,"name":"a","version_min":"1","version_max":"2","servers":[{"id":1,"state":1,"urls_login":[1],"urls_game":[]}]})",
       true, 0, "2"},
      {"id beyond 32 bits", R"({"id":2147483648,"name":"a","version_min":"1","version_max":"2","servers":[]})", false,
       0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(C().Load(File(kList, "good.json")));
    log_.Clear();
    EXPECT_FALSE(C().Load(c.content ? File(c.content) : dir_.str("absent.json")));
    EXPECT_GE(log_.Count(engine::LogType::Error), 1u);
    const auto* list = C().CurrentList();
    ASSERT_NE(list, nullptr) << "the list the parse started stays";
    EXPECT_EQ(static_cast<bool>(list->servers), c.hasServers);
    if (list->servers) {
      EXPECT_EQ(list->servers->size(), c.serversKept);
    }
    EXPECT_EQ(list->version_max, c.versionMax ? std::optional<std::string>(c.versionMax) : std::nullopt);
    EXPECT_EQ(C().GetServerNameByID(1), c.serversKept ? std::optional<std::string>() : std::optional<std::string>("Error"))
        << "nothing of the good file survives";
  }
}

}  // namespace
