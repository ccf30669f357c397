// The scenario server's own behaviour beyond plain answers: held requests, the gate, going away
// with requests held, and the responses it refuses to send.
#include <gtest/gtest.h>

#include "sim/download_server/scenario_server.h"
#include "tests/net/fetch.h"

namespace pushwren::testing {
namespace {

using sim::ScenarioServer;
using sim::ServedResponse;

// Builds a response that differs from a default ServedResponse only in its body, so each test
// changes just the fields it checks.
ServedResponse body(std::string text) {
  ServedResponse response;
  response.body = std::move(text);
  return response;
}

// Polls, with a bound, for something the server does on its own thread.
template <class Condition>
bool eventually(Condition condition) {
  // Polls every millisecond for at most thirty seconds and returns false on timeout, so a caller's
  // ASSERT reports a stuck server instead of hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ScenarioServerTest : public ::testing::Test {
 protected:
  // Checks after each test that no download is still counted as outside work, so a transfer left
  // running cannot spill into the next test.
  void TearDown() override { EXPECT_TRUE(waitForNoOutsideWork()); }

  std::string url(const std::string& path) const { return "http://" + server_->address() + path; }

  std::promise<void> firstHold_;
  std::atomic<bool> held_{false};
  // The tests take this callback as the server's signal that it has held a request; exchange lets
  // only the first call set the promise, since setting a std::promise twice throws
  // std::future_error.
  std::unique_ptr<ScenarioServer> server_ = std::make_unique<ScenarioServer>([this] {
    if (!held_.exchange(true)) firstHold_.set_value();
  });
};

TEST_F(ScenarioServerTest, AHeldRequestIsAnsweredOnRelease_AsServedWhenItArrived) {
  auto held = body("first");
  held.hold = true;
  server_->serve("/held", held);
  auto fetched = startFetch(url("/held"));
  // Waits until the request is really held before changing what /held serves, so the change below
  // cannot reach the held request.
  ASSERT_EQ(firstHold_.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(server_->heldRequests(), 1);

  // Replacing the response after the request is held: the held request still gets "first", and
  // only the fresh fetch afterwards gets "second".
  server_->serve("/held", body("second"));
  server_->release("/held");
  EXPECT_EQ(server_->heldRequests(), 0);
  const auto got = await(std::move(fetched));
  ASSERT_FALSE(got.error) << got.error->description;
  EXPECT_EQ(got.body, "first");
  EXPECT_EQ(fetch(url("/held")).body, "second");
}

TEST_F(ScenarioServerTest, AnswersWaitWhileTheGateIsClosed) {
  auto delayed = body("late");
  delayed.delay = std::chrono::milliseconds(20);
  server_->serve("/gated", delayed);
  server_->setGateOpen(false);
  auto fetched = startFetch(url("/gated"));
  // Waiting for the server to count the request means the 100 ms check below measures the closed
  // gate, not a connection still being set up.
  ASSERT_TRUE(eventually([&] { return server_->requests("/gated") == 1; }));
  // 100 ms is five times the 20 ms delay, so a fetch that is still unfinished shows that the gate,
  // not the delay, is holding the answer.
  EXPECT_NE(fetched.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);

  server_->setGateOpen(true);
  const auto got = await(std::move(fetched));
  ASSERT_FALSE(got.error) << got.error->description;
  EXPECT_EQ(got.body, "late");
}

TEST_F(ScenarioServerTest, GoingAwayEndsHeldRequestsInAnError) {
  ServedResponse held;
  held.hold = true;
  server_->serve("/held", held);
  auto fetched = startFetch(url("/held"));
  ASSERT_EQ(firstHold_.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Destroying the server while it holds a request must make the fetch end in an error instead of
  // leaving it waiting.
  server_.reset();
  EXPECT_TRUE(await(std::move(fetched)).error);
}

TEST(ServedResponseTest, RefusesWhatCannotBeSent) {
  struct Case {
    const char* name;
    ServedResponse response;
    bool servable;
  };
  const auto with = [](auto change) {
    ServedResponse response;
    change(response);
    return response;
  };
  // A three-digit status such as 418 is accepted, but 100 and 1000 are refused; a header name with
  // a blank or no characters is refused, as is a value with CR LF, which would start a new header
  // line; delays below zero or above an hour are refused.
  const Case cases[] = {
      {"default", {}, true},
      {"teapot", with([](auto& r) { r.status = 418; }), true},
      {"informational", with([](auto& r) { r.status = 100; }), false},
      {"four digits", with([](auto& r) { r.status = 1000; }), false},
      {"header", with([](auto& r) {
         r.headers = {{"X-Topic", "news"}};
       }),
       true},
      {"blank in name", with([](auto& r) {
         r.headers = {{"X Topic", "news"}};
       }),
       false},
      {"empty name", with([](auto& r) {
         r.headers = {{"", "news"}};
       }),
       false},
      {"line break in value", with([](auto& r) {
         r.headers = {{"X-Topic", "a\r\nSet-Cookie: b"}};
       }),
       false},
      {"negative delay", with([](auto& r) { r.delay = std::chrono::milliseconds(-1); }), false},
      {"delay over an hour", with([](auto& r) { r.delay = std::chrono::hours(2); }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // unservable gives an empty optional for a response that can be sent, so negating has_value
    // yields the expected servable flag.
    EXPECT_EQ(!sim::unservable(c.response).has_value(), c.servable);
  }
}

}  // namespace
}  // namespace pushwren::testing
