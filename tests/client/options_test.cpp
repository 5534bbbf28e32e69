/*
 * Hands argument lists straight to the command-line parser and checks what comes back, with no
 * client booted. A result carries either the parsed options or a message saying why they were
 * refused, so the accepting tests assert the options before reading through them.
 */
#include <gtest/gtest.h>

#include "client/options.h"

namespace {

using client::ParseOptions;

TEST(ClientOptions, Defaults) {
  auto r = ParseOptions({});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->data_dir, "data");
  EXPECT_EQ(r.options->frames, -1);
  // An explicit --dt 0 is refused further down, so 0.0 here stands for the option left out.
  EXPECT_EQ(r.options->dt, 0.0);
}

TEST(ClientOptions, ParsesEveryOptionInBothForms) {
  // The bare -- ends the client's own options: it is dropped, and what follows is kept word for
  // word in passthrough.
  auto r = ParseOptions({"--data", "d", "--persistent=p", "--frames", "120", "--dt=0.016666668",
                         "--screen", "2400x1080", "--", "-CustomArgs:a=b"});
  ASSERT_TRUE(r.options) << r.message;
  EXPECT_EQ(r.options->data_dir, "d");
  EXPECT_EQ(r.options->persistent_dir, "p");
  EXPECT_EQ(r.options->frames, 120);
  // The tolerance holds dt to double precision: passed through a float, the value would be off by
  // about 5e-10 and fail.
  EXPECT_NEAR(r.options->dt, 0.016666668, 1e-12);
  EXPECT_EQ(r.options->screen_width, 2400);
  EXPECT_EQ(r.options->screen_height, 1080);
  ASSERT_EQ(r.options->passthrough.size(), 1u);
  EXPECT_EQ(r.options->passthrough[0], "-CustomArgs:a=b");
  EXPECT_FALSE(r.options->offline);
  EXPECT_FALSE(r.options->exit_at_login);
  EXPECT_FALSE(r.options->play);
  EXPECT_EQ(r.options->captures_dir, "");
}

TEST(ClientOptions, ParsesTheLaunchOptions) {
  auto r = ParseOptions(
      {"--bundles", "b", "--file-server=http://127.0.0.1:1/", "--offline", "--exit-at-login", "--accept-patch",
       "--play", "--lua=probe.lua", "--captures", "out/captures"});
  ASSERT_TRUE(r.options) << r.message;
  EXPECT_EQ(r.options->lua_probe, "probe.lua");
  EXPECT_EQ(r.options->captures_dir, "out/captures");
  EXPECT_EQ(r.options->bundle_dir, "b");
  EXPECT_EQ(r.options->file_server, "http://127.0.0.1:1/");
  EXPECT_TRUE(r.options->offline);
  EXPECT_TRUE(r.options->exit_at_login);
  EXPECT_TRUE(r.options->accept_patch);
  EXPECT_TRUE(r.options->play);
}

TEST(ClientOptions, RejectsBadInputWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    // Text the message must hold. It also tells near cases apart: --lua has no value at all, while
    // --lua= has an empty one and gets its own wording.
    const char* needle;
  } cases[] = {
      {{"--frames"}, "needs a value"},
      {{"--frames", "abc"}, "--frames"},
      {{"--frames", "-3"}, "--frames"},
      {{"--dt", "0"}, "--dt"},
      {{"--dt", "nan"}, "--dt"},
      {{"--screen", "800"}, "--screen"},
      {{"--screen", "0x600"}, "--screen"},
      {{"--data", ""}, "--data"},
      {{"--bogus"}, "unknown option"},
      {{"--bundles", ""}, "--bundles"},
      {{"--file-server"}, "needs a value"},
      {{"--exit-at-login=yes"}, "takes no value"},
      {{"--play=1"}, "takes no value"},
      {{"--lua"}, "needs a value"},
      {{"--lua="}, "--lua needs a script file"},
      {{"--captures"}, "needs a value"},
      {{"--captures="}, "--captures needs a folder"},
  };
  for (const auto& c : cases) {
    auto r = ParseOptions(c.args);
    // The first argument labels the failure, so a case needs at least one.
    EXPECT_FALSE(r.options) << c.args[0];
    EXPECT_NE(r.message.find(c.needle), std::string::npos) << r.message;
  }
}

}  // namespace
