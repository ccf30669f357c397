/*
 * Reports the SDK's state and configured app id as one JSON object, with absent values as null
 * through orNull, and builds an sdk step that sets the push subscription's id to one newly
 * invented by `inventions`.
 */
#include "sim/playground/devices/push_service_answers.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "sim/trace.h"

namespace pushwren::sim::playground {

std::string pushTargetState(ReferenceHost& host) {
  const auto sdk = host.sdk().state();
  return boost::json::serialize(boost::json::object{
      {"appId", orNull(host.config().oneSignalV5AppId())},
      {"initialized", sdk.initialized},
      {"externalId", orNull(sdk.externalId)},
      {"tags", sdk.tags},
      {"subscriptionId", orNull(sdk.subscription.id)},
      {"permission", permissionName(sdk.permission)},
      {"optedIn", sdk.subscription.optedIn},
  });
}

boost::json::object ownSubscriptionStep(Inventions& inventions) {
  // Each call draws a new id, so repeated steps set different subscriptions.
  const auto id = inventions.uuid();
  return {{"do", "sdk"}, {"set", {{"pushSubscription", {{"id", id}}}}}};
}

}  // namespace pushwren::sim::playground
