#pragma once

#include "pushwren/export.h"
#include "pushwren/platform/ui/view.h"

namespace pushwren {

// A spinner that shows work in progress; the subscriptions screen's spinner animates while its
// manifest loads. Main thread only.
class PUSHWREN_EXPORT UIActivityIndicatorView : public UIView {
 public:
  bool isAnimating() const { return animating_; }
  void startAnimating() { animating_ = true; }
  void stopAnimating();

 private:
  bool animating_ = false;
};

}  // namespace pushwren
