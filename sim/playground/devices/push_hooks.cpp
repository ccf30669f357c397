/*
 * Answers a push target's hooks against the reference host: a JSON snapshot of the SDK's state and
 * the configured app id, a badge change read from a JSON body, and an sdk step that gives the push
 * subscription a freshly invented id. The badge hook returns text saying what is wrong, or an
 * empty string when it applied.
 */
#include "sim/playground/devices/push_hooks.h"

#include <algorithm>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace pushwren::sim::playground {

std::string pushTargetState(ReferenceHost& host) {
  const auto sdk = host.sdk().state();
  // An absent value becomes JSON null instead of being left out.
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

std::string applyNotificationBadge(ReferenceHost& host, std::string_view body) {
  boost::system::error_code ec;
  const auto parsed = boost::json::parse(body, ec);
  const auto* fields = !ec ? parsed.if_object() : nullptr;
  const auto* type = fields ? fields->if_contains("type") : nullptr;
  const auto* count = fields ? fields->if_contains("count") : nullptr;
  // The count must parse as a signed integer: 2.0 is a double and is refused.
  if (!type || !type->is_string() || !count || !count->is_int64()) return R"(a badge is {"type", "count"})";
  auto& application = host.application();
  auto badge = count->get_int64();
  // Increase adds to the current badge: 3 and a count of 2 give 5.
  if (type->get_string() == "Increase") {
    badge += application.applicationIconBadgeNumber();
  } else if (type->get_string() != "SetTo") {
    return "a badge's type is SetTo or Increase";
  }
  // A negative result is set as 0; the qualified name calls UIApplication's own setter and skips
  // any override.
  application.UIApplication::setApplicationIconBadgeNumber(static_cast<long>(std::max<std::int64_t>(badge, 0)));
  return {};
}

boost::json::object ownSubscriptionStep(Inventions& inventions) {
  // Each call draws a new id from `inventions`, so every such step sets a different subscription.
  const auto id = inventions.uuid();
  return {{"do", "sdk"}, {"set", {{"pushSubscription", {{"id", id}}}}}};
}

}  // namespace pushwren::sim::playground
