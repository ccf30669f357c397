// Class-load registration, the launch sequence, the opt-in decision, the registration report
// and the tracking-status handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pushwren/contracts/host/register_module.h"
#include "pushwren/contracts/host/tracking_status.h"
#include "pushwren/platform/ui/view_controller_registry.h"
#include "pushwren/plugin/CVPushwren.h"
#include "tests/plugin/registration_fakes.h"
#include "tests/support/host_fixture.h"
#include "tests/support/onesignal_mock.h"

namespace pushwren::testing {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::Mock;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

// SetUp installs an application delegate whose registration offers both report operations. Because
// it is a NiceMock, tests may expect report calls while the others ignore them. launch runs the
// plugin's launch handler, and postTrackingStatus posts the tracking-status notification with an
// optional object.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registration_ = std::make_shared<NiceMock<RegistrationWithBoth>>();
    host_.application->setDelegate(std::make_shared<DelegateWithRegistration>(registration_));
  }

  void launch(const std::optional<boost::json::object>& options = std::nullopt) {
    plugin_->didFinishLaunchingWithOptions(*host_.application, options);
  }
  void postTrackingStatus(std::optional<boost::json::value> object) {
    host_.notificationCenter->postNotification(
        {std::string(kCVAppTrackingStatusChangedNotification), std::move(object)});
  }

  FreshHost host_;
  ScopedOneSignalMock sdk_;
  std::shared_ptr<NiceMock<RegistrationWithBoth>> registration_;
  std::shared_ptr<CVPushwren> plugin_ = CVPushwren::make();
};

// The module list is already filled when the test starts, and its factory builds a CVPushwren.
TEST(ClassLoad, RegistersThePluginWithTheHostBeforeAnythingRuns) {
  const auto modules = CVRegisteredModules();
  const auto found =
      std::find_if(modules.begin(), modules.end(), [](const auto& m) { return m.className == "CVPushwren"; });
  ASSERT_NE(found, modules.end());
  EXPECT_NE(dynamic_cast<CVPushwren*>(found->make().get()), nullptr);
}

// A static host calls load() itself, and the shared library has called it already: however often
// it runs, the host sees one module and the screen's classes exist.
TEST(ClassLoad, LoadingAgainRegistersNothingTwice) {
  // These two explicit loads come on top of the one already made, yet the list still holds exactly
  // one CVPushwren entry, and both view controller classes can be made by name.
  CVPushwren::load();
  CVPushwren::load();
  const auto modules = CVRegisteredModules();
  EXPECT_EQ(std::count_if(modules.begin(), modules.end(), [](const auto& m) { return m.className == "CVPushwren"; }),
            1);
  EXPECT_TRUE(makeViewControllerOfClass("CVPushwrenSubscriptionsController"));
  EXPECT_TRUE(makeViewControllerOfClass("CVPushwrenSubscriptionsTableViewController"));
}

// The plugin is left disabled. A strict registration and a strict SDK fail the test on any call,
// and the badge must stay 7 even though clearing on launch and auto-register are both set.
TEST_F(LaunchTest, DisabledPluginTouchesNothing) {
  host_.config->setOneSignalV5ClearNotificationsOnLaunch(true);
  host_.config->setOneSignalV5AutoRegister(true);
  host_.application->setApplicationIconBadgeNumber(7);
  StrictMock<RegistrationWithBoth> strictRegistration;
  // strictRegistration lives on the stack, so the shared pointer is given a deleter that does
  // nothing.
  host_.application->setDelegate(
      std::make_shared<DelegateWithRegistration>(std::shared_ptr<CVRegistration>(&strictRegistration, [](auto*) {})));
  // Any SDK call would be an uninteresting call on a strict mock.
  auto strictSdk = std::make_shared<StrictMock<OneSignalMock>>();
  OneSignal::install(strictSdk);

  launch();
  postTrackingStatus(boost::json::value(true));

  EXPECT_EQ(host_.application->applicationIconBadgeNumber(), 7);
  // Removes the strict SDK from the global install before it goes out of scope.
  OneSignal::install(nullptr);
}

TEST_F(LaunchTest, RunsItsStepsInOrder) {
  host_.config->setOneSignalV5Enabled(true);
  host_.config->setOneSignalV5AppId("app-1");
  host_.config->setOneSignalV5AutoRegister(true);
  host_.config->setOneSignalV5ClearNotificationsOnLaunch(true);
  const boost::json::object options{{"k", "v"}};
  {
    // Launch must run in exactly this order. The consent requirement is set first, then initialize
    // gets the app id and options. The notification click listener, the foreground listener, the
    // subscription observer and the in-app message click listener follow, then opt-in, and last
    // the two registration reports.
    InSequence order;
    EXPECT_CALL(*sdk_, setConsentRequired(false));
    EXPECT_CALL(*sdk_, initialize(std::optional<std::string>("app-1"), std::optional(options)));
    EXPECT_CALL(*sdk_, addClickListener(::testing::An<std::weak_ptr<OSNotificationClickListener>>()));
    EXPECT_CALL(*sdk_, addForegroundLifecycleListener(_));
    EXPECT_CALL(*sdk_, addObserver(_));
    EXPECT_CALL(*sdk_, addClickListener(::testing::An<std::weak_ptr<OSInAppMessageClickListener>>()));
    EXPECT_CALL(*sdk_, optIn());
    EXPECT_CALL(*registration_, setOneSignalUserId(_, _, _));
    EXPECT_CALL(*registration_, setOneSignalRequiresPrivacyConsent(false));
  }
  // A badge of 3 must be cleared to 0, because clearing on launch is configured.
  host_.application->setApplicationIconBadgeNumber(3);
  launch(options);
  EXPECT_EQ(host_.application->applicationIconBadgeNumber(), 0);

  // The tracking-status observer is registered last: the post reaches the plugin.
  EXPECT_CALL(*sdk_, setConsentGiven(true));
  EXPECT_CALL(*sdk_, optIn());
  postTrackingStatus(boost::json::value(true));
}

TEST_F(LaunchTest, ListensWithItselfSoEventsReachThePlugin) {
  host_.config->setOneSignalV5Enabled(true);
  std::weak_ptr<OSPushSubscriptionObserver> observer;
  std::weak_ptr<OSNotificationClickListener> clicks;
  EXPECT_CALL(*sdk_, addObserver(_)).WillOnce(::testing::SaveArg<0>(&observer));
  EXPECT_CALL(*sdk_, addClickListener(::testing::An<std::weak_ptr<OSNotificationClickListener>>()))
      .WillOnce(::testing::SaveArg<0>(&clicks));
  launch();
  // The SDK holds weak pointers that must lock to the plugin itself, seen through each interface.
  EXPECT_EQ(observer.lock().get(), static_cast<OSPushSubscriptionObserver*>(plugin_.get()));
  EXPECT_EQ(clicks.lock().get(), static_cast<OSNotificationClickListener*>(plugin_.get()));
}

// An app id that is not set is passed as nullopt, and an empty one as "": no default is filled in.
// The second launch uses a fresh plugin.
TEST_F(LaunchTest, PassesAppIdAndOptionsOnUnchanged) {
  host_.config->setOneSignalV5Enabled(true);
  EXPECT_CALL(*sdk_, initialize(std::optional<std::string>(), std::optional<boost::json::object>()));
  launch();

  host_.config->setOneSignalV5AppId("");
  EXPECT_CALL(*sdk_, initialize(std::optional<std::string>(""), std::optional<boost::json::object>()));
  CVPushwren::make()->didFinishLaunchingWithOptions(*host_.application, std::nullopt);
}

struct OptInCase {
  bool autoRegister, requiresConsent, softPrompt, optedIn;
  int optIns, triggers;
};

class OptInDecision : public LaunchTest, public ::testing::WithParamInterface<OptInCase> {};

// Configuration is set before launch. Each row fixes how many times optIn and the prompt_ios
// trigger are called.
TEST_P(OptInDecision, FollowsTheTable) {
  const auto c = GetParam();
  host_.config->setOneSignalV5Enabled(true);
  host_.config->setOneSignalV5AutoRegister(c.autoRegister);
  host_.config->setOneSignalV5RequiresUserPrivacyConsent(c.requiresConsent);
  host_.config->setOneSignalV5IosSoftPrompt(c.softPrompt);
  ON_CALL(*sdk_, optedIn()).WillByDefault(Return(c.optedIn));
  EXPECT_CALL(*sdk_, setConsentRequired(c.requiresConsent));
  EXPECT_CALL(*sdk_, optIn()).Times(c.optIns);
  EXPECT_CALL(*sdk_, addTrigger("prompt_ios", boost::json::value("true"))).Times(c.triggers);
  launch();
}

// optIn happens only with auto-register and no consent requirement. Among those rows, a soft
// prompt on an already opted-in device adds the trigger instead of opting in. In every other such
// row optIn is called once, even when the device is already opted in.
INSTANTIATE_TEST_SUITE_P(Rows, OptInDecision,
                         ::testing::Values(
                             // auto, consent, soft, opted: optIn, trigger
                             OptInCase{false, false, false, false, 0, 0}, OptInCase{false, false, true, true, 0, 0},
                             OptInCase{false, true, true, false, 0, 0}, OptInCase{true, true, false, false, 0, 0},
                             OptInCase{true, true, true, true, 0, 0}, OptInCase{true, false, false, false, 1, 0},
                             OptInCase{true, false, false, true, 1, 0}, OptInCase{true, false, true, false, 1, 0},
                             OptInCase{true, false, true, true, 0, 1}));

// The mock's optIn flips optedIn, so a report of true shows the state is read after opting in. The
// id is "sub-1" and the token is absent.
TEST_F(LaunchTest, ReportsTheSubscriptionAsReadAfterTheOptIn) {
  host_.config->setOneSignalV5Enabled(true);
  host_.config->setOneSignalV5AutoRegister(true);
  bool optedIn = false;
  ON_CALL(*sdk_, optedIn()).WillByDefault([&] { return optedIn; });
  ON_CALL(*sdk_, optIn()).WillByDefault([&] { optedIn = true; });
  ON_CALL(*sdk_, id()).WillByDefault(Return("sub-1"));
  EXPECT_CALL(*registration_,
              setOneSignalUserId(std::optional<std::string>("sub-1"), std::optional<std::string>(), true));
  launch();
}

// Without auto-register the report says not opted in. The consent requirement comes from
// configuration.
TEST_F(LaunchTest, ReportsWithoutAutoRegisterAndWithTheConfiguredConsentRequirement) {
  host_.config->setOneSignalV5Enabled(true);
  host_.config->setOneSignalV5RequiresUserPrivacyConsent(true);
  EXPECT_CALL(*registration_, setOneSignalUserId(_, _, false));
  EXPECT_CALL(*registration_, setOneSignalRequiresPrivacyConsent(true));
  launch();
  // Consent given later does not change what is reported: the requirement is configuration.
  postTrackingStatus(boost::json::value(true));
  // A later subscription change reports again, with its opted-in value true and the same
  // configured requirement.
  EXPECT_CALL(*registration_, setOneSignalUserId(_, _, true));
  EXPECT_CALL(*registration_, setOneSignalRequiresPrivacyConsent(true));
  plugin_->onPushSubscriptionDidChangeWithState({{}, {"sub-2", "tok-2", true}});
}

// After these three delegates, each of the next registrations implements only one of the two
// operations. They are strict, so each must receive exactly that call and nothing else.
TEST_F(LaunchTest, ReportProbesEachOptionalOperation) {
  // No delegate, a delegate without `registration`, and one whose registration is none: nothing
  // to call and nothing fails.
  host_.application->setDelegate(nullptr);
  plugin_->setRegistrationUserId("a", "b", true);
  host_.application->setDelegate(std::make_shared<UIApplicationDelegate>());
  plugin_->setRegistrationUserId("a", "b", true);
  host_.application->setDelegate(std::make_shared<DelegateWithRegistration>(nullptr));
  plugin_->setRegistrationUserId("a", "b", true);

  auto onlyUserId = std::make_shared<StrictMock<RegistrationWithUserId>>();
  host_.application->setDelegate(std::make_shared<DelegateWithRegistration>(onlyUserId));
  EXPECT_CALL(*onlyUserId, setOneSignalUserId(std::optional<std::string>(), std::optional<std::string>("t"), false));
  plugin_->setRegistrationUserId(std::nullopt, "t", false);

  auto onlyConsent = std::make_shared<StrictMock<RegistrationWithConsent>>();
  host_.application->setDelegate(std::make_shared<DelegateWithRegistration>(onlyConsent));
  host_.config->setOneSignalV5RequiresUserPrivacyConsent(true);
  EXPECT_CALL(*onlyConsent, setOneSignalRequiresPrivacyConsent(true));
  plugin_->setRegistrationUserId("a", "b", true);
}

// Only the current state is reported: no id, token "new", opted in. The previous state is ignored.
TEST_F(LaunchTest, SubscriptionChangeReportsTheCurrentState) {
  EXPECT_CALL(*registration_,
              setOneSignalUserId(std::optional<std::string>(), std::optional<std::string>("new"), true));
  plugin_->onPushSubscriptionDidChangeWithState({{"old-id", "old", false}, {std::nullopt, "new", true}});
}

struct TrackingCase {
  const char* name;
  bool enabled, autoRegister;
  std::optional<boost::json::value> object;
  int consentCalls;
  bool consent;
  int optIns;
};

class TrackingStatus : public LaunchTest, public ::testing::WithParamInterface<TrackingCase> {};

// Launch runs first, and its expectations are cleared, so only the calls caused by the post are
// checked. Configuration changed after launch still applies, so it is read when the notification
// arrives.
TEST_P(TrackingStatus, GivesConsentAndOptsInWhenConfigured) {
  const auto& c = GetParam();
  host_.config->setOneSignalV5Enabled(true);
  launch();
  Mock::VerifyAndClearExpectations(&*sdk_);

  host_.config->setOneSignalV5Enabled(c.enabled);
  host_.config->setOneSignalV5AutoRegister(c.autoRegister);
  // Soft prompt and the consent requirement play no part here.
  host_.config->setOneSignalV5IosSoftPrompt(true);
  host_.config->setOneSignalV5RequiresUserPrivacyConsent(true);
  {
    InSequence order;
    EXPECT_CALL(*sdk_, setConsentGiven(c.consent)).Times(c.consentCalls);
    EXPECT_CALL(*sdk_, optIn()).Times(c.optIns);
  }
  // Tracking changes never trigger a registration report.
  EXPECT_CALL(*registration_, setOneSignalUserId(_, _, _)).Times(0);
  postTrackingStatus(c.object);
}

// true and the number 1 both give consent; false, no object, or an object withdraw it. optIn
// follows only a true consent with auto-register on. A disabled plugin makes no call at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackingStatus,
    ::testing::Values(TrackingCase{"TrueWithAutoRegister", true, true, boost::json::value(true), 1, true, 1},
                      TrackingCase{"TrueWithoutAutoRegister", true, false, boost::json::value(true), 1, true, 0},
                      TrackingCase{"False", true, true, boost::json::value(false), 1, false, 0},
                      TrackingCase{"NoObject", true, true, std::nullopt, 1, false, 0},
                      TrackingCase{"NumberOne", true, true, boost::json::value(1), 1, true, 1},
                      TrackingCase{"NotABoolean", true, true, boost::json::value(boost::json::object{}), 1, false, 0},
                      TrackingCase{"Disabled", false, true, boost::json::value(true), 0, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every post is applied, so a false after a true takes the consent back.
TEST_F(LaunchTest, ALaterFalseNotificationTakesConsentBack) {
  host_.config->setOneSignalV5Enabled(true);
  launch();
  InSequence order;
  EXPECT_CALL(*sdk_, setConsentGiven(true));
  EXPECT_CALL(*sdk_, setConsentGiven(false));
  postTrackingStatus(boost::json::value(true));
  postTrackingStatus(boost::json::value(false));
}

}  // namespace
}  // namespace pushwren::testing
