/*
 * Keeps the phone's notification list bounded both in count and in serialized bytes, storing each
 * entry's size beside it so that eviction and removal keep the byte total exact.
 */
#include "sim/playground/devices/phone_state.h"

#include <boost/json/serialize.hpp>

namespace pushwren::sim::playground {

void PhoneState::list(boost::json::object notification) {
  const auto size = boost::json::serialize(notification).size();
  listed_.push_back(std::move(notification));
  sizes_.push_back(size);
  bytes_ += size;
  // Oldest entries go first; the newest always stays, even alone above the byte limit. A 101st
  // notification drops the front one.
  while (listed_.size() > 1 && (listed_.size() > kMostListed || bytes_ > kMostListedBytes)) {
    bytes_ -= sizes_.front();
    listed_.pop_front();
    sizes_.pop_front();
  }
}

// Only the first entry with that id goes; an unknown id changes nothing.
void PhoneState::remove(std::string_view id) {
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    const auto* each = listed_[i].if_contains("id");
    if (each && each->is_string() && each->get_string() == id) {
      bytes_ -= sizes_[i];
      listed_.erase(listed_.begin() + static_cast<std::ptrdiff_t>(i));
      sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace pushwren::sim::playground
