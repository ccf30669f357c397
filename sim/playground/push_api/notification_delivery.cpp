#include "sim/playground/push_api/notification_delivery.h"

#include <algorithm>
#include <optional>

#include <boost/json/serialize.hpp>

#include "sim/trace.h"

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace {

// What a notification is to the tab that shows it: enough to list, draw and tap it.
json::object forTheTab(const ApiRequest& request) {
  const auto& asked = *request.request;
  return {{"id", request.id},
          {"title", orNull(asked.title)},
          {"body", orNull(asked.body)},
          {"additionalData", orNull(asked.data)},
          {"url", orNull(asked.url)}};
}

// What each device a request reaches is sent, made once for all of them.
struct Outgoing {
  explicit Outgoing(const ApiRequest& request) {
    const auto& asked = *request.request;
    notification = forTheTab(request);
    waitingMessage =
        json::serialize(json::object{{"type", "pushApi"}, {"event", "waiting"}, {"notification", notification}});
    foregroundMessage =
        json::serialize(json::object{{"type", "pushApi"}, {"event", "foreground"}, {"notification", notification}});
    step = json::serialize(notificationStep("notificationWillDisplay", request));
    listedStep = json::serialize(notificationStep("notificationListed", request));
    if (asked.badgeType != BadgeType::none) {
      badgeStep = json::serialize(
          json::object{{"do", "badge"}, {"type", badgeTypeName(asked.badgeType)}, {"count", asked.badgeCount}});
    }
  }
  json::object notification;
  std::string waitingMessage;
  std::string foregroundMessage;
  std::string step;
  std::string listedStep;
  std::optional<std::string> badgeStep;
};

}  // namespace

json::object notificationStep(std::string_view kind, const ApiRequest& request) {
  const auto& asked = *request.request;
  json::object step{{"do", kind}};
  if (asked.title) step["title"] = *asked.title;
  if (asked.body) step["body"] = *asked.body;
  if (asked.data) step["additionalData"] = *asked.data;
  return step;
}

bool neverArrived(const StepAnswer& answer) {
  return answer.status == 404 || answer.status == 409 || answer.status == 500 || answer.status == 503;
}

void NotificationDelivery::deliver(ApiRequest& request, const std::vector<SubscriptionRecord>& records,
                                   std::int64_t now) {
  std::optional<Outgoing> outgoing;
  for (const auto& each : request.reach) {
    if (!each.receives) continue;
    if (!outgoing) outgoing.emplace(request);
    const auto record =
        std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.device == each.device; });
    if (record == records.end()) continue;
    const auto& device = each.device;
    auto& delivery = request.delivered[device];
    const auto ignore = [](const StepAnswer&) {};
    // What reaches the device is a step of its session, so a replay shows it: the badge the
    // notification sets, and the notification listed when the app is not in the foreground.
    if (outgoing->badgeStep) fleet_.applyStepsToRunning(device, *outgoing->badgeStep, "api", ignore);
    if (!record->foreground) {
      if (auto* phone = fleet_.phone(device)) phone->list(outgoing->notification);
      fleet_.applyStepsToRunning(device, outgoing->listedStep, "api", ignore);
      fleet_.tellTab(device, outgoing->waitingMessage);
      delivery.state = DeviceDelivery::State::delivered;
      delivery.deliveredAt = now;
      delivery.how = record->crash        ? "waiting in the notification list (its app has crashed: a tap starts it)"
                     : record->homeScreen ? "waiting in the notification list (the tab shows the home screen)"
                                          : "waiting in the notification list (no tab shows the device)";
      continue;
    }
    delivery.state = DeviceDelivery::State::onItsWay;
    // The tab hears which notification it is before the step's lines reach it, so a tap on its
    // banner is counted for this one.
    fleet_.tellTab(device, outgoing->foregroundMessage);
    fleet_.applyStepsToRunning(device, outgoing->step, "api",
                               [answered = answered_, number = request.number, device](const StepAnswer& answer) {
                                 answered(number, device, answer);
                               });
  }
}

}  // namespace pushwren::sim::playground
