/*
 * Checks how the argument marked -CustomArgs: is split into names and values, and how one name is
 * looked up with a default. CommandLineReader holds the arguments between calls, so each test sets
 * its own and the fixture clears them afterwards.
 */
#include "config/command_line_reader.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"

namespace config {
namespace {

using engine::LogCapture;
using engine::LogType;
using Map = std::map<std::string, std::string>;

class CommandLine : public ::testing::Test {
 protected:
  void TearDown() override { CommandLineReader::SetCommandLineArgs({}); }
};

TEST_F(CommandLine, CustomArgumentCases) {
  // Pairs are parted at "+", and a part must split at "=" into exactly two, either of which may be
  // empty. So "a=b=c+d=4" loses a with one warning and keeps d, and a trailing "+" warns for its
  // empty part. A repeated name takes the last value. Two marked arguments count as an error, as
  // does none, and give an empty map.
  const struct {
    std::vector<std::string> args;
    Map expected;
    std::size_t warnings;
    std::size_t errors;
  } cases[] = {
      {{"client", "-fast", "\"-CustomArgs:server=dev+lang=en\""}, {{"server", "dev"}, {"lang", "en"}}, 0, 0},
      {{"\"\"\"-CustomArgs:a=\"1\"\"\"\""}, {{"a", "\"1"}}, 0, 0},
      {{"-CustomArgs:"}, {}, 1, 0},
      {{"-CustomArgs:a=1+b=2+"}, {{"a", "1"}, {"b", "2"}}, 1, 0},
      {{"-CustomArgs:a=b=c+d=4"}, {{"d", "4"}}, 1, 0},
      {{"-CustomArgs:noequals"}, {}, 1, 0},
      {{"x-CustomArgs:a=1"}, {{"xa", "1"}}, 0, 0},
      {{"-CustomArgs:Lang=a+lang=b"}, {{"Lang", "a"}, {"lang", "b"}}, 0, 0},
      {{"-CustomArgs:k=1+k=2"}, {{"k", "2"}}, 1, 0},
      {{"-CustomArgs:=+a="}, {{"", ""}, {"a", ""}}, 0, 0},
      {{"-CustomArgs:a=1", "-CustomArgs:b=2"}, {}, 0, 1},
      {{"client"}, {}, 0, 1},
      {{}, {}, 0, 1},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    CommandLineReader::SetCommandLineArgs(c.args);
    // Capturing starts after the arguments are set, so the counts cover the parsing alone.
    LogCapture log;
    EXPECT_EQ(CommandLineReader::GetCustomArguments(), c.expected);
    EXPECT_EQ(log.Count(LogType::Warning), c.warnings);
    EXPECT_EQ(log.Count(LogType::Error), c.errors);
  }
}

TEST_F(CommandLine, LookupWithDefault) {
  CommandLineReader::SetCommandLineArgs({"-fast", "\"-CustomArgs:server=dev+lang=en\""});
  EXPECT_EQ(CommandLineReader::GetCommandLine(), "-fast \"-CustomArgs:server=dev+lang=en\"");
  EXPECT_EQ(CommandLineReader::GetCustomArgument("lang", "zh"), "en");
  {
    LogCapture log;
    EXPECT_EQ(CommandLineReader::GetCustomArgument("zone", "1"), "1");
    EXPECT_TRUE(log.Contains(LogType::Warning,
                             "CommandLineReader - GetCustomArgument() - Can't retrieve any custom argument named [zone] in "
                             "the command line [-fast \"-CustomArgs:server=dev+lang=en\"], use defaultVal:[1]"));
  }
  // With no arguments the lookup still returns the default, but logs both the error and the
  // warning.
  CommandLineReader::SetCommandLineArgs({});
  LogCapture log;
  EXPECT_EQ(CommandLineReader::GetCommandLine(), "");
  EXPECT_EQ(CommandLineReader::GetCustomArgument("zone", "1"), "1");
  EXPECT_TRUE(log.Contains(LogType::Warning, "custom argument named [zone] , use defaultVal:[1]"));
  EXPECT_TRUE(log.Contains(LogType::Error, "Can't find any command line arguments!"));
}

}  // namespace
}  // namespace config
