// What the push API asks of the fleet: which devices there are, their phones, steps for one,
// a message to the tabs.
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "sim/playground/devices/device_fleet.h"

namespace pushwren::sim::playground {

// One view per device in devices_ order, which is by device number, crashed devices included, with
// homeScreen read from the phone state the fleet holds for it.
std::vector<DeviceFleet::DeviceView> DeviceFleet::deviceViews() const {
  std::vector<DeviceView> views;
  for (const auto& [number, device] : devices_) {
    views.push_back({device.id, device.shown, device.crash, device.phone.homeScreen});
  }
  return views;
}

PhoneState* DeviceFleet::phone(const std::string& id) {
  auto* device = find(id);
  return device ? &device->phone : nullptr;
}

void DeviceFleet::applyStepsToRunning(const std::string& id, std::string body, std::string source,
                                      std::function<void(StepAnswer)> answer) {
  auto* device = find(id);
  // A device without a process counts as absent and gets 404; no relaunch is attempted here.
  if (!device || !device->process) {
    return answer({404, boost::json::serialize(boost::json::object{{"error", "no device \"" + id + "\""}})});
  }
  if (device->crash) {
    return answer({409, boost::json::serialize(boost::json::object{{"error", "device " + id + " has crashed"}})});
  }
  // The source goes as the frame's argument and the body goes through as it is.
  ask(*device, {FrameKind::steps, 0, std::move(source), std::move(body)}, std::move(answer));
}

void DeviceFleet::tellTab(const std::string& id, std::string message) {
  // Only a device a tab shows now is told; a message for a device without a tab is dropped.
  if (const auto* device = find(id); device && device->shown) tell(*device, std::move(message));
}

void DeviceFleet::tellEveryTab(const std::string& message) {
  for (const auto& [number, device] : devices_) {
    if (device.shown) tell(device, message);
  }
}

}  // namespace pushwren::sim::playground
