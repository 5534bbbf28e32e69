// The publisher SDK's page requests against the development publisher
// server over HTTPS: the transfer runs on its own, with no frame or poll to
// advance it, and its reply is taken by a poll that does not wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "sdk/publisher/page_request.h"
#include "support/publisher_world.h"

namespace {

using test_support::PublisherWorld;

bool Arrived(devtools::PublisherServer& server, const std::string& path) {
  const std::vector<std::string> lines = server.RequestLines();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(path) != std::string::npos; });
}

// The request reaches the server and is answered while nobody steps a frame
// or polls (a transfer stepped by the frames went nowhere until they came);
// then a poll takes the reply. The real-time bounds only keep a broken
// transfer from hanging the test.
TEST(PageRequest, TheTransferRunsWithoutFramesAndAPollTakesItsReply) {
  PublisherWorld w;
  w.server().SetAnswer("/user/isRatingReview", 200, "<Rating Due=\"1\"/>", 1);
  auto request = sdk::PageRequest::Start(w.server().BaseUrl() + "/user/isRatingReview?probe=1");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Arrived(w.server(), "/user/isRatingReview?probe=1") && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(Arrived(w.server(), "/user/isRatingReview?probe=1")) << "the request never left without polls";
  EXPECT_FALSE(request->done());
  while (!request->Poll() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->reply().ok) << request->reply().error;
  EXPECT_EQ(request->reply().status, 200);
  EXPECT_EQ(request->reply().body, "<Rating Due=\"1\"/>");
}

// A request given up before its reply (a routine stopped, a screen closed)
// ends its transfer, even against a server that holds it.
TEST(PageRequest, ARequestGivenUpEndsItsTransfer) {
  PublisherWorld w;
  w.server().SetRule("/user/isRatingReview", devtools::Misbehaviour::Stall, 1);
  auto request = sdk::PageRequest::Start(w.server().BaseUrl() + "/user/isRatingReview");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Arrived(w.server(), "/user/isRatingReview") && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(request->Poll());
  request.reset();  // joins its thread: the transfer is aborted, not waited for
  w.server().ReleaseStalls();
}

}  // namespace
