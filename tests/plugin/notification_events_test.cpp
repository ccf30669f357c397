// Learning the runner, the end of a navigation, taps held until the web view is ready,
// foreground display and in-app message clicks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pushwren/plugin/CVPushwren.h"
#include "tests/support/host_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/onesignal_mock.h"
#include "tests/support/runner_mock.h"

namespace pushwren::testing {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::StrictMock;

// A two-name callback, so a matching expectation requires the plugin to pass both names, in this
// order.
const CallbackName kPushOpened =
    boost::json::value(boost::json::array{"corvane_onesignal_push_opened", "tavio_onesignal_push_opened"});

// Hands back exactly the data it was built with; std::nullopt models a notification with no
// additional data, and display() is a mock so a test can require or forbid it.
class FakeNotification : public OSNotification {
 public:
  explicit FakeNotification(std::optional<boost::json::object> data) : data_(std::move(data)) {}
  std::optional<boost::json::object> additionalData() const override { return data_; }
  MOCK_METHOD(void, display, (), (override));

 private:
  std::optional<boost::json::object> data_;
};

// The notification is built once from the data and shared, so every notification() call returns
// the same object.
class FakeClick : public OSNotificationClickEvent {
 public:
  explicit FakeClick(std::optional<boost::json::object> data)
      : notification_(std::make_shared<FakeNotification>(std::move(data))) {}
  std::shared_ptr<OSNotification> notification() const override { return notification_; }

 private:
  std::shared_ptr<OSNotification> notification_;
};

// `shown` is public and strict, so a test can expect display() on it, and any display() it did not
// expect fails the test.
class FakeWillDisplay : public OSNotificationWillDisplayEvent {
 public:
  std::shared_ptr<OSNotification> notification() const override { return shown; }
  MOCK_METHOD(void, preventDefault, (), (override));
  std::shared_ptr<StrictMock<FakeNotification>> shown = std::make_shared<StrictMock<FakeNotification>>(std::nullopt);
};

// Tests build the result from a brace list of click URL, click name and whether it closes the
// message; an empty list gives the defaults.
class FakeInAppClick : public OSInAppMessageClickEvent {
 public:
  explicit FakeInAppClick(OSInAppMessageClickResult result) : result_(std::move(result)) {}
  OSInAppMessageClickResult result() const override { return result_; }

 private:
  OSInAppMessageClickResult result_;
};

// SetUp turns the v5 integration on before each test. Members are built in the order written, so
// the plugin is made last and destroyed first, before the mocked SDK and the host.
class NotificationEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.config->setOneSignalV5Enabled(true); }

  // The JSON text is parsed with jsonObject and handed over as a temporary click event.
  void tap(std::string_view data) { plugin_->onClickNotification(FakeClick(jsonObject(data))); }
  // Only the runner matters here; the two leading arguments are passed as null.
  void navigate(const std::shared_ptr<CVJavascriptRunner>& runner) {
    plugin_->didFinishNavigation(nullptr, nullptr, runner);
  }
  // Outside an InSequence block the two info calls may come in either order; inside one, the tavio
  // call must come before the corvane call.
  void expectInfoCalls(InfoRunnerMock& runner) {
    EXPECT_CALL(runner, runCorvaneInfoWithCallback(CallbackName("tavio_onesignal_info"), _));
    EXPECT_CALL(runner, runCorvaneInfoWithCallback(CallbackName("corvane_onesignal_info"), _));
  }

  FreshHost host_;
  ScopedOneSignalMock sdk_;
  // Strict, so any call the test did not expect fails it; tests reset this pointer to check that
  // the plugin holds the runner only weakly.
  std::shared_ptr<StrictMock<InfoRunnerMock>> runner_ = std::make_shared<StrictMock<InfoRunnerMock>>();
  std::shared_ptr<CVPushwren> plugin_ = CVPushwren::make();
};

TEST_F(NotificationEventsTest, EveryEntryPointTeachesTheRunnerAndTheLastOneWins) {
  auto first = std::make_shared<StrictMock<RunnerMock>>();
  auto second = std::make_shared<StrictMock<RunnerMock>>();
  plugin_->runnerDidLoad(first);
  EXPECT_EQ(plugin_->runner(), first);
  plugin_->runnerWillAppear(second);
  EXPECT_EQ(plugin_->runner(), second);
  // Once the test drops its only strong reference, runner() must report null.
  second.reset();
  EXPECT_EQ(plugin_->runner(), nullptr) << "the plugin must not keep the host's runner alive";
}

TEST_F(NotificationEventsTest, ATapBeforeTheFirstNavigationWaitsAndOnlyTheLastOneIsDelivered) {
  plugin_->setRunner(runner_);  // a runner is known, but the web view is not ready
  tap(R"({"a":1})");
  tap(R"({"b":2})");
  plugin_->onClickNotification(FakeClick(std::nullopt));  // no data: ignored, the waiting tap stays
  EXPECT_EQ(plugin_->notificationData(), jsonObject(R"({"b":2})"));

  // A runner other than the one set above; the navigation's own runner receives the waiting tap.
  auto other = std::make_shared<StrictMock<InfoRunnerMock>>();
  {
    InSequence order;  // delivered to the runner of that very navigation, before the info calls
    EXPECT_CALL(*other, runJavascriptWithCallback(kPushOpened, jsonObject(R"({"b":2})")));
    EXPECT_CALL(*other, triggerEvent("_tavio_onesignal_push_opened", jsonObject(R"({"b":2})")));
    expectInfoCalls(*other);
  }
  navigate(other);
  // Delivery empties the waiting payload and marks the web view ready, so later taps are sent at
  // once.
  EXPECT_FALSE(plugin_->notificationData());
  EXPECT_TRUE(plugin_->isWebviewInitialized());

  // A later navigation with nothing waiting only repeats the info calls.
  expectInfoCalls(*other);
  navigate(other);
}

// The first navigation marks the web view ready; a nested payload with a null inside must reach
// the page unchanged.
TEST_F(NotificationEventsTest, ATapAfterTheFirstNavigationIsDeliveredAtOnce) {
  expectInfoCalls(*runner_);
  navigate(runner_);
  EXPECT_CALL(*runner_, runJavascriptWithCallback(kPushOpened, jsonObject(R"({"x":[1,{"y":null}]})")));
  // Any event name and data; this test only needs the event to be sent once.
  EXPECT_CALL(*runner_, triggerEvent(_, _));
  tap(R"({"x":[1,{"y":null}]})");
  EXPECT_FALSE(plugin_->notificationData());
}

// No setRunner: the tap waits with no runner and goes to the one the navigation brings. The strict
// runner expects no info calls, so sending any fails the test.
TEST_F(NotificationEventsTest, DisabledPluginStillDeliversButSendsNoInfo) {
  host_.config->setOneSignalV5Enabled(false);
  tap(R"({"a":1})");
  EXPECT_CALL(*runner_, runJavascriptWithCallback(kPushOpened, _));
  EXPECT_CALL(*runner_, triggerEvent(_, _));
  navigate(runner_);
}

TEST_F(NotificationEventsTest, ThePayloadIsDroppedWhenTheRunnerIsGone) {
  expectInfoCalls(*runner_);
  navigate(runner_);
  // With the web view already ready, a tap is neither kept waiting nor delivered once the runner
  // is gone, even one carrying a URL.
  runner_.reset();
  tap(R"({"a":1})");
  EXPECT_FALSE(plugin_->notificationData());
  tap(R"({"u":"https://example.com"})");
  EXPECT_FALSE(plugin_->notificationData());
}

// `name` becomes the test's suffix through the naming lambda of the instantiation below.
struct UrlChoiceCase {
  const char* name;
  const char* payload;
  std::optional<std::string> opened;  // none: the page functions get the payload instead
};

class UrlChoice : public NotificationEventsTest, public ::testing::WithParamInterface<UrlChoiceCase> {};

// Either the URL is opened or both page functions run in order; the strict runner makes any other
// call a failure.
TEST_P(UrlChoice, NavigatesOrCallsThePage) {
  const auto& c = GetParam();
  expectInfoCalls(*runner_);
  navigate(runner_);
  if (c.opened) {
    EXPECT_CALL(*runner_, handleJsNavigationUrl(*c.opened));
  } else {
    InSequence order;
    EXPECT_CALL(*runner_, runJavascriptWithCallback(kPushOpened, jsonObject(c.payload)));
    EXPECT_CALL(*runner_, triggerEvent("_tavio_onesignal_push_opened", jsonObject(c.payload)));
  }
  tap(c.payload);
  EXPECT_FALSE(plugin_->notificationData());
}

// Traced cases: a string "u" wins over "targetUrl"; a number "u" falls back to "targetUrl"; a "u"
// ending in a bare "%" cannot be parsed and blocks the fallback, so the page gets the payload;
// "café au lait" becomes "caf%C3%A9%20au%20lait" while "#top" is kept; existing "%20" and "%26"
// stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlChoice,
    ::testing::Values(UrlChoiceCase{"U", R"({"u":"https://example.com/a","targetUrl":"https://example.com/b"})",
                                    "https://example.com/a"},
                      UrlChoiceCase{"TargetUrlWhenUIsANumber", R"({"u":5,"targetUrl":"https://example.com/b"})",
                                    "https://example.com/b"},
                      UrlChoiceCase{"TargetUrlWhenUIsMissing", R"({"targetUrl":"/relative/path"})", "/relative/path"},
                      UrlChoiceCase{"UnparseableUWinsOverTargetUrl",
                                    R"({"u":"https://example.com/100%","targetUrl":"https://example.com/b"})",
                                    std::nullopt},
                      UrlChoiceCase{"EmptyU", R"({"u":""})", std::nullopt},
                      UrlChoiceCase{"NeitherKey", R"({"title":"hi"})", std::nullopt},
                      UrlChoiceCase{"UIsAMap", R"({"u":{"href":"https://example.com"}})", std::nullopt},
                      UrlChoiceCase{"UIsNull", R"({"u":null,"targetUrl":null})", std::nullopt},
                      UrlChoiceCase{"SpacesAndNonAsciiAreEncoded",
                                    R"({"u":"https://example.com/caf\u00e9 au lait#top"})",
                                    "https://example.com/caf%C3%A9%20au%20lait#top"},
                      UrlChoiceCase{"ExistingEscapesStay", R"({"u":"https://example.com/a%20b?q=%26"})",
                                    "https://example.com/a%20b?q=%26"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh host has the foreground flag unset, so the first notification is suppressed; after the
// flag is set, the next one is displayed. The flag is therefore read at each notification.
TEST_F(NotificationEventsTest, ForegroundDisplayFollowsTheFlagReadAtEachNotification) {
  FakeWillDisplay hidden;
  EXPECT_CALL(hidden, preventDefault());
  plugin_->onWillDisplayNotification(hidden);

  host_.config->setOneSignalV5ForegroundNotificationsEnabled(true);
  FakeWillDisplay shown;
  EXPECT_CALL(*shown.shown, display());
  EXPECT_CALL(shown, preventDefault()).Times(0);
  plugin_->onWillDisplayNotification(shown);
}

TEST_F(NotificationEventsTest, InAppClickGoesToThePagesHandler) {
  plugin_->setRunner(runner_);
  // With no handler set, the strict runner gets no call.
  plugin_->onClickInAppMessage(FakeInAppClick({"https://example.com", "buy", true}));  // no handler yet: nothing

  plugin_->setInAppMessageCallback(boost::json::value("onIam"));
  EXPECT_CALL(*runner_,
              runJavascriptWithCallback(
                  CallbackName("onIam"),
                  jsonObject(R"({"clickUrl":"https://example.com","clickName":"buy","closesMessage":true})")));
  plugin_->onClickInAppMessage(FakeInAppClick({"https://example.com", "buy", true}));

  EXPECT_CALL(*runner_,
              runJavascriptWithCallback(CallbackName("onIam"),
                                        jsonObject(R"({"clickUrl":"","clickName":"","closesMessage":false})")));
  // An empty result reaches the page as empty strings and false.
  plugin_->onClickInAppMessage(FakeInAppClick({}));

  runner_.reset();
  plugin_->onClickInAppMessage(FakeInAppClick({}));  // runner gone: lost, no crash
}

}  // namespace
}  // namespace pushwren::testing
