#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/json/object.hpp>
#include <boost/url/url_view.hpp>

#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/invented/inventions.h"
#include "sim/playground/push_api/notification_delivery.h"
#include "sim/playground/push_api/notification_store.h"
#include "sim/playground/push_api/subscription_records.h"

namespace pushwren::sim::playground {

// The push service a developer's backend calls, shaped like the provider's REST API, answering
// under /__pushwren/api (and /__pushwren/api/api/v1 for clients that use the older path):
//   POST   /notifications               create a notification: answered at once, delivered after
//   GET    /notifications?app_id=       the notifications sent, newest first (limit, offset)
//   GET    /notifications/ID?app_id=    one notification: successful, failed, converted (taps),
//                                       remaining, canceled, ...
//   DELETE /notifications/ID?app_id=    cancels a scheduled notification
//   GET    /notifications/ID/devices?app_id=
//                                       every device with whether it received it, and why not
//   GET    /apps/APP/users/by/external_id/ID
//                                       the user: its tags and its devices' subscriptions
// and, for the playground's own shell:
//   GET  /requests?device=ID[&before=N] the requests as the panel shows them, newest first, a page
//                                       at most kLargestPage long ("more" says whether older ones
//                                       follow, from `before` the oldest number shown), with the
//                                       notifications waiting in that device's notification list
//   POST /screen?device=ID              {"home": true|false}: the tab shows the home screen, or the app
//   POST /opened?device=ID              {"id": ...}: the person tapped that notification on the device
//
// The service keeps one record per device (subscription_records.h), which the device's SDK keeps
// current, and targets those (targeting.h): a send never waits for a device. Delivery follows
// the answer (notification_delivery.h); a tap is a notificationClick step, or the relaunch of a
// crashed app from that notification. Every step goes to the device with "api" as its source, so
// its session replays. What the service keeps is bounded (notification_store.h). Tabs hear of each
// request as {"type": "pushApi", "event": "request", "request": {...}} (notification_store.h's
// panelView), once every device it went to has it, and of their own notifications as
// {"type": "pushApi", "event": "foreground" | "waiting", "notification": {...}}.
class PushApi {
 public:
  static constexpr std::string_view kPrefix = "/__pushwren/api";

  struct Answer {
    unsigned status;
    std::string body;
  };
  // Unix milliseconds; the inventions' clock unless a test gives another.
  using Clock = std::function<std::int64_t()>;

  // The largest page of GET /requests, in bytes.
  static constexpr std::size_t kLargestPage = std::size_t{1} << 20;

  // `seed`: serve's --seed, which makes the notifications' ids and times the same run to run.
  PushApi(boost::asio::io_context& io, DeviceFleet& fleet, std::string appId, Clock clock = nullptr,
          std::optional<std::uint64_t> seed = std::nullopt);
  ~PushApi();
  PushApi(const PushApi&) = delete;
  PushApi& operator=(const PushApi&) = delete;

  const std::string& appId() const { return appId_; }

  // A request whose target starts with kPrefix; `target` is what follows it (path and query).
  void handle(boost::beast::http::verb method, std::string_view target, const std::string& body,
              std::function<void(Answer)> answer);

 private:
  // A request as a route of the push API hears it: its target, the parts its route's pattern
  // holds, its body, how to answer it, and the device it names with ?device=.
  struct Call {
    const boost::urls::url_view& target;
    std::vector<std::string_view> parts;
    const std::string& body;
    std::function<void(Answer)> answer;
    std::string device;
  };
  struct Route {
    boost::beast::http::verb method;
    std::string_view pattern;
    bool appOnly;
    std::function<void(PushApi&, const Call&)> handler;
  };
  static const std::vector<Route>& routes();

  void create(const std::string& body, const std::function<void(Answer)>& answer);
  std::string sendOut(std::uint64_t number);
  void answered(std::uint64_t number, const std::string& device, const StepAnswer& answer);
  void schedule(std::uint64_t number, std::int64_t atMillis);
  Answer cancel(const std::string& id);
  Answer user(const std::string& externalId);
  void opened(const std::string& device, const std::string& body, std::function<void(Answer)> answer);
  void screen(const std::string& device, const std::string& body, const std::function<void(Answer)>& answer);
  Answer panelAnswer(const std::string& device, std::uint64_t before);
  void showInPanel(const ApiRequest& request);

  boost::asio::io_context& io_;
  DeviceFleet& fleet_;
  std::string appId_;
  Clock clock_;
  NotificationStore store_;
  SubscriptionRecords records_;
  NotificationDelivery delivery_;
  Inventions inventions_;
  std::map<std::uint64_t, std::unique_ptr<boost::asio::steady_timer>> scheduled_;
  std::set<std::uint64_t> panelChanges_;  // requests the tabs are to hear of
  boost::asio::steady_timer panelTimer_;
};

}  // namespace pushwren::sim::playground
