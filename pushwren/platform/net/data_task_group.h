#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "pushwren/platform/net/url_session.h"

namespace pushwren {

// The data tasks of one owner, which end with it: destroying the group (or cancelAll) cancels
// every task in it still in flight, so nothing waits for a transfer whose outcome nobody is left
// to take. A task may keep something alive, the object its handler reports to, for as long as it
// is in flight and the group lives; its handler then holds that object weakly, so the object can
// still end earlier through another owner. Safe from any thread.
class DataTaskGroup {
 public:
  DataTaskGroup() = default;
  ~DataTaskGroup() { cancelAll(); }
  DataTaskGroup(const DataTaskGroup&) = delete;
  DataTaskGroup& operator=(const DataTaskGroup&) = delete;

  // Lets go, on the caller's thread, of the tasks that have completed since, and of what they
  // kept.
  void add(std::shared_ptr<URLSessionDataTask> task, std::shared_ptr<const void> keepAlive = nullptr);
  // Cancels every task, then lets go of the tasks and of what they kept, on the caller's thread.
  void cancelAll();

  // Tasks added and not yet seen completed.
  std::size_t size() const;

 private:
  struct Entry {
    std::shared_ptr<URLSessionDataTask> task;
    std::shared_ptr<const void> keepAlive;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace pushwren
