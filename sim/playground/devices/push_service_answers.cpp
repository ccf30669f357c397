#include "sim/playground/devices/push_service_answers.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace pushwren::sim::playground {

std::string pushTargetState(ReferenceHost& host) {
  const auto sdk = host.sdk().state();
  const auto text = [](const std::optional<std::string>& value) {
    return value ? boost::json::value(*value) : boost::json::value(nullptr);
  };
  return boost::json::serialize(boost::json::object{
      {"appId", text(host.config().oneSignalV5AppId())},
      {"initialized", sdk.initialized},
      {"externalId", text(sdk.externalId)},
      {"tags", sdk.tags},
      {"subscriptionId", text(sdk.subscription.id)},
      {"permission", permissionName(sdk.permission)},
      {"optedIn", sdk.subscription.optedIn},
  });
}

boost::json::object ownSubscriptionStep(Inventions& inventions) {
  const auto id = inventions.uuid();
  return {{"do", "sdk"}, {"set", {{"pushSubscription", {{"id", id}}}}}};
}

}  // namespace pushwren::sim::playground
