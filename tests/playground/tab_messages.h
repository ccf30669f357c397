#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>

namespace pushwren::sim::playground {

// The messages in what a device sends its tab as one WebSocket message: one message, or a list of
// them in order (what it said in answer to one message from the tab).
inline std::vector<boost::json::object> tabMessagesIn(std::string_view text) {
  auto received = boost::json::parse(text);
  if (!received.is_array()) return {std::move(received.as_object())};
  std::vector<boost::json::object> messages;
  for (auto& each : received.as_array()) messages.push_back(std::move(each.as_object()));
  return messages;
}

}  // namespace pushwren::sim::playground
