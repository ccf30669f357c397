// Ending downloads early: a cancelled data task, and a group of tasks that ends with its owner,
// against a server that never answers, so that only the cancellation can end the wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "pushwren/platform/main_queue.h"
#include "pushwren/platform/net/data_task_group.h"
#include "pushwren/platform/net/url_session.h"
#include "tests/net/fetch.h"
#include "tests/support/stalled_server.h"

namespace pushwren::testing {
namespace {

// Far beyond what a cancelled download needs, and short of the transfer's own 60 s limit: a
// download that is not cancelled is still in flight when it comes.
std::chrono::steady_clock::time_point settleDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::seconds(30);
}

// A task whose handler records that it ran and holds `captured` until it is let go.
struct Download {
  std::shared_ptr<URLSessionDataTask> task;
  std::weak_ptr<int> captured;
  std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
};

Download makeDownload(const std::string& url) {
  Download download;
  auto captured = std::make_shared<int>(0);
  download.captured = captured;
  download.task = URLSession::sessionWithConfiguration(testConfiguration())
                      ->dataTaskWithURL(url, [captured, ran = download.ran](
                                                 const std::string&, const std::shared_ptr<const URLResponse>&,
                                                 const std::optional<URLError>&) { *ran = true; });
  return download;
}

class DataTaskCancel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listening()); }
  void TearDown() override { EXPECT_TRUE(waitForNoOutsideWork()); }

  StalledServer server;
};

TEST_F(DataTaskCancel, ACancelledTaskNeverCompletesAndStopsCountingAtOnce) {
  const struct {
    const char* what;
    bool resumeFirst;
  } cases[] = {{"in flight", true}, {"never resumed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto download = makeDownload(server.url("/m.json"));
    if (c.resumeFirst) {
      download.task->resume();
      EXPECT_EQ(download.task->state(), URLSessionTaskState::Running);
      EXPECT_EQ(MainQueue::shared().outsideWork(), 1);
    } else {
      EXPECT_EQ(download.task->state(), URLSessionTaskState::Suspended);
    }
    download.task->cancel();
    // At once, on this thread: no waiting for the transfer to notice.
    EXPECT_EQ(MainQueue::shared().outsideWork(), 0);
    EXPECT_TRUE(download.captured.expired()) << "the handler's captures outlive the cancel";
    EXPECT_EQ(download.task->state(), URLSessionTaskState::Completed);
    // Resumed after the cancel, or cancelled again, it stays ended.
    download.task->resume();
    download.task->cancel();
    EXPECT_EQ(MainQueue::shared().outsideWork(), 0);
    EXPECT_TRUE(MainQueue::shared().runUntilSettled(settleDeadline()));
    EXPECT_FALSE(*download.ran);
  }
}

TEST_F(DataTaskCancel, CancellingACompletedTaskChangesNothing) {
  // A refused URL completes without the network.
  std::promise<void> done;
  auto task = URLSession::sessionWithConfiguration(testConfiguration())
                  ->dataTaskWithURL("ftp://example.invalid/m.json",
                                    [&done](const std::string&, const std::shared_ptr<const URLResponse>&,
                                            const std::optional<URLError>&) { done.set_value(); });
  task->resume();
  done.get_future().wait();
  ASSERT_TRUE(waitForNoOutsideWork());
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
  task->cancel();
  EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
  EXPECT_EQ(MainQueue::shared().outsideWork(), 0);
}

TEST_F(DataTaskCancel, AGroupCancelsItsTasksInFlightAndLetsGoOfWhatTheyKeptWhenItEnds) {
  auto first = makeDownload(server.url("/a"));
  auto second = makeDownload(server.url("/b"));
  auto kept = std::make_shared<int>(1);
  const std::weak_ptr<int> keptWatch = kept;
  {
    DataTaskGroup group;
    group.add(first.task, kept);
    group.add(second.task);
    kept.reset();
    first.task->resume();
    second.task->resume();
    EXPECT_EQ(MainQueue::shared().outsideWork(), 2);
    EXPECT_FALSE(keptWatch.expired()) << "the group let go of what a task in flight keeps";
  }
  EXPECT_EQ(MainQueue::shared().outsideWork(), 0);
  EXPECT_TRUE(keptWatch.expired());
  EXPECT_TRUE(MainQueue::shared().runUntilSettled(settleDeadline()));
  EXPECT_FALSE(*first.ran);
  EXPECT_FALSE(*second.ran);
}

TEST_F(DataTaskCancel, AGroupLetsGoOfWhatACompletedTaskKeptWhenTheNextTaskComes) {
  DataTaskGroup group;
  std::promise<void> done;
  auto refused = URLSession::sessionWithConfiguration(testConfiguration())
                     ->dataTaskWithURL("ftp://example.invalid/m.json",
                                       [&done](const std::string&, const std::shared_ptr<const URLResponse>&,
                                               const std::optional<URLError>&) { done.set_value(); });
  auto kept = std::make_shared<int>(1);
  const std::weak_ptr<int> keptWatch = kept;
  group.add(refused, std::move(kept));
  refused->resume();
  done.get_future().wait();
  ASSERT_TRUE(waitForNoOutsideWork());
  EXPECT_FALSE(keptWatch.expired());

  auto next = makeDownload(server.url("/next"));
  group.add(next.task);
  EXPECT_TRUE(keptWatch.expired()) << "a completed task's keep-alive outlived it";
  EXPECT_EQ(group.size(), 1u);
}

}  // namespace
}  // namespace pushwren::testing
