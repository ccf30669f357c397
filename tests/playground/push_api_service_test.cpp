/*
 * Drives PushApi end to end over a DeviceFleet of real device processes. It calls the HTTP handler
 * directly and runs the io_context until each answer or awaited event arrives. RecordingTab stands
 * in for a browser tab and keeps every message the fleet sends it, so tests can check what a page
 * was told. The tests cover refused and empty sends, foreground delivery against waiting in a
 * device's list, taps counted as conversions, and tabs hearing of a request only once every
 * targeted device has answered. That last order is forced by stopping device processes with
 * SIGSTOP.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/push_api/push_api.h"
#include "tests/playground/run_io_until.h"
#include "tests/playground/temp_folder.h"

namespace pushwren::sim::playground {
namespace {

using namespace std::chrono_literals;
namespace http = boost::beast::http;

// Collects messages in arrival order; heard looks for a substring in any of them.
class RecordingTab final : public PageChannel {
 public:
  void send(std::string message) override { messages.push_back(std::move(message)); }
  bool heard(std::string_view text) const {
    for (const auto& message : messages) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> messages;
};

// The service over real `pushwren-sim device` processes.
class PushApiTest : public ::testing::Test {
 protected:
  // fleet is built from io and sessions.path, and api from fleet, so the members must stay
  // declared in the order sessions, io, fleet, api.
  PushApiTest()
      : fleet(io, {PUSHWREN_PLAYGROUND_WEB_DIR, std::nullopt, FolderSite{PUSHWREN_PLAYGROUND_WEB_DIR "/demo"}},
              {PUSHWREN_SIM_EXECUTABLE, {"--web", PUSHWREN_PLAYGROUND_WEB_DIR, "--playground", "9"}}, sessions.path),
        api(io, fleet, "playground-app") {}

  // Stops the device processes and runs io until the fleet reports none running, so no child
  // outlives the io_context.
  ~PushApiTest() override {
    fleet.stop();
    runUntil([&] { return !fleet.running(); });
  }

  // Gives up after 30 seconds and fails the test instead of hanging.
  void runUntil(const std::function<bool()>& done) { ASSERT_TRUE(runIoUntil(io, done, 30s)) << "gave up waiting"; }

  // handle answers through a callback, so io runs until it fires. If the wait gives up, status 0
  // and an empty body come back.
  PushApi::Answer call(http::verb method, std::string_view target, const std::string& body = "") {
    std::optional<PushApi::Answer> answer;
    api.handle(method, target, body, [&](PushApi::Answer a) { answer = std::move(a); });
    runUntil([&] { return answer.has_value(); });
    return answer.value_or(PushApi::Answer{0, ""});
  }
  // Parses the answer body as a JSON object; a body that is not an object throws.
  boost::json::object json(http::verb method, std::string_view target, const std::string& body = "") {
    const auto answer = call(method, target, body);
    return boost::json::parse(answer.body).as_object();
  }

  // Applies a step script to one device under the name "script" and requires a 200 answer.
  void steps(const std::string& device, const std::string& body) {
    std::optional<StepAnswer> answer;
    fleet.applySteps(device, body, "script", [&](StepAnswer a) { answer = std::move(a); });
    runUntil([&] { return answer.has_value(); });
    ASSERT_EQ(answer->status, 200u) << answer->body;
  }

  TempFolder sessions;
  boost::asio::io_context io;
  DeviceFleet fleet;
  PushApi api;
};

TEST_F(PushApiTest, WithNoDeviceASendReachesNobodyAndARefusedOneChangesNothing) {
  const auto sent = json(http::verb::post, "/api/v1/notifications",
                         R"({"app_id":"playground-app","included_segments":["All"],"contents":{"en":"Hi"}})");
  // With no device, the send still answers with an empty id and the provider's error text.
  EXPECT_EQ(sent, boost::json::parse(R"({"id":"","errors":["All included players are not subscribed"]})"));
  // A body with only app_id is refused.
  const auto refused = call(http::verb::post, "/notifications", R"({"app_id":"playground-app"})");
  EXPECT_EQ(refused.status, 400u);
  // A time no timer can wait for is refused, not scheduled.
  EXPECT_EQ(call(http::verb::post, "/notifications",
                 R"({"app_id":"playground-app","included_segments":["All"],"send_after":"9999-12-31T00:00:00Z"})")
                .status,
            400u);
  // The list for the app counts none of the three sends.
  EXPECT_EQ(json(http::verb::get, "/notifications?app_id=playground-app").at("total_count"), 0);
  // Listing for an app id other than the one PushApi was built with is refused.
  EXPECT_EQ(call(http::verb::get, "/notifications?app_id=other").status, 400u);
  // An unknown id gives 404, a known path with the wrong method gives 405, and an unknown path
  // gives 404.
  EXPECT_EQ(call(http::verb::get, "/notifications/nope?app_id=playground-app").status, 404u);
  EXPECT_EQ(call(http::verb::delete_, "/notifications").status, 405u);
  EXPECT_EQ(call(http::verb::get, "/players").status, 404u);
  // The panel lists both, the refused one with its reason.
  const auto panel = json(http::verb::get, "/requests");
  ASSERT_EQ(panel.at("requests").as_array().size(), 2u);
  EXPECT_EQ(panel.at("requests").as_array()[1].at("errors").as_array().size(), 1u);
}

TEST_F(PushApiTest, ReachesTheDeviceThatMatchesInTheForegroundOrInItsListAndCountsTheTap) {
  // The outer optional says whether startFirstDevice has answered; the inner one holds its failure
  // text, if any.
  std::optional<std::optional<std::string>> started;
  fleet.startFirstDevice([&](const std::optional<std::string>& failure) { started = failure; });
  runUntil([&] { return started.has_value(); });
  ASSERT_FALSE(*started) << **started;
  // Device 1 is shown in a tab; device 2's tab has gone.
  const auto tab = std::make_shared<RecordingTab>();
  // openTab returns the device the tab is given: the first tab gets device 1, the next device 2.
  ASSERT_EQ(fleet.openTab(tab, std::nullopt), "1");
  // Only device 1's page reports itself loaded; device 2's tab is closed right away.
  fleet.tabSaid("1", R"({"type":"loaded","url":"http://127.0.0.1/"})", [] {});
  const auto gone = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(gone, std::nullopt), "2");
  fleet.closeTab("2", gone.get());
  // Both devices get a granted permission, the external id alice and an opted-in subscription.
  // Device 1 then switches to bob, so alice is only on device 2.
  const auto subscribed = R"({"do":"sdk","set":{"permission":"granted","externalId":"alice",
                              "pushSubscription":{"id":"sub-1","optedIn":true}}})";
  steps("1", subscribed);
  steps("2", subscribed);
  steps("1", R"({"do":"sdk","set":{"externalId":"bob"}})");

  // Device 2 has no tab: its notification waits in its list.
  const auto toAlice = json(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "include_aliases":{"external_id":["alice"]},"target_channel":"push","headings":{"en":"For alice"}})");
  const auto aliceId = std::string(toAlice.at("id").as_string());
  // A non-empty id means the send reached at least one device.
  ASSERT_FALSE(aliceId.empty()) << boost::json::serialize(toAlice);
  // Asking with device=2 adds that device's waiting list to the panel.
  auto panel = json(http::verb::get, "/requests?device=2");
  EXPECT_EQ(panel.at("waiting").as_array().at(0).at("id"), boost::json::value(aliceId));
  const auto& request = panel.at("requests").as_array().at(0).as_object();
  EXPECT_EQ(request.at("recipients").as_array().at(0).at("how"), "waiting in the notification list (no tab shows the device)");
  EXPECT_EQ(request.at("notReached").as_array().at(0).at("why"), R"(no external id "alice": it has "bob")");

  // Device 1's tab shows the app: a notificationWillDisplay step from "api".
  const auto toBob = json(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "include_aliases":{"external_id":["bob"]},"target_channel":"push","headings":{"en":"For bob"},
      "data":{"story":7},"url":"https://example.com/news/7"})");
  const auto bobId = std::string(toBob.at("id").as_string());
  runUntil([&] { return tab->heard(R"("by":"api","step":{"do":"notificationWillDisplay","title":"For bob")"); });
  EXPECT_TRUE(tab->heard(R"({"type":"pushApi","event":"foreground")"));
  // successful turns 1 once device 1 has reported the notification delivered.
  runUntil([&] {
    return json(http::verb::get, "/notifications/" + bobId + "?app_id=playground-app").at("successful") == 1;
  });

  // Reports a tap on that notification from device 1's phone, which is what converted counts.
  EXPECT_EQ(call(http::verb::post, "/opened?device=1", R"({"id":")" + bobId + R"("})").status, 200u);
  // The tap came from the phone, not from the backend.
  runUntil([&] { return tab->heard(R"("by":"phone","step":{"do":"notificationClick")"); });
  // The launch URL is not the app's data: the tap's step carries none of it, and the tab is told
  // where the phone's browser would go.
  EXPECT_TRUE(tab->heard(R"("step":{"do":"notificationClick","title":"For bob","additionalData":{"story":7}})"));
  EXPECT_TRUE(tab->heard(
      R"({"type":"notice","text":"The notification's launch URL opens in the device's browser: https://example.com/news/7"})"));
  EXPECT_EQ(json(http::verb::get, "/notifications/" + bobId + "?app_id=playground-app").at("converted"), 1);
  // alice's notification was never tapped, so its converted stays 0.
  EXPECT_EQ(json(http::verb::get, "/notifications/" + aliceId + "?app_id=playground-app").at("converted"), 0);
  // A tap on an id the store does not hold gives 404.
  EXPECT_EQ(call(http::verb::post, "/opened?device=2", R"({"id":"unknown"})").status, 404u);
}

TEST_F(PushApiTest, TabsHearOfARequestOnceEveryDeviceItWentToHasAnswered) {
  std::optional<std::optional<std::string>> started;
  fleet.startFirstDevice([&](const std::optional<std::string>& failure) { started = failure; });
  runUntil([&] { return started.has_value(); });
  ASSERT_FALSE(*started) << **started;
  std::vector<std::shared_ptr<RecordingTab>> tabs;
  // Opens a tab for each device, marks it loaded and subscribes it, with subscription ids sub-1
  // and sub-2.
  for (const std::string device : {"1", "2"}) {
    tabs.push_back(std::make_shared<RecordingTab>());
    ASSERT_EQ(fleet.openTab(tabs.back(), std::nullopt), device);
    fleet.tabSaid(device, R"({"type":"loaded","url":"http://127.0.0.1/"})", [] {});
    steps(device, R"({"do":"sdk","set":{"permission":"granted","pushSubscription":{"id":"sub-)" + device +
                      R"(","optedIn":true}}})");
  }
  // Reads a device's process id from the fleet's device list, or -1 if the device is not listed.
  const auto pidOf = [&](const std::string& device) {
    const auto list = boost::json::parse(fleet.deviceList());
    for (const auto& each : list.at("devices").as_array()) {
      if (each.at("id") == device.c_str()) return static_cast<pid_t>(each.at("pid").to_number<int>());
    }
    return pid_t{-1};
  };
  // Returns the request records a tab was told of in pushApi request events, keeping those that
  // which accepts.
  const auto heardOf = [](const RecordingTab& tab, const std::function<bool(const boost::json::object&)>& which) {
    std::vector<boost::json::object> heard;
    for (const auto& message : tab.messages) {
      const auto parsed = boost::json::parse(message).as_object();
      if (parsed.at("type") == "pushApi" && parsed.at("event") == "request" && which(parsed.at("request").as_object())) {
        heard.push_back(parsed.at("request").as_object());
      }
    }
    return heard;
  };

  // Device 2 is held with nothing left to run when the send's step goes out, whatever the speed
  // of either process: the send first asks every device for its state, and device 1, stopped,
  // keeps it waiting. Device 2 answers that and one more question (a device answers in order),
  // is stopped, and only then does device 1 go on. Device 1 answers the step; device 2 cannot.
  const auto first = pidOf("1");
  const auto held = pidOf("2");
  ASSERT_GT(first, 0);
  ASSERT_GT(held, 0);
  ASSERT_EQ(kill(first, SIGSTOP), 0);
  std::optional<PushApi::Answer> sending;
  api.handle(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "included_segments":["Subscribed Users"],"headings":{"en":"For everyone"}})",
             [&](PushApi::Answer answer) { sending = std::move(answer); });
  std::optional<StepAnswer> asked;
  // Waiting for this answer is what times the stop of device 2, so no sleep is needed.
  fleet.askDevice("2", {"pushState", 0, "-", ""}, [&](StepAnswer answer) { asked = std::move(answer); });
  runUntil([&] { return asked.has_value(); });
  ASSERT_EQ(kill(held, SIGSTOP), 0);
  // Resuming device 1 lets the send go on, while device 2 stays stopped and cannot answer its
  // step.
  ASSERT_EQ(kill(first, SIGCONT), 0);
  runUntil([&] { return sending.has_value(); });
  const auto sent = boost::json::parse(sending->body).as_object();
  const auto id = std::string(sent.at("id").as_string());
  ASSERT_FALSE(id.empty()) << boost::json::serialize(sent);
  const auto isIt = [&](const boost::json::object& request) { return request.at("id") == id.c_str(); };
  // remaining 1 is device 2's unanswered step.
  runUntil([&] { return json(http::verb::get, "/notifications/" + id + "?app_id=playground-app").at("remaining") == 1; });
  // The tabs hear of another request meanwhile, but not of this one, which is still going out.
  EXPECT_EQ(call(http::verb::post, "/notifications", R"({"app_id":"playground-app"})").status, 400u);
  const auto isRefused = [](const boost::json::object& request) { return !request.at("errors").as_array().empty(); };
  runUntil([&] { return !heardOf(*tabs[0], isRefused).empty(); });
  EXPECT_TRUE(heardOf(*tabs[0], isIt).empty());
  // Resuming device 2 lets it answer its step, which completes the request.
  ASSERT_EQ(kill(held, SIGCONT), 0);

  runUntil([&] { return !heardOf(*tabs[0], isIt).empty() && !heardOf(*tabs[1], isIt).empty(); });
  // Each tab hears of it once, with what both devices did with it.
  for (const auto& tab : tabs) {
    const auto heard = heardOf(*tab, isIt);
    ASSERT_EQ(heard.size(), 1u);
    const auto& recipients = heard[0].at("recipients").as_array();
    ASSERT_EQ(recipients.size(), 2u);
    // By the time the tabs are told, no recipient is still on its way.
    for (const auto& each : recipients) EXPECT_NE(each.at("how"), boost::json::value(kOnItsWay)) << boost::json::serialize(each);
  }
}

}  // namespace
}  // namespace pushwren::sim::playground
