// A host that lets go of the plugin while a subscriptions screen's manifest is still downloading:
// the download is cancelled, so a host without a loop of its own is not held in runUntilSettled
// by a transfer nobody is left to take. The manifest's server never answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "pushwren/platform/main_queue.h"
#include "pushwren/plugin/CVPushwren.h"
#include "tests/support/host_fixture.h"
#include "tests/support/runner_mock.h"
#include "tests/support/stalled_server.h"

namespace pushwren::testing {
namespace {

using ::testing::NiceMock;

bool settles() {
  // The download's own limit is 60 s: one still in flight has not ended by then.
  return MainQueue::shared().runUntilSettled(std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

TEST(PluginLifetime, LettingGoOfThePluginCancelsTheDownloadsOfTheScreensItShowed) {
  const struct {
    const char* what;
    bool runnerGoesFirst;
    bool screenClosedFirst;
  } cases[] = {
      {"the screen still shown", false, false},
      {"the screen closed", false, true},
      {"the runner gone first", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshHost host;
    StalledServer server;
    ASSERT_TRUE(server.listening());
    host.config->setOneSignalV5Enabled(true);
    host.config->setOneSignalV5TagsJsonUrl(server.url("/m.json"));

    auto plugin = CVPushwren::make();
    auto runner = std::make_shared<NiceMock<RunnerMock>>();
    EXPECT_FALSE(plugin->shouldLoadRequestWithURL(runner, "pushwren://onesignal/showTagsUI", {}));
    const std::weak_ptr<UIViewController> screen = runner->presentedViewController();
    ASSERT_FALSE(screen.expired());
    ASSERT_EQ(MainQueue::shared().outsideWork(), 1);

    if (c.screenClosedFirst) runner->dismissViewControllerAnimated(false, nullptr);
    if (c.runnerGoesFirst) runner.reset();
    // While the plugin lives, the screen's download goes on.
    EXPECT_EQ(MainQueue::shared().outsideWork(), 1);

    plugin.reset();
    EXPECT_EQ(MainQueue::shared().outsideWork(), 0);
    EXPECT_TRUE(settles());
    runner.reset();
    EXPECT_TRUE(screen.expired()) << "the screen outlived its runner and its plugin";
  }
}

}  // namespace
}  // namespace pushwren::testing
