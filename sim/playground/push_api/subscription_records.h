#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/push_api/subscription_record.h"

namespace pushwren::sim::playground {

// One record per device, kept current by the records the devices' SDKs send as they change, the
// way an SDK syncs with its provider: targeting reads them and never asks a device.
class SubscriptionRecords {
 public:
  // A device's SDK sent its record (push_service_answers.h's pushTargetState). A record that is not one is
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
