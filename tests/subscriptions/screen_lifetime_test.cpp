// Who the subscriptions screen's download belongs to: it ends with the screen, and with the owner
// that showed it, but not when the screen is only closed while that owner lives. The manifest's
// server never answers, so only the end of an owner can end the download.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "pushwren/contracts/host/app_config.h"
#include "pushwren/contracts/host/javascript_runner.h"
#include "pushwren/platform/bundle.h"
#include "pushwren/platform/main_queue.h"
#include "pushwren/platform/net/data_task_group.h"
#include "pushwren/subscriptions/CVPushwrenSubscriptionsController.h"
#include "pushwren/subscriptions/register_screen_classes.h"
#include "pushwren/subscriptions/screen_owner.h"
#include "pushwren/subscriptions/show_tags_ui.h"
#include "tests/support/stalled_server.h"

namespace pushwren {
namespace {

using testing::StalledServer;

class Runner final : public CVJavascriptRunner {
 public:
  std::string className() const override { return "TestRunner"; }
  void runJavascriptWithCallback(const CallbackName&, const boost::json::object&) override {}
  void handleJsNavigationUrl(const std::string&) override {}
  void triggerEvent(const std::string&, const boost::json::object&) override {}
};

// The plugin as the screen sees it: the resource bundle the build put beside this test, and a
// group for the downloads of the screens it shows.
class Owner final : public CVPushwrenScreenOwner {
 public:
  std::shared_ptr<NSBundle> getBundle() const override { return bundle(); }
  std::shared_ptr<DataTaskGroup> screenDownloads() const override { return downloads; }

  static std::shared_ptr<NSBundle> bundle() {
    return NSBundle::bundleWithURL(std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                   "OneSignalV5Resources.bundle");
  }
  std::shared_ptr<DataTaskGroup> downloads = std::make_shared<DataTaskGroup>();
};

int downloadsInFlight() { return MainQueue::shared().outsideWork(); }

// Settled long before this, when the download has ended; a download still in flight (the
// transfer's own limit is 60 s) is not.
bool settles() {
  return MainQueue::shared().runUntilSettled(std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

class ScreenLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    registerSubscriptionsScreenClasses();
    auto config = std::make_shared<CorvaneAppConfig>();
    config->setOneSignalV5TagsJsonUrl(server.url("/m.json"));
    CorvaneAppConfig::setSharedAppConfig(config);
    ASSERT_TRUE(settles());
  }
  void TearDown() override {
    CorvaneAppConfig::setSharedAppConfig(std::make_shared<CorvaneAppConfig>());
    EXPECT_TRUE(settles());
  }

  // Shows the screen from a fresh runner, its download in flight.
  void open(const CVPushwrenScreenOwner* by) {
    runner = std::make_shared<Runner>();
    if (by) {
      showTagsUI(*by, runner);
    } else {
      showTagsUIFromBundle(Owner::bundle(), runner);
    }
    const auto shown = std::dynamic_pointer_cast<CVPushwrenSubscriptionsController>(runner->presentedViewController());
    ASSERT_TRUE(shown);
    screen = shown;
    ASSERT_EQ(downloadsInFlight(), 1);
  }

  StalledServer server;
  std::shared_ptr<Runner> runner;
  std::weak_ptr<CVPushwrenSubscriptionsController> screen;
};

TEST_F(ScreenLifetime, AScreenWithoutAnOwnerTakesItsDownloadWithItWhenItEnds) {
  const struct {
    const char* what;
    bool closeFirst;
  } cases[] = {{"its runner goes", false}, {"it is closed, then its runner goes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    if (c.closeFirst) runner->dismissViewControllerAnimated(false, nullptr);
    runner.reset();
    EXPECT_TRUE(screen.expired());
    EXPECT_EQ(downloadsInFlight(), 0);
    EXPECT_TRUE(settles());
  }
}

TEST_F(ScreenLifetime, TheOwnerKeepsAClosedScreenLoadingAndCancelsItsDownloadWhenItEnds) {
  const struct {
    const char* what;
    bool closeFirst;
    bool runnerGoes;
  } cases[] = {
      {"closed, runner kept", true, false},
      {"runner gone", false, true},
      {"still shown", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto owner = std::make_unique<Owner>();
    open(owner.get());
    ASSERT_FALSE(HasFatalFailure());
    if (c.closeFirst) screen.lock()->dismissViewControllerAnimated(false, nullptr);
    if (c.runnerGoes) runner.reset();
    // Closing the screen, or losing its runner, does not cancel its download.
    EXPECT_FALSE(screen.expired());
    EXPECT_EQ(downloadsInFlight(), 1);

    owner.reset();
    EXPECT_EQ(downloadsInFlight(), 0);
    EXPECT_TRUE(settles());
    // A screen still shown stays with its runner, only its download has gone.
    EXPECT_EQ(screen.expired(), c.closeFirst || c.runnerGoes);
    runner.reset();
    EXPECT_TRUE(screen.expired());
  }
}

}  // namespace
}  // namespace pushwren
