#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/playground/devices/device_fleet.h"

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

// One record per device, kept current by the records the devices' SDKs send as they change, the
// way an SDK syncs with its provider: targeting reads them and never asks a device.
class SubscriptionRecords {
 public:
  // A device's SDK sent its record (push_hooks.h's pushTargetState). A record that is not one is
  // ignored.
  void update(const std::string& device, std::string_view record);

  // Every device of the fleet with its record, in the fleet's order; records of devices that
  // have gone are forgotten.
  std::vector<SubscriptionRecord> current(const std::vector<DeviceFleet::DeviceView>& views);
  // The records that carry external id `externalId`.
  std::vector<SubscriptionRecord> withExternalId(std::string_view externalId) const;

 private:
  std::map<std::string, SubscriptionRecord> records_;
};

// GET {base}/apps/{app_id}/users/by/external_id/{id}: the user as the provider answers it, made
// of the records that carry the id.
boost::json::object userView(std::string_view externalId, const std::vector<SubscriptionRecord>& records);

}  // namespace pushwren::sim::playground
