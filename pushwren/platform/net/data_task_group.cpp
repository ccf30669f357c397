/*
 * Keeps an owner's data tasks in one locked list: add() sheds completed entries, cancelAll()
 * empties it; removed entries end only after the lock is released.
 */
#include "pushwren/platform/net/data_task_group.h"

#include <algorithm>
#include <utility>

namespace pushwren {

void DataTaskGroup::add(std::shared_ptr<URLSessionDataTask> task, std::shared_ptr<const void> keepAlive) {
  if (!task) return;
  std::vector<Entry> completed;
  {
    std::lock_guard lock(mutex_);
    // Running tasks stay in front in insertion order; completed ones gather at the end for
    // removal.
    const auto firstCompleted = std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& entry) {
      return entry.task->state() != URLSessionTaskState::Completed;
    });
    completed.assign(std::make_move_iterator(firstCompleted), std::make_move_iterator(entries_.end()));
    entries_.erase(firstCompleted, entries_.end());
    entries_.push_back({std::move(task), std::move(keepAlive)});
  }
  // What they kept may end here, outside the lock: its end may reach this group again.
}

void DataTaskGroup::cancelAll() {
  std::vector<Entry> ending;
  {
    std::lock_guard lock(mutex_);
    ending = std::exchange(entries_, {});
  }
  // Cancelling unlocked lets released captures reach this group again without deadlocking.
  for (const auto& entry : ending) entry.task->cancel();
}

std::size_t DataTaskGroup::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace pushwren
