#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

namespace pushwren::sim::playground {

// What the phone itself shows of a device, outside its app: whether its tab shows the home
// screen, and the notification list, where notifications wait until tapped. It lives with the
// device, across its app's crashes and relaunches.
class PhoneState {
 public:
  // A phone's list keeps the newest; a backend sending in a loop must not grow it without end.
  static constexpr std::size_t kMostListed = 100;
  static constexpr std::size_t kMostListedBytes = std::size_t{1} << 20;

  bool homeScreen = false;

  void list(boost::json::object notification);
  // Takes the notification with `id` out of the list (it was tapped).
  void remove(std::string_view id);
  const std::deque<boost::json::object>& listed() const { return listed_; }

 private:
  std::deque<boost::json::object> listed_;
  std::deque<std::size_t> sizes_;
  std::size_t bytes_ = 0;
};

}  // namespace pushwren::sim::playground
