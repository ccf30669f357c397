#pragma once

#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "sim/host/reference_host.h"
#include "sim/playground/invented/inventions.h"

namespace pushwren::sim::playground {

// What a device answers the playground's push service (push_api/) with, beside its steps' answers:
// the record the service targets it by, and its own subscription.

// The record the push service targets a device by, as JSON: {"appId", "initialized",
// "externalId", "tags", "subscriptionId", "permission", "optedIn"}. The device sends it whenever
// it changes.
std::string pushTargetState(ReferenceHost& host);

// The `sdk` step that gives a device its own push subscription id at its start, so the push
// service can target it by subscription. Nothing else of the subscription changes.
boost::json::object ownSubscriptionStep(Inventions& inventions);

}  // namespace pushwren::sim::playground
