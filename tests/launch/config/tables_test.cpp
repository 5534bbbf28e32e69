// The package and group tables on real files in a temporary folder: lookups
// by package identifier and version code, by client version and channel,
// and every way a downloaded file can be bad.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "launch/config/group_config.h"
#include "launch/config/launch_paths.h"
#include "launch/config/package_config.h"
#include "support/temp_dir.h"

namespace {

using launch::GroupConfig;
using launch::PackageConfig;

// GoogleTest builds a new fixture for each test, so the folder and the captured log start fresh;
// the engine's state is global and is reset on both sides of a test.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    // 42 is the code that the "@42" entry of kPackages names, so a plain lookup of com.zq.game
    // gives group 3 unless a test sets another code.
    engine::Application::SetVersionCode(42);
  }
  void TearDown() override { engine::ResetWorld(); }

  // Returns the full path, so the call can stand directly inside Load(). The loops below write the
  // same name again for each row and rely on the new content replacing the old.
  std::string File(const std::string& name, const std::string& content) {
    dir_.Write(name, content);
    return dir_.str(name);
  }

  test_support::TempDir dir_;
  // Collects over the whole test, so a loop that counts errors per row has to clear it before the
  // load it judges.
  engine::LogCapture log_;
};

// ---- package table ------------------------------------------------------

constexpr const char* kPackages = R"([
  {"id": 1, "name": "plain", "packages": ["com.zq.game", "com.zq.other"]},
  {"id": 2, "name": "early plain", "packages": ["com.zq.game", "com.zq.game"]},
  {"id": 3, "packages": ["com.zq.game@42", "com.zq.beta@7"]},
  {"id": 4, "name": "beta", "packages": ["com.zq.beta"]}
])";

TEST_F(TablesTest, PackageLookupPrefersTheVersionSpecificEntryThenTheEarliestGroup) {
  PackageConfig table;
  ASSERT_TRUE(table.Load(File("package.json", kPackages)));
  ASSERT_TRUE(table.groups());
  EXPECT_EQ(table.groups()->size(), 4u);

  struct Case {
    const char* package;
    int versionCode;
    // 0 can stand for "none" because no group in kPackages has that id.
    int expectedId;  // 0: none
  };
  const Case cases[] = {
      {"com.zq.game", 42, 3},   // "@42" wins over the earlier plain entries
      {"com.zq.game", 41, 1},   // another version code: the first plain entry
      {"com.zq.beta", 7, 3},    // version-specific for another identifier
      {"com.zq.beta", 8, 4},    // the plain entry decides
      {"com.zq.other", 42, 1},
      {"COM.ZQ.GAME", 42, 0},   // no case folding
      {"com.zq.game ", 42, 0},  // no trimming
      {"com.zq", 42, 0},
  };
  for (const Case& c : cases) {
    // The table was loaded once, under code 42, yet must answer for 41, 7 and 8 as well: the code
    // is taken into account at each lookup, not fixed at load.
    engine::Application::SetVersionCode(c.versionCode);
    auto group = table.FindPackage(c.package);
    EXPECT_EQ(group ? group->id : 0, c.expectedId) << c.package << " @" << c.versionCode;
  }
  auto group = table.FindPackage("com.zq.other");
  ASSERT_TRUE(group);
  // Both sides are pointers, so this compares identity; an equal record at another address would
  // fail.
  EXPECT_EQ(group, table.groups()->front()) << "the table's own record, not a copy";
  EXPECT_EQ(group->name, "plain");
  EXPECT_FALSE(table.groups()->at(2)->name) << "a group without a name";
  // Group 2 lists com.zq.game twice, and the second mention adds nothing.
  EXPECT_EQ(table.groups()->at(1)->packages.size(), 1u) << "an entry listed twice is held once";
}

TEST_F(TablesTest, PackageGroupOutlivesItsTable) {
  // Declared outside the block so that the table is destroyed first. The shared pointer alone must
  // then keep the record alive for the checks that follow.
  std::shared_ptr<PackageConfig::Group> group;
  {
    PackageConfig table;
    ASSERT_TRUE(table.Load(File("package.json", kPackages)));
    // Under code 42 the entry "com.zq.beta@7" of group 3 does not match, so the plain entry of
    // group 4 is found.
    group = table.FindPackage("com.zq.beta");
  }
  ASSERT_TRUE(group);
  EXPECT_EQ(group->id, 4);
}

TEST_F(TablesTest, PackageEmptyArrayLoadsAndFindsNothing) {
  PackageConfig table;
  EXPECT_FALSE(table.FindPackage("com.zq.game")) << "never loaded";
  ASSERT_TRUE(table.Load(File("package.json", " [ ] ")));
  // A null list means nothing was loaded, while a loaded empty array gives a list of size zero.
  // Lookups find nothing in either state, so only groups() tells them apart.
  ASSERT_TRUE(table.groups());
  EXPECT_TRUE(table.groups()->empty());
  EXPECT_FALSE(table.FindPackage("com.zq.game"));
  // Clear drops the list itself rather than emptying it, which brings back the state before the
  // first load.
  table.Clear();
  EXPECT_FALSE(table.groups());
}

struct BadFile {
  const char* name;
  const char* content;  // nullptr: no file at all
  // Reading stops at the first bad element and keeps those before it. With five groups and the
  // third bad, 2 are kept, although the fourth and fifth are well formed.
  std::size_t groupsKept;
};

TEST_F(TablesTest, PackageBadFilesFailAndKeepTheGroupsBefore) {
  // A syntax error keeps nothing, even with a complete group in front of it, whereas a wrong
  // element in valid JSON keeps its predecessors. The last row's id is 2 to the power 32, which
  // would wrap to 0 in 32 bits; it has to be refused instead.
  const BadFile cases[] = {
      {"missing file", nullptr, 0},
      {"broken JSON", R"([{"id": 1, "packages": ["a"]},)", 0},
      {"JSON null", "null", 0},
      {"empty file", "", 0},
      {"object root", R"({"id": 1, "packages": ["a"]})", 0},
      {"third of five lacks packages",
       R"([{"id":1,"packages":["a"]},{"id":2,"packages":["b"]},{"id":3},{"id":4,"packages":[]},{"id":5,"packages":[]}])",
       2},
      {"null packages", R"([{"id":1,"packages":["a"]},{"id":2,"packages":null}])", 1},
      {"missing id", R"([{"packages":["a"]}])", 0},
      {"null id", R"([{"id":null,"packages":["a"]}])", 0},
      {"element not an object", R"([{"id":1,"packages":["a"]}, 7])", 1},
      {"packages not an array", R"([{"id":1,"packages":"a"}])", 0},
      {"package entry not a text", R"([{"id":1,"packages":["a", 5]}])", 0},
      {"name not a text", R"([{"id":1,"name":5,"packages":["a"]}])", 0},
      {"id beyond 32 bits", R"([{"id":4294967296,"packages":["a"]}])", 0},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    PackageConfig table;
    // A good load comes first so that the failing one has something to replace: finding "x"
    // afterwards would mean that stale groups stayed in use.
    ASSERT_TRUE(table.Load(File("previous.json", R"([{"id":9,"packages":["x"]}])")));
    log_.Clear();
    // The missing file has a name that no row writes, so the case does not depend on its place in
    // the list.
    const std::string path = c.content ? File("package.json", c.content) : dir_.str("absent.json");
    EXPECT_FALSE(table.Load(path));
    // Even with no group kept the list is there and empty, not null as in a table that was never
    // loaded.
    ASSERT_TRUE(table.groups()) << "a failed load leaves a list";
    EXPECT_EQ(table.groups()->size(), c.groupsKept);
    EXPECT_FALSE(table.FindPackage("x")) << "nothing of the previous file survives";
    EXPECT_GE(log_.Count(engine::LogType::Error), 1u);
  }
}

TEST_F(TablesTest, PackageIdAcceptsTheOrdinaryIntegerConversions) {
  PackageConfig table;
  // A number given as text and a fraction are converted, while the null or missing id of the test
  // above fails the load.
  ASSERT_TRUE(table.Load(File("package.json", R"([{"id":"7","packages":["a"]},{"id":2.5,"packages":["b"]}])")));
  EXPECT_EQ(table.FindPackage("a")->id, 7);
  EXPECT_EQ(table.FindPackage("b")->id, 2) << "halves round to even";
}

// ---- group table ----------------------------------------------------------

TEST_F(TablesTest, GroupLookupComparesTwoVersionPartsAndTakesTheFirstAcceptingGroup) {
  // A group's version is the highest client version it takes. Groups are tried in file order, and
  // one must both take the version and carry the channel; otherwise the search moves on.
  GroupConfig table;
  ASSERT_TRUE(table.Load(File("group.json", R"([
    {"id": 1, "name": "g12", "version": "1.2", "group": "cn12", "channels": [
      {"id": 100, "urls": ["https://store/a", "https://store/b"]}, {"id": 101, "urls": []}]},
    {"id": 2, "name": "g19", "version": "1.9", "group": "cn19", "channels": [{"id": 100, "urls": []}]},
    {"id": 3, "name": "g10", "version": "10", "group": "ten", "channels": [{"id": 100, "urls": []}]},
    {"id": 4, "name": "g100", "version": "10.0", "group": "tenzero", "channels": [{"id": 100, "urls": []}]},
    {"id": 5, "name": "empty", "version": "99.0", "group": "none", "channels": []},
    {"id": 6, "name": "far", "version": "50.0", "group": "far", "channels": [{"id": 200, "urls": []}]}
  ])")));
  struct Case {
    const char* version;
    int channel;
    const char* expected;  // group folder, nullptr for none
  };
  // Parts compare as numbers: for 1.10 the second part 10 exceeds the 9 of 1.9, so cn19 is passed
  // over, and then 1 is below 10, so "ten" takes it. Only 1.2 counts of 1.2.7, which equals the
  // limit of cn12. Client 60.0 on channel 200 gets nothing, because "far" ends at 50.0 and the
  // 99.0 group has no channels.
  const Case cases[] = {
      {"1.2.7", 100, "cn12"},  {"1.2", 100, "cn12"},    {"1.1.9", 100, "cn12"},
      {"1.3.0", 100, "cn19"},  // higher than 1.2: the next group
      {"1.10", 100, "ten"},    // 1.10 is higher than 1.9
      {"10", 100, "ten"},      // equal first part, fewer parts: lower than or equal to 10
      {"10.1", 100, nullptr},  // higher than 10 (more parts) and 10.0; 99.0 has no channels
      {"10.1", 200, "far"},    {"60.0", 200, nullptr},
      {"1.2", 101, "cn12"},    {"1.3", 101, nullptr},  // accepting groups lack the channel
  };
  for (const Case& c : cases) {
    auto group = table.FindGroup(c.version, c.channel);
    if (!c.expected) {
      EXPECT_FALSE(group) << c.version << " / " << c.channel;
    } else {
      // The assertion ends the test on a null group, before the next line would dereference it.
      ASSERT_TRUE(group) << c.version << " / " << c.channel;
      EXPECT_EQ(group->group, c.expected) << c.version << " / " << c.channel;
    }
  }
  auto group = table.FindGroup("1.0", 100);
  ASSERT_TRUE(group);
  EXPECT_TRUE(group->HasChannel(101));
  // Channels are keyed by their id, and the urls keep the order of the file.
  EXPECT_EQ(group->channels.at(100).urls, (std::vector<std::string>{"https://store/a", "https://store/b"}));
  EXPECT_EQ(group->channels.at(100).id, 100);
}

TEST_F(TablesTest, GroupVersionWithFewerPartsIsTheLowerOne) {
  GroupConfig table;
  ASSERT_TRUE(table.Load(File("group.json", R"([{"id":1,"version":"10.0","group":"tz","channels":[{"id":1,"urls":[]}]}])")));
  EXPECT_TRUE(table.FindGroup("10", 1)) << "10 is lower than 10.0";
  // 10.0.9 is cut to 10.0, which equals the group's version and is therefore still accepted.
  EXPECT_TRUE(table.FindGroup("10.0.9", 1)) << "only two parts count";
  EXPECT_FALSE(table.FindGroup("10.1", 1));
}

TEST_F(TablesTest, GroupLaterChannelOfTheSameIdReplacesTheEarlier) {
  GroupConfig table;
  ASSERT_TRUE(table.Load(File("group.json", R"([{"id":1,"version":"1.0","group":"g","channels":[
      {"id":5,"urls":["old"]},{"id":5,"urls":["new1","new2"]}]}])")));
  auto group = table.FindGroup("1.0", 5);
  ASSERT_TRUE(group);
  // Two entries with id 5 leave one channel, whose urls are the later list as a whole, not both
  // lists joined.
  ASSERT_EQ(group->channels.size(), 1u);
  EXPECT_EQ(group->channels.at(5).urls, (std::vector<std::string>{"new1", "new2"}));
}

TEST_F(TablesTest, GroupWithoutVersionFailsTheLookupOnlyWhenReached) {
  GroupConfig table;
  // Loading accepts a missing version and the text "1.x", since versions are only parsed by a
  // lookup. A version that is not a text, such as the number 1.2, already fails the load.
  ASSERT_TRUE(table.Load(File("group.json", R"([
    {"id":1,"version":"1.0","group":"a","channels":[{"id":1,"urls":[]}]},
    {"id":2,"group":"b","channels":[{"id":2,"urls":[]}]},
    {"id":3,"version":"1.x","group":"c","channels":[{"id":3,"urls":[]}]}])")));
  ASSERT_TRUE(table.FindGroup("1.0", 1)) << "found before the group without a version";
  // Group 1 takes version 1.0 but has no channel 2, so the search reaches group 2 and throws
  // instead of skipping it. Callers have to expect the exception as well as a null result.
  EXPECT_THROW(table.FindGroup("1.0", 2), std::invalid_argument);
  EXPECT_THROW(table.FindGroup("1.0", 3), std::invalid_argument);
  EXPECT_THROW(table.FindGroup("1.y", 1), std::invalid_argument) << "a client part that is no number";

  GroupConfig empty;
  EXPECT_FALSE(empty.FindGroup("1.0", 1)) << "never loaded";
  ASSERT_TRUE(empty.Load(File("empty.json", "[]")));
  EXPECT_FALSE(empty.FindGroup("1.0", 1));
}

TEST_F(TablesTest, GroupBadFilesFailAndKeepTheGroupsBefore) {
  // One bad url or channel costs its whole group, not just that entry: the number among the urls
  // of group 2 leaves only group 1. An empty channels array is valid, a missing one is not.
  const BadFile cases[] = {
      {"missing file", nullptr, 0},
      {"broken JSON", R"([{"id":1,)", 0},
      {"object root", R"({"id":1,"channels":[]})", 0},
      {"JSON null", "null", 0},
      {"url that is a number", R"([{"id":1,"channels":[]},{"id":2,"channels":[{"id":1,"urls":["a",3]}]}])", 1},
      {"channel not an object", R"([{"id":1,"channels":[7]}])", 0},
      {"channel without id", R"([{"id":1,"channels":[{"urls":[]}]}])", 0},
      {"channel without urls", R"([{"id":1,"channels":[{"id":1}]}])", 0},
      {"group without channels", R"([{"id":1,"channels":[]},{"id":2}])", 1},
      {"channels not an array", R"([{"id":1,"channels":{}}])", 0},
      {"group without id", R"([{"channels":[]}])", 0},
      {"version not a text", R"([{"id":1,"version":1.2,"channels":[]}])", 0},
      {"group element not an object", R"([{"id":1,"channels":[]},"g"])", 1},
      // The launcher keeps the group's files below the data folder under its name.
      {"folder leading up", R"([{"id":1,"group":"ok","channels":[]},{"id":2,"group":"../../etc","channels":[]}])", 1},
      {"absolute folder", R"([{"id":1,"group":"/tmp/x","channels":[]}])", 0},
      {"backslash folder", R"([{"id":1,"group":"..\\x","channels":[]}])", 0},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    GroupConfig table;
    // Without this, an error logged by an earlier row would satisfy the count below.
    log_.Clear();
    const std::string path = c.content ? File("group.json", c.content) : dir_.str("absent.json");
    EXPECT_FALSE(table.Load(path));
    ASSERT_TRUE(table.groups());
    EXPECT_EQ(table.groups()->size(), c.groupsKept);
    EXPECT_GE(log_.Count(engine::LogType::Error), 1u);
  }
}

// An empty folder name is the data folder itself: the launcher then asks for
// "/server_list.json" and the others as they are and stores them at the top.
TEST_F(TablesTest, GroupWithAnEmptyFolderNameLoadsAndIsFound) {
  GroupConfig table;
  ASSERT_TRUE(table.Load(File("group.json", R"([{"id":1,"version":"1.0","group":"","channels":[{"id":1,"urls":[]}]}])")));
  auto group = table.FindGroup("1.0", 1);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->group, "");
}

TEST(LaunchPaths, OnlyPlainRelativePartsStayInTheDataFolder) {
  // Dots within a name and characters beyond ASCII are allowed; it is a part consisting only of
  // dots that is refused.
  for (const char* ok : {"cn", "cn_test", "cn/test", "group.1", "中文"}) EXPECT_TRUE(launch::IsSafeRelativePath(ok)) << ok;
  // The path is judged by its parts, not by where it would lead: "cn/../x" would end up inside the
  // folder and is refused all the same. A doubled or trailing slash leaves an empty part, and a
  // colon, backslash or line break is refused anywhere in these names.
  for (const char* bad : {"", "/", "/cn", "..", "../cn", "cn/..", "cn/../x", "./cn", "cn//x", "cn/", "c:cn",
                          "cn\\x", "cn\nx"})
    EXPECT_FALSE(launch::IsSafeRelativePath(bad)) << bad;
}

}  // namespace
