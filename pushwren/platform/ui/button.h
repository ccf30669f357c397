#pragma once

#include <string>

#include "pushwren/export.h"
#include "pushwren/platform/ui/control.h"

namespace pushwren {

// A button with a title; a user's tap sends UIControlEventTouchUpInside.
class PUSHWREN_EXPORT UIButton : public UIControl {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

 private:
  std::string title_;
};

}  // namespace pushwren
