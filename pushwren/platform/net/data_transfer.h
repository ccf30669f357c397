#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pushwren/platform/main_queue.h"
#include "pushwren/platform/net/url_session.h"

namespace pushwren {

// What a finished transfer hands its completion handler.
struct TransferOutcome {
  std::string body;
  std::shared_ptr<const URLResponse> response;  // none when the transfer failed
  std::optional<URLError> error;
};

// What a resumed data task shares with its transfer: the completion handler, with everything it
// captured, and the outside work the task counts as. The transfer's outcome and the task's
// cancel() race for the handler; whichever comes first takes it, so it runs at most once and
// never after a cancel() that found it waiting. Safe from any thread.
class DataTaskControl {
 public:
  DataTaskControl(DataTaskCompletion completion, std::unique_ptr<MainQueue::OutsideWork> work)
      : completion_(std::move(completion)), work_(std::move(work)) {}

  // Runs the handler unless the task was cancelled, then lets go of what it captured and stops
  // counting as outside work, in that order.
  void complete(TransferOutcome outcome);
  // Takes the handler away unless it is running now (it then finishes as it would have) and lets
  // go of it and of the outside work on the caller's thread, in that order.
  void cancel();

  bool isCancelled() const;
  bool isCompleted() const;

 private:
  mutable std::mutex mutex_;
  DataTaskCompletion completion_;
  std::unique_ptr<MainQueue::OutsideWork> work_;
  bool running_ = false;
  bool cancelled_ = false;
  bool completed_ = false;
};

// A resumed data task on its way through the transfer worker.
class DataTransfer {
 public:
  DataTransfer(std::string url, URLSessionConfiguration configuration, std::shared_ptr<DataTaskControl> control)
      : url_(std::move(url)), configuration_(configuration), control_(std::move(control)) {}
  // A transfer dropped before its outcome (the process ends) never calls its handler.
  ~DataTransfer() { control_->cancel(); }
  DataTransfer(const DataTransfer&) = delete;
  DataTransfer& operator=(const DataTransfer&) = delete;

  const std::string& url() const { return url_; }
  const URLSessionConfiguration& configuration() const { return configuration_; }
  // The task was cancelled: the worker drops the transfer.
  bool isCancelled() const { return control_->isCancelled(); }

  // Passes the completion gate, then completes the task.
  void complete(TransferOutcome outcome);

 private:
  std::string url_;
  URLSessionConfiguration configuration_;
  std::shared_ptr<DataTaskControl> control_;
};

}  // namespace pushwren
