#pragma once

#include <optional>
#include <string>

#include <boost/json/object.hpp>

namespace pushwren::sim::playground {

// What the push service knows of one device's push subscription, as its SDK last told it, and
// where the device is now.
struct SubscriptionRecord {
  std::string device;  // "1", "2", ...
  bool known = false;  // its SDK has sent a record
  bool sdkStarted = false;
  std::optional<std::string> appId;
  std::optional<std::string> externalId;
  boost::json::object tags;
  std::optional<std::string> subscriptionId;
  std::string permission;  // "granted", "prompt", "denied"
  bool optedIn = false;
  // From the fleet: whether the app's process runs (and why not), whether a tab shows it, and
  // whether that tab shows the home screen.
  std::optional<std::string> crash;
  bool foreground = false;
  bool homeScreen = false;
};

}  // namespace pushwren::sim::playground
