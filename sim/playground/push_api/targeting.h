#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/playground/push_api/notification_request.h"
#include "sim/playground/push_api/subscription_record.h"

namespace pushwren::sim::playground {

class RequestReader;

// Whether a device receives a request, and when it does not, why in plain words; with the
// identity its record had then.
struct Reach {
  std::string device;
  bool receives = false;
  std::string why;
  std::optional<std::string> subscriptionId;
  std::optional<std::string> externalId;
};

// Who receives a notification of app `appId` with `targeting`, device by device: every device
// whose record matches, whose app is that app and has started the push SDK, whose permission is
// granted and whose push subscription is opted in. The first reason that holds is the one given.
// However many ids or conditions a request names, a reason names a few of them and counts the
// rest.
std::vector<Reach> reachOf(const Targeting& targeting, const std::string& appId,
                           const std::vector<SubscriptionRecord>& records);

// The targeting as a person reads it: `external id "alice"`, `segments "Subscribed Users"`, ...,
// a few of its ids and the count of the rest.
std::string describeTargeting(const Targeting& targeting);

// Reads which devices a request is for: exactly one of include_aliases (with target_channel
// "push"), include_subscription_ids, included_segments (with excluded_segments) and filters. Each
// mode is read, described and matched by its own type in targeting.cpp.
void readTargeting(RequestReader& reader, Targeting& targeting);

// 1998 -> "1,998".
std::string countText(std::size_t number);

}  // namespace pushwren::sim::playground
