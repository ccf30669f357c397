#pragma once

#include <memory>

#include "pushwren/export.h"
#include "pushwren/platform/bundle.h"

namespace pushwren {

class DataTaskGroup;

// What the subscriptions screen needs of the plugin that shows it.
class PUSHWREN_EXPORT CVPushwrenScreenOwner {
 public:
  virtual ~CVPushwrenScreenOwner() = default;
  // The plugin's resource bundle, which holds the screen's storyboard; none when there is none.
  virtual std::shared_ptr<NSBundle> getBundle() const = 0;
  // The downloads of the screens this owner shows: the group keeps each screen alive until its
  // download has ended and cancels the downloads still in flight when it ends with its owner.
  // None: a screen's download ends with the screen.
  virtual std::shared_ptr<DataTaskGroup> screenDownloads() const { return nullptr; }
};

}  // namespace pushwren
