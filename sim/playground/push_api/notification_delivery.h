#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/push_api/notification_store.h"
#include "sim/playground/push_api/subscription_records.h"

namespace pushwren::sim::playground {

// Takes a notification to each device it reaches, and never waits for one. With the app in the
// foreground (its tab shows the web view) it is a notificationWillDisplay step, from "api", whose
// answer comes when the device gives it: a device stopped meanwhile has it once it resumes. On
// the home screen, with no tab, or with its app crashed, it goes into the phone's notification
// list (phone_state.h) at once. The badge follows either way.
class NotificationDelivery {
 public:
  // A foreground device's answer to its step, or why it could not take it (404 gone, 409
  // crashed, 500 crashed or hung on the way, 503 too busy).
  using Answered = std::function<void(std::uint64_t number, const std::string& device, const StepAnswer& answer)>;

  NotificationDelivery(DeviceFleet& fleet, Answered answered) : fleet_(fleet), answered_(std::move(answered)) {}

  // Sends `request` to every device of its reach that receives it; `records` says where each
  // device is. `now` in Unix seconds.
  void deliver(ApiRequest& request, const std::vector<SubscriptionRecord>& records, std::int64_t now);

 private:
  DeviceFleet& fleet_;
  Answered answered_;
};

// The step that shows (notificationWillDisplay) or taps (notificationClick) a notification, with
// what a person sees of it.
boost::json::object notificationStep(std::string_view kind, const ApiRequest& request);

// Whether a device's answer says it never had the notification: it had gone, crashed or hung.
bool neverArrived(const StepAnswer& answer);

}  // namespace pushwren::sim::playground
