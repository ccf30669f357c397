/*
 * Tests the playground's push API service end to end. A DeviceFleet runs simulator device
 * processes on one io_context, and a PushApi is built over that fleet for the app id
 * "playground-app". Each test sends requests through PushApi::handle using helpers that run the
 * io_context until the answer arrives. It then checks status codes, JSON bodies, the "/requests"
 * panel and what tabs were sent. Device state is set with script steps, and tabs are RecordingTab
 * objects that keep every message they are sent. Some tests stop, continue or kill device
 * processes with signals to see how a send counts slow or dead devices.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/push_api/notification_store.h"
#include "sim/playground/push_api/push_api.h"
#include "sim/playground/push_api/send_after_date.h"
#include "tests/playground/built_files.h"
#include "tests/playground/run_io_until.h"
#include "tests/playground/tab_messages.h"
#include "tests/support/temp_folder.h"

namespace pushwren::sim::playground {
namespace {

using namespace std::chrono_literals;
namespace http = boost::beast::http;

// A PageChannel that keeps what the fleet sends to one tab, one serialized JSON value per entry,
// so a test can search it after the io_context has run.
class RecordingTab final : public PageChannel {
 public:
  // Each message on its own, also those that came as a list.
  void send(std::string message) override {
    // tabMessagesIn splits one send into its values. Re-serializing each one gives boost::json's
    // compact form, which is the form the text fragments passed to heard() are written in.
    for (const auto& each : tabMessagesIn(message)) messages.push_back(boost::json::serialize(each));
  }
  // Plain substring search over the stored messages. A fragment only matches if its spacing and
  // key order match the compact serialization exactly.
  bool heard(std::string_view text) const {
    for (const auto& message : messages) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Kept in arrival order. heardOf in the stopped-device test parses each entry back into an
  // object.
  std::vector<std::string> messages;
};

// The service over real `pushwren-sim device` processes.
class PushApiTest : public ::testing::Test {
 protected:
  // The fleet gets the test simulator executable and its web files as options, and keeps its
  // sessions in the temporary folder. The api answers only for "playground-app", which every
  // request below uses as its app_id.
  PushApiTest()
      : fleet(io, {testSimExecutable(), {"--web", testWebFiles().string(), "--playground", "9"}}, sessions.path()),
        api(io, fleet, "playground-app") {}

  // The destructor body runs before the members are destroyed. Spinning io until the fleet reports
  // it is not running means the device processes have ended before io and the sessions folder go
  // away.
  ~PushApiTest() override {
    fleet.stop();
    runUntil([&] { return !fleet.running(); });
  }

  // The outer optional is set once the callback fires. The inner one holds a failure message, or
  // nothing on success, so the assertion prints the failure text when there is one.
  void startFirstDevice() {
    std::optional<std::optional<std::string>> started;
    fleet.startFirstDevice([&](const std::optional<std::string>& failure) { started = failure; });
    runUntil([&] { return started.has_value(); });
    ASSERT_FALSE(*started) << **started;
  }

  // Looks up the device's entry by "id" in the fleet's JSON device list and returns its "pid". It
  // returns -1 when no entry matches, which is why callers assert the pid is positive before
  // sending signals.
  pid_t pidOf(const std::string& device) {
    const auto list = boost::json::parse(fleet.deviceList());
    for (const auto& each : list.at("devices").as_array()) {
      if (each.at("id") == device.c_str()) return static_cast<pid_t>(each.at("pid").to_number<int>());
    }
    return -1;
  }

  // Runs io until done() is true or 30 seconds pass. The ASSERT only returns from this helper, so
  // the calling test goes on after a timeout, with the failure recorded.
  void runUntil(const std::function<bool()>& done) { ASSERT_TRUE(runIoUntil(io, done, 30s)) << "gave up waiting"; }

  // The answer arrives through the callback while io runs. If it never comes, the default
  // Answer{0, ""} is returned, so the test fails on the status instead of reading an empty
  // optional.
  PushApi::Answer call(http::verb method, std::string_view target, const std::string& body = "") {
    std::optional<PushApi::Answer> answer;
    api.handle(method, target, body, [&](PushApi::Answer a) { answer = std::move(a); });
    runUntil([&] { return answer.has_value(); });
    return answer.value_or(PushApi::Answer{0, ""});
  }
  // Parses the body as an object without looking at the status. A body that is not a JSON object
  // throws, which fails the test.
  boost::json::object json(http::verb method, std::string_view target, const std::string& body = "") {
    const auto answer = call(method, target, body);
    return boost::json::parse(answer.body).as_object();
  }

  // Applies a JSON step to one device with "script" as its source, waits for the answer and
  // requires status 200, printing the body otherwise.
  void steps(const std::string& device, const std::string& body) {
    std::optional<StepAnswer> answer;
    fleet.applySteps(device, body, "script", [&](StepAnswer a) { answer = std::move(a); });
    runUntil([&] { return answer.has_value(); });
    ASSERT_EQ(answer->status, 200u) << answer->body;
  }

  // Declaration order matters here: sessions and io are constructed before fleet, which takes
  // both, and fleet exists before api, which takes it.
  testing::TempFolder sessions;
  boost::asio::io_context io;
  DeviceFleet fleet;
  PushApi api;
};

// No device is started in this test, so no player can be subscribed.
TEST_F(PushApiTest, WithNoDeviceASendReachesNobodyAndARefusedOneChangesNothing) {
  const auto sent = json(http::verb::post, "/api/v1/notifications",
                         R"({"app_id":"playground-app","included_segments":["All"],"contents":{"en":"Hi"}})");
  // A send that matches no one still gets a body, with an empty id and one error. json() ignores
  // the status, so only the body is compared.
  EXPECT_EQ(sent, boost::json::parse(R"({"id":"","errors":["All included players are not subscribed"]})"));
  // The body has an app_id but no targeting. The short "/notifications" path is handled like
  // "/api/v1/notifications" above.
  const auto refused = call(http::verb::post, "/notifications", R"({"app_id":"playground-app"})");
  EXPECT_EQ(refused.status, 400u);
  // A time no timer can wait for is refused, not scheduled.
  EXPECT_EQ(call(http::verb::post, "/notifications",
                 R"({"app_id":"playground-app","included_segments":["All"],"send_after":"9999-12-31T00:00:00Z"})")
                .status,
            400u);
  // The test expects a count of 0: neither the send that reached nobody (empty id) nor the refused
  // requests appear in the notification list.
  EXPECT_EQ(json(http::verb::get, "/notifications?app_id=playground-app").at("total_count"), 0);
  // The panel lists both, newest first, the refused one with its reason.
  const auto panel = json(http::verb::get, "/requests");
  ASSERT_EQ(panel.at("requests").as_array().size(), 2u);
  // Index 0 is the newest panel entry, and the test expects it to carry exactly one error.
  EXPECT_EQ(panel.at("requests").as_array()[0].at("errors").as_array().size(), 1u);
}

// One row of the refusal table. name becomes the test's name suffix, status is the expected HTTP
// status, and error is the expected first entry of "errors".
struct Refusal {
  const char* name;
  http::verb method;
  const char* target;
  const char* body;
  unsigned status;
  const char* error;  // the first of "errors"
};

// Each row runs on its own fixture, so every refusal meets a fresh fleet and api with no
// notifications.
class PushApiRefusal : public PushApiTest, public ::testing::WithParamInterface<Refusal> {};

// The body must be exactly {"errors": [...]} with no other key. Only the first error is compared.
TEST_P(PushApiRefusal, AnswersItsStatusAndTheErrorsBody) {
  const auto answer = call(GetParam().method, GetParam().target, GetParam().body);
  EXPECT_EQ(answer.status, GetParam().status) << answer.body;
  const auto body = boost::json::parse(answer.body).as_object();
  ASSERT_EQ(body.size(), 1u) << answer.body;
  ASSERT_FALSE(body.at("errors").as_array().empty());
  EXPECT_EQ(body.at("errors").as_array()[0], GetParam().error);
}

// The name generator uses each row's name, so names must be unique and made only of letters,
// digits and underscores. The expected texts show that the answer names the full "/__pushwren/api"
// path even though the target was given without it. Rows such as ViewNoApp show that a missing
// app_id gets the same message as a wrong one.
INSTANTIATE_TEST_SUITE_P(
    Table, PushApiRefusal,
    ::testing::Values(
        Refusal{"NotJson", http::verb::post, "/notifications", "{", 400,
                "The request body is not JSON: incomplete JSON"},
        Refusal{"NoApp", http::verb::post, "/notifications", R"({"included_segments":["All"]})", 400,
                R"(app_id not found: this playground's app id is "playground-app")"},
        Refusal{"OtherAppSend", http::verb::post, "/notifications", R"({"app_id":"x","included_segments":["All"]})",
                400, R"(app_id "x" is not this playground's app: use "playground-app")"},
        Refusal{"TooLate", http::verb::post, "/notifications",
                R"({"app_id":"playground-app","included_segments":["All"],"send_after":"9999-12-31T00:00:00Z"})", 400,
                "send_after is more than a year away"},
        Refusal{"ListOtherApp", http::verb::get, "/notifications?app_id=other", "", 400,
                R"(app_id must be this playground's: "playground-app")"},
        Refusal{"ViewOtherApp", http::verb::get, "/notifications/abc?app_id=other", "", 400,
                R"(app_id must be this playground's: "playground-app")"},
        Refusal{"ViewNoApp", http::verb::get, "/notifications/abc", "", 400,
                R"(app_id must be this playground's: "playground-app")"},
        Refusal{"DevicesOtherApp", http::verb::get, "/notifications/abc/devices?app_id=other", "", 400,
                R"(app_id must be this playground's: "playground-app")"},
        Refusal{"CancelOtherApp", http::verb::delete_, "/notifications/abc?app_id=other", "", 400,
                R"(app_id must be this playground's: "playground-app")"},
        Refusal{"ViewUnknown", http::verb::get, "/notifications/abc?app_id=playground-app", "", 404,
                R"(Could not find notification with id "abc")"},
        Refusal{"CancelUnknown", http::verb::delete_, "/notifications/abc?app_id=playground-app", "", 404,
                R"(Could not find notification with id "abc")"},
        Refusal{"DevicesUnknown", http::verb::get, "/notifications/abc/devices?app_id=playground-app", "", 404,
                R"(Could not find notification with id "abc")"},
        Refusal{"UnknownUser", http::verb::get, "/apps/playground-app/users/by/external_id/nobody", "", 404,
                R"(User not found: no device has logged in as external id "nobody")"},
        Refusal{"WrongMethod", http::verb::put, "/notifications", "", 405,
                "/__pushwren/api/notifications answers GET and POST only"},
        Refusal{"WrongMethodOne", http::verb::post, "/notifications/abc", "", 405,
                "/__pushwren/api/notifications/abc answers GET and DELETE only"},
        Refusal{"WrongMethodDevices", http::verb::delete_, "/notifications/abc/devices?app_id=playground-app", "", 405,
                "/__pushwren/api/notifications/abc/devices answers GET only"},
        Refusal{"NotOfTheApi", http::verb::get, "/players", "", 404,
                "/__pushwren/api/players is not part of the push API: POST /__pushwren/api/notifications sends one"},
        Refusal{"BadScreen", http::verb::post, "/screen?device=1", "{}", 400,
                R"(POST /screen?device=ID takes {"home": true or false})"},
        Refusal{"BadTap", http::verb::post, "/opened?device=1", "{}", 400,
                R"(POST /opened?device=ID takes {"id": a notification's id})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every filter entry is invalid. The test checks that neither the answer nor the panel entry grows
// with the number of problems.
TEST_F(PushApiTest, ARefusedRequestKeepsNothingOfItselfAndAnswersShortly) {
  // A megabyte of filters, each wrong.
  std::string filters;
  // The first entry gets no leading comma, so the list stays valid JSON. Each later entry adds 24
  // bytes.
  for (int i = 0; i < 20000; ++i) filters += std::string(filters.empty() ? "" : ",") + R"({"field":"x","key":"k"})";
  const auto body = R"({"app_id":"playground-app","filters":[)" + filters + "]}";
  const auto refused = call(http::verb::post, "/notifications", body);
  EXPECT_EQ(refused.status, 400u);
  EXPECT_LT(refused.body.size(), 4096u);
  const auto errors = boost::json::parse(refused.body).at("errors").as_array();
  // Five problems are listed and the sixth entry summarizes the rest, with a thousands separator
  // in the count.
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors.back(), "... and 19,996 more problems");
  const auto panel = call(http::verb::get, "/requests");
  // The panel stores the refused request, and its whole page must still stay under 8 KB.
  EXPECT_LT(panel.body.size(), 8192u);
}

// Takes the current Unix time in whole seconds, adds the offset and formats it with isoTime for
// send_after. For example, inSeconds(3600) is one hour from now.
std::string inSeconds(int seconds) {
  using namespace std::chrono;
  return isoTime(duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count() + seconds);
}

// An hour ahead is far enough that the notification cannot go out while the test runs.
TEST_F(PushApiTest, AScheduledNotificationKeepsItsIdAndItsTimeAndCanBeCanceled) {
  const auto later = inSeconds(3600);
  const auto scheduled =
      json(http::verb::post, "/notifications",
           R"({"app_id":"playground-app","included_segments":["All"],"send_after":")" + later + R"("})");
  const auto laterId = std::string(scheduled.at("id").as_string());
  ASSERT_FALSE(laterId.empty());
  auto view = json(http::verb::get, "/notifications/" + laterId + "?app_id=playground-app");
  // The view returns send_after in the form readSendAfter produces from the text that was sent,
  // not the text itself.
  EXPECT_EQ(view.at("send_after"), readSendAfter(later).value());
  EXPECT_EQ(view.at("canceled"), false);
  EXPECT_EQ(json(http::verb::get, "/requests").at("requests").as_array()[0].at("outcome"),
            boost::json::value("scheduled for " + later));

  // The first cancel succeeds. The view then shows canceled, and the panel's outcome changes from
  // "scheduled for ..." to the canceled text.
  const auto canceled = call(http::verb::delete_, "/notifications/" + laterId + "?app_id=playground-app");
  EXPECT_EQ(canceled.status, 200u);
  EXPECT_EQ(boost::json::parse(canceled.body), boost::json::parse(R"({"success": true})"));
  view = json(http::verb::get, "/notifications/" + laterId + "?app_id=playground-app");
  EXPECT_EQ(view.at("canceled"), true);
  EXPECT_EQ(json(http::verb::get, "/requests").at("requests").as_array()[0].at("outcome"),
            "canceled: it was never sent");
  // Canceling twice is refused with 400, not answered with success again.
  const auto again = call(http::verb::delete_, "/notifications/" + laterId + "?app_id=playground-app");
  EXPECT_EQ(again.status, 400u);
  EXPECT_EQ(boost::json::parse(again.body),
            boost::json::parse(R"({"errors": ["Notification has already been canceled"]})"));

  // One due in a moment, for nobody: it goes out, keeps its id, and is no longer scheduled; it
  // cannot be canceled then.
  const auto soon =
      json(http::verb::post, "/notifications",
           R"({"app_id":"playground-app","included_segments":["All"],"send_after":")" + inSeconds(1) + R"("})");
  const auto soonId = std::string(soon.at("id").as_string());
  ASSERT_FALSE(soonId.empty());
  // Each poll is itself a request handled on io, so timers run between polls. A non-null
  // completed_at marks the moment the scheduled send has gone out.
  runUntil([&] {
    return !json(http::verb::get, "/notifications/" + soonId + "?app_id=playground-app").at("completed_at").is_null();
  });
  const auto requests = json(http::verb::get, "/requests").at("requests").as_array();
  // The newest panel entry carries the same id the scheduled send was given, and its outcome
  // quotes the reason nobody was reached.
  EXPECT_EQ(requests[0].at("id"), soonId.c_str());
  EXPECT_EQ(requests[0].at("outcome"), "reached nobody: \"All included players are not subscribed\"");
  // Once sent, it can no longer be canceled: this is a 400 with a different message from the
  // canceled case.
  const auto sent = call(http::verb::delete_, "/notifications/" + soonId + "?app_id=playground-app");
  EXPECT_EQ(sent.status, 400u);
  EXPECT_EQ(boost::json::parse(sent.body),
            boost::json::parse(R"({"errors": ["Notification has already been sent to all recipients"]})"));
}

TEST_F(PushApiTest, PagesTheNotificationsAndThePanelsList) {
  std::vector<std::string> ids;
  // All seven are scheduled an hour ahead, so none goes out and each keeps its place in the list.
  for (int i = 0; i < 7; ++i) {
    const auto sent =
        json(http::verb::post, "/notifications", R"({"app_id":"playground-app","included_segments":["All"],
        "send_after":")" + inSeconds(3600) + R"("})");
    ids.emplace_back(sent.at("id").as_string());
  }
  // The list is newest first: ids[6], ids[5], ids[4], ids[3], ids[2] and so on. Skipping 2 and
  // taking 3 gives ids[4], ids[3] and ids[2], which the next lines check.
  const auto page = json(http::verb::get, "/notifications?app_id=playground-app&limit=3&offset=2");
  EXPECT_EQ(page.at("total_count"), 7);
  EXPECT_EQ(page.at("limit"), 3);
  EXPECT_EQ(page.at("offset"), 2);
  const auto& listed = page.at("notifications").as_array();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].at("id"), ids[4].c_str());  // newest first
  EXPECT_EQ(listed[2].at("id"), ids[2].c_str());
  // A limit larger than the count returns all seven.
  EXPECT_EQ(
      json(http::verb::get, "/notifications?app_id=playground-app&limit=500").at("notifications").as_array().size(),
      7u);
  // An offset equal to the count returns an empty page, not an error.
  EXPECT_TRUE(
      json(http::verb::get, "/notifications?app_id=playground-app&offset=7").at("notifications").as_array().empty());

  // The panel: newest first, then from before the oldest it was given.
  const auto first = json(http::verb::get, "/requests");
  // All seven fit on the first panel page, so "more" is false.
  EXPECT_EQ(first.at("more"), false);
  const auto& requests = first.at("requests").as_array();
  ASSERT_EQ(requests.size(), 7u);
  // "before" takes the panel's own "number" field. requests[4] is ids[2] (newest first), so the
  // older page holds only ids[1] and ids[0], two entries with ids[1] first.
  const auto older =
      json(http::verb::get, "/requests?before=" + std::to_string(requests[4].at("number").to_number<int>()));
  ASSERT_EQ(older.at("requests").as_array().size(), 2u);
  EXPECT_EQ(older.at("requests").as_array()[0].at("id"), ids[1].c_str());
}

TEST_F(PushApiTest, ThePanelsPageStaysUnderAMegabyteWhateverTheRequests) {
  // Long titles and thousands of ids in each request.
  std::string ids;
  // Builds 2000 quoted external ids, "user-0" through "user-1999", joined by commas. Together with
  // the 10,000-character title, each body is over 30 KB, so sixty of them come to nearly two
  // million bytes.
  for (int i = 0; i < 2000; ++i) ids += std::string(ids.empty() ? "" : ",") + "\"user-" + std::to_string(i) + "\"";
  const std::string title(10000, 't');
  for (int i = 0; i < 60; ++i) {
    std::string body = R"({"app_id":"playground-app","target_channel":"push","include_aliases":{"external_id":[)";
    body += ids;
    body += R"(]},"headings":{"en":")";
    body += title;
    body += R"("},"send_after":")";
    body += inSeconds(3600);
    body += R"("})";
    EXPECT_EQ(call(http::verb::post, "/notifications", body).status, 200u);
  }
  const auto page = call(http::verb::get, "/requests");
  // The panel's first page must fit within kLargestPage, leaving the rest behind "more" = true.
  EXPECT_LE(page.body.size(), PushApi::kLargestPage);
  const auto parsed = boost::json::parse(page.body);
  EXPECT_EQ(parsed.at("more"), true);
  // Targeting is summarized as two named ids plus a count: 2 + 1,998 = 2000.
  EXPECT_EQ(parsed.at("requests").as_array()[0].at("targeting"),
            R"(external ids "user-0", "user-1", ... and 1,998 more)");
}

TEST_F(PushApiTest, ReachesTheDeviceThatMatchesInTheForegroundOrInItsListAndCountsTheTap) {
  // Device 1's tab reports a loaded page, while device 2's tab is opened and then closed, so
  // device 2 has no tab at send time.
  startFirstDevice();
  // Device 1 is shown in a tab; device 2's tab has gone.
  const auto tab = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(tab, std::nullopt), "1");
  fleet.tabSaid("1", R"({"type":"loaded","url":"http://127.0.0.1/"})", [] {});
  const auto gone = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(gone, std::nullopt), "2");
  fleet.closeTab("2", gone.get());
  // Both devices subscribe as "alice" with the same subscription id. Device 1 then switches to
  // "bob", so the two sends below target different devices.
  const auto subscribed = R"({"do":"sdk","set":{"permission":"granted","externalId":"alice",
                              "pushSubscription":{"id":"sub-1","optedIn":true}}})";
  steps("1", subscribed);
  steps("2", subscribed);
  steps("1", R"({"do":"sdk","set":{"externalId":"bob"}})");

  // Device 2 has no tab: its notification waits in its list.
  const auto toAlice = json(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "include_aliases":{"external_id":["alice"]},"target_channel":"push","headings":{"en":"For alice"}})");
  const auto aliceId = std::string(toAlice.at("id").as_string());
  ASSERT_FALSE(aliceId.empty()) << boost::json::serialize(toAlice);
  auto panel = json(http::verb::get, "/requests?device=2");
  EXPECT_EQ(panel.at("waiting").as_array().at(0).at("id"), boost::json::value(aliceId));
  const auto& request = panel.at("requests").as_array().at(0).as_object();
  EXPECT_EQ(request.at("recipients").as_array().at(0).at("how"),
            "waiting in the notification list (no tab shows the device)");
  EXPECT_EQ(request.at("notReached").as_array().at(0).at("why"), R"(no external id "alice": it has "bob")");

  // Device 1's tab shows the app: a notificationWillDisplay step from "api".
  const auto toBob = json(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "include_aliases":{"external_id":["bob"]},"target_channel":"push","headings":{"en":"For bob"},
      "data":{"story":7},"url":"https://example.com/news/7"})");
  const auto bobId = std::string(toBob.at("id").as_string());
  // With a tab showing the app, the send reaches the device as a notificationWillDisplay step
  // attributed to "api". The tab also hears a foreground event.
  runUntil([&] { return tab->heard(R"("by":"api","step":{"do":"notificationWillDisplay","title":"For bob")"); });
  EXPECT_TRUE(tab->heard(R"({"type":"pushApi","event":"foreground")"));
  // Delivery is counted after the device has handled the send, so the test polls the view rather
  // than checking right away.
  runUntil([&] {
    return json(http::verb::get, "/notifications/" + bobId + "?app_id=playground-app").at("successful") == 1;
  });

  // The tap is made through the API's "/opened" route, yet the tab sees the click step attributed
  // to "phone".
  EXPECT_EQ(call(http::verb::post, "/opened?device=1", R"({"id":")" + bobId + R"("})").status, 200u);
  // The tap came from the phone, not from the backend.
  runUntil([&] { return tab->heard(R"("by":"phone","step":{"do":"notificationClick")"); });
  // The launch URL is not the app's data: the tap's step carries none of it, and the tab is told
  // where the phone's browser would go.
  EXPECT_TRUE(tab->heard(R"("step":{"do":"notificationClick","title":"For bob","additionalData":{"story":7}})"));
  EXPECT_TRUE(tab->heard(
      R"({"type":"notice","text":"The notification's launch URL opens in the device's browser: https://example.com/news/7"})"));
  // Only the tapped notification counts as converted. The one waiting in device 2's list stays at
  // 0.
  EXPECT_EQ(json(http::verb::get, "/notifications/" + bobId + "?app_id=playground-app").at("converted"), 1);
  EXPECT_EQ(json(http::verb::get, "/notifications/" + aliceId + "?app_id=playground-app").at("converted"), 0);
  // An id the service does not know is answered 404.
  EXPECT_EQ(call(http::verb::post, "/opened?device=2", R"({"id":"unknown"})").status, 404u);
}

TEST_F(PushApiTest, AStoppedDeviceHoldsNoSendAndIsReachedWhenItResumes) {
  startFirstDevice();
  std::vector<std::shared_ptr<RecordingTab>> tabs;
  // Each device gets subscription id "sub-" plus its own device id. The devices endpoint is
  // checked against this at the end of the test.
  for (const std::string device : {"1", "2"}) {
    tabs.push_back(std::make_shared<RecordingTab>());
    ASSERT_EQ(fleet.openTab(tabs.back(), std::nullopt), device);
    fleet.tabSaid(device, R"({"type":"loaded","url":"http://127.0.0.1/"})", [] {});
    steps(device, R"({"do":"sdk","set":{"permission":"granted","pushSubscription":{"id":"sub-)" + device +
                      R"(","optedIn":true}}})");
  }
  // Collects the request objects from "pushApi" events of type "request" that pass the given
  // predicate. Every recorded message must be a JSON object with a "type" key, or parsing or at()
  // throws.
  const auto heardOf = [](const RecordingTab& tab, const std::function<bool(const boost::json::object&)>& which) {
    std::vector<boost::json::object> heard;
    for (const auto& message : tab.messages) {
      const auto parsed = boost::json::parse(message).as_object();
      if (parsed.at("type") == "pushApi" && parsed.at("event") == "request" &&
          which(parsed.at("request").as_object())) {
        heard.push_back(parsed.at("request").as_object());
      }
    }
    return heard;
  };

  // Device 2 is stopped before the send and stays stopped for a few seconds after its answer:
  // the create call is answered from the records, without it.
  const auto held = pidOf("2");
  ASSERT_GT(held, 0);
  // SIGSTOP freezes device 2 before the send, so the create call has to be answered without it.
  ASSERT_EQ(kill(held, SIGSTOP), 0);
  const auto sent = json(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "included_segments":["Subscribed Users"],"headings":{"en":"For everyone"}})");
  const auto id = std::string(sent.at("id").as_string());
  ASSERT_FALSE(id.empty()) << boost::json::serialize(sent);
  const auto isIt = [&](const boost::json::object& request) { return request.at("id") == id.c_str(); };
  // Device 1 is counted as reached while device 2 is still frozen, so the counts read one
  // successful, one remaining and none failed.
  runUntil(
      [&] { return json(http::verb::get, "/notifications/" + id + "?app_id=playground-app").at("successful") == 1; });
  const auto view = json(http::verb::get, "/notifications/" + id + "?app_id=playground-app");
  EXPECT_EQ(view.at("remaining"), 1);
  EXPECT_EQ(view.at("failed"), 0);
  // The tabs hear of another request meanwhile, but not of this one, which is still going out.
  EXPECT_EQ(call(http::verb::post, "/notifications", R"({"app_id":"playground-app"})").status, 400u);
  const auto isRefused = [](const boost::json::object& request) { return !request.at("errors").as_array().empty(); };
  runUntil([&] { return !heardOf(*tabs[0], isRefused).empty(); });
  EXPECT_TRUE(heardOf(*tabs[0], isIt).empty());
  // The wait runs io instead of sleeping, so the fleet keeps serving while device 2 stays frozen
  // for three more seconds.
  const auto until = std::chrono::steady_clock::now() + 3s;
  runUntil([&] { return std::chrono::steady_clock::now() >= until; });
  ASSERT_EQ(kill(held, SIGCONT), 0);

  // After SIGCONT, device 2 handles the send, and the counts move to two successful and none
  // remaining.
  runUntil(
      [&] { return json(http::verb::get, "/notifications/" + id + "?app_id=playground-app").at("successful") == 2; });
  EXPECT_EQ(json(http::verb::get, "/notifications/" + id + "?app_id=playground-app").at("remaining"), 0);
  runUntil(
      [&] { return tabs[1]->heard(R"("by":"api","step":{"do":"notificationWillDisplay","title":"For everyone")"); });
  // Each tab gets the request event only after both devices are done, and it gets that event once,
  // with no recipient left "on its way".
  runUntil([&] { return !heardOf(*tabs[0], isIt).empty() && !heardOf(*tabs[1], isIt).empty(); });
  // Each tab hears of it once, with what both devices did with it.
  for (const auto& tab : tabs) {
    const auto heard = heardOf(*tab, isIt);
    ASSERT_EQ(heard.size(), 1u);
    const auto& recipients = heard[0].at("recipients").as_array();
    ASSERT_EQ(recipients.size(), 2u);
    for (const auto& each : recipients) EXPECT_NE(each.at("how"), "on its way") << boost::json::serialize(each);
  }
  // Its devices, as a backend reads them.
  const auto devices = json(http::verb::get, "/notifications/" + id + "/devices?app_id=playground-app");
  ASSERT_EQ(devices.at("devices").as_array().size(), 2u);
  for (const auto& each : devices.at("devices").as_array()) {
    EXPECT_EQ(each.at("received"), true) << boost::json::serialize(each);
    EXPECT_EQ(each.at("subscription_id"), boost::json::value("sub-" + std::string(each.at("device").as_string())));
    EXPECT_TRUE(each.at("delivered_at").is_int64());
    EXPECT_EQ(each.at("opened_at"), nullptr);
  }
}

TEST_F(PushApiTest, ADeviceThatCrashedOnTheWayCountsAsFailed) {
  startFirstDevice();
  const auto tab = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(tab, std::nullopt), "1");
  fleet.tabSaid("1", R"({"type":"loaded","url":"http://127.0.0.1/"})", [] {});
  steps("1", R"({"do":"sdk","set":{"permission":"granted","pushSubscription":{"id":"sub-1","optedIn":true}}})");
  const auto pid = pidOf("1");
  // The device is frozen first so that the send is taken up before the kill. SIGKILL then ends it
  // while the send is outstanding.
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  const auto sent = json(http::verb::post, "/notifications", R"({"app_id":"playground-app",
      "included_segments":["All"],"contents":{"en":"Hi"}})");
  const auto id = std::string(sent.at("id").as_string());
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // The crash counts as a failure, and the test expects remaining to be 0 afterwards, not 1.
  runUntil([&] { return json(http::verb::get, "/notifications/" + id + "?app_id=playground-app").at("failed") == 1; });
  const auto view = json(http::verb::get, "/notifications/" + id + "?app_id=playground-app");
  EXPECT_EQ(view.at("successful"), 0);
  EXPECT_EQ(view.at("remaining"), 0);
  const auto devices = json(http::verb::get, "/notifications/" + id + "/devices?app_id=playground-app");
  const auto& device = devices.at("devices").as_array().at(0);
  EXPECT_EQ(device.at("received"), false);
  // Only the start of "why" is compared, so any text after the device and reason can change
  // freely.
  EXPECT_TRUE(std::string(device.at("why").as_string()).starts_with("failed: device 1 crashed on the way"))
      << boost::json::serialize(device);
}

TEST_F(PushApiTest, OnTheHomeScreenANotificationWaitsInTheListAndTheBadgeFollows) {
  startFirstDevice();
  const auto tab = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(tab, std::nullopt), "1");
  fleet.tabSaid("1", R"({"type":"loaded","url":"http://127.0.0.1/"})", [] {});
  steps("1", R"({"do":"sdk","set":{"permission":"granted","pushSubscription":{"id":"sub-1","optedIn":true}}})");
  // Switching the device to the home screen makes later sends wait in its list instead of being
  // displayed.
  EXPECT_EQ(call(http::verb::post, "/screen?device=1", R"({"home":true})").status, 200u);
  // The badge fields are spliced in as raw JSON members just before the closing brace.
  const auto send = [&](const std::string& title, const std::string& badge) {
    const auto sent = json(http::verb::post, "/notifications",
                           R"({"app_id":"playground-app",
        "included_segments":["All"],"headings":{"en":")" +
                               title + R"("},)" + badge + "}");
    return std::string(sent.at("id").as_string());
  };
  // SetTo 3 followed by Increase 2 must give a badge of 5, which the test waits for.
  const auto first = send("Three", R"("ios_badgeType":"SetTo","ios_badgeCount":3)");
  const auto second = send("Two more", R"("ios_badgeType":"Increase","ios_badgeCount":2)");
  runUntil([&] { return tab->heard(R"("badge":5)"); });
  EXPECT_TRUE(tab->heard(R"({"type":"pushApi","event":"waiting","notification":{"id":")" + second));
  // On the home screen, no notificationWillDisplay step is sent to the tab.
  EXPECT_FALSE(tab->heard("notificationWillDisplay"));
  const auto panel = json(http::verb::get, "/requests?device=1");
  ASSERT_EQ(panel.at("waiting").as_array().size(), 2u);
  // The waiting list is oldest first, unlike the newest-first request list: index 0 is the first
  // send.
  EXPECT_EQ(panel.at("waiting").as_array()[0].at("id"), first.c_str());
  EXPECT_EQ(panel.at("requests").as_array()[0].at("recipients"),
            boost::json::parse(
                R"js([{"device":"1","how":"waiting in the notification list (the tab shows the home screen)"}])js"));
  // A notification waiting in the list already counts as successful.
  EXPECT_EQ(json(http::verb::get, "/notifications/" + first + "?app_id=playground-app").at("successful"), 1);
  // A tap takes it out of the list and counts.
  EXPECT_EQ(call(http::verb::post, "/opened?device=1", R"({"id":")" + first + R"("})").status, 200u);
  EXPECT_EQ(json(http::verb::get, "/requests?device=1").at("waiting").as_array().size(), 1u);
  EXPECT_EQ(json(http::verb::get, "/notifications/" + first + "?app_id=playground-app").at("converted"), 1);
  // An unknown device id on "/screen" is answered 404.
  EXPECT_EQ(call(http::verb::post, "/screen?device=9", R"({"home":true})").status, 404u);
}

TEST_F(PushApiTest, ADeviceWhoseAppHasNotStartedTheSdkIsNotReached) {
  startFirstDevice();
  // The config written here turns the plugin off for the playground's app id. It is added as a
  // shared option after the first device has started.
  const auto config = sessions.path() / "plugin-off.json";
  std::ofstream(config) << R"({"oneSignalV5Enabled": false, "oneSignalV5AppId": "playground-app"})";
  fleet.addSharedOption("--config", config.string());
  const auto tab = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(tab, std::nullopt), "1");
  const auto other = std::make_shared<RecordingTab>();
  ASSERT_EQ(fleet.openTab(other, std::nullopt), "2");
  // Device 2 is granted permission but never given a push subscription.
  steps("2", R"({"do":"sdk","set":{"permission":"granted"}})");
  const auto sent =
      json(http::verb::post, "/notifications", R"({"app_id":"playground-app","included_segments":["All"]})");
  EXPECT_EQ(sent.at("id"), "");
  const auto panel = json(http::verb::get, "/requests");
  const auto& notReached = panel.at("requests").as_array().at(0).at("notReached").as_array();
  // The test expects device 2 to appear in notReached, grouped under the reason that its app has
  // not started the push SDK.
  EXPECT_TRUE(std::any_of(notReached.begin(), notReached.end(), [](const boost::json::value& line) {
    return line.at("devices") == boost::json::array{"2"} &&
           line.at("why") ==
               "its app has not started the push SDK (the plugin is off, or the app waits for its launch)";
  })) << boost::json::serialize(notReached);
}

TEST_F(PushApiTest, AnswersTheUserRecordItsDevicesLeft) {
  startFirstDevice();
  // One step sets permission, an external id, a tag and an opted-in subscription. The user record
  // is then read back by external id.
  steps("1", R"({"do":"sdk","set":{"permission":"granted","externalId":"alice","tags":{"level":"3"},
                 "pushSubscription":{"id":"sub-1","optedIn":true}}})");
  const auto user = json(http::verb::get, "/apps/playground-app/users/by/external_id/alice");
  EXPECT_EQ(user.at("identity").at("external_id"), "alice");
  EXPECT_EQ(user.at("properties").at("tags"), (boost::json::object{{"level", "3"}}));
  ASSERT_EQ(user.at("subscriptions").as_array().size(), 1u);
  EXPECT_EQ(user.at("subscriptions").as_array()[0].at("id"), "sub-1");
  EXPECT_EQ(user.at("subscriptions").as_array()[0].at("enabled"), true);
  // A logout and an opt-out reach the service with nothing asked of the device.
  steps("1", R"({"do":"sdk","set":{"pushSubscription":{"optedIn":false}}})");
  EXPECT_EQ(json(http::verb::get, "/apps/playground-app/users/by/external_id/alice")
                .at("subscriptions")
                .as_array()[0]
                .at("enabled"),
            false);
  // Clearing the external id removes the user, so the next lookup is answered 404 with one error.
  steps("1", R"({"do":"sdk","set":{"externalId":null}})");
  const auto gone = call(http::verb::get, "/apps/playground-app/users/by/external_id/alice");
  EXPECT_EQ(gone.status, 404u);
  EXPECT_EQ(boost::json::parse(gone.body).at("errors").as_array().size(), 1u);
  // Another app id is answered 400, and a POST to the user route is answered 405.
  EXPECT_EQ(call(http::verb::get, "/apps/other-app/users/by/external_id/alice").status, 400u);
  EXPECT_EQ(call(http::verb::post, "/apps/playground-app/users/by/external_id/alice").status, 405u);
}

}  // namespace
}  // namespace pushwren::sim::playground
