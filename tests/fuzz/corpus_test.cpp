// Every fuzz target over its seed corpus (and any crash found since, kept as
// a fixture): the same entry functions as the libFuzzer build, run once per
// file, with no fuzzing time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

// The path is built on the first call and shared by the parameterised test and the layout test
// below.
const fs::path& CorpusRoot() {
  static const fs::path root = fs::path(ZQ_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  return root;
}

// Names come out sorted and unique, being map keys. gtest evaluates the generator below when it is
// initialised, after static initialisation, so targets registered from other linked files are
// already in the map.
std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : zq_fuzz::Targets()) names.push_back(name);
  return names;
}

class FuzzCorpus : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { zq_fuzz::QuietLog(); }
};

// A failed Expect inside an entry aborts the whole process, so later inputs and tests do not run.
TEST_P(FuzzCorpus, EveryInputRunsClean) {
  const zq_fuzz::Entry entry = zq_fuzz::Targets().at(GetParam());
  const fs::path dir = CorpusRoot() / GetParam();
  ASSERT_TRUE(fs::is_directory(dir)) << "no corpus for " << GetParam();
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory iteration has no specified order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "empty corpus for " << GetParam();
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    // An empty seed file arrives here as a non-null pointer with size 0, unlike the null pointer
    // passed after the loop.
    EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  // The empty input too.
  EXPECT_EQ(entry(nullptr, 0), 0);
}

// The target name serves as the test's suffix, as in EveryInputRunsClean/png.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FuzzCorpusLayout, EveryCorpusFolderHasItsTargetAndEveryParserItsFolder) {
  std::set<std::string> folders;
  for (const auto& e : fs::directory_iterator(CorpusRoot()))
    if (e.is_directory()) folders.insert(e.path().filename().string());
  std::set<std::string> targets;
  for (const auto& n : TargetNames()) targets.insert(n);
  // Equality fails both for a folder without a target and for a target without a folder.
  EXPECT_EQ(folders, targets);
  // If png lost both its folder and its target, the sets would still match; this list catches
  // that.
  for (const char* parser : {"frame", "bundle", "zip", "prefs", "data_table", "file_list", "manifest",
                             "launch_tables", "command_line", "png", "audio_clip", "emoji_text", "expression",
                             "word_filter", "sdk_messages"})
    EXPECT_TRUE(targets.count(parser)) << parser;
}

}  // namespace
