#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/playground/push_api/notification_request.h"
#include "sim/playground/push_api/targeting.h"

namespace pushwren::sim::playground {

// What became of a notification on one device it was sent to.
struct DeviceDelivery {
  enum class State { onItsWay, delivered, failed };
  State state = State::onItsWay;
  std::string how;                          // "shown as a banner", why it failed, ...
  std::optional<std::int64_t> deliveredAt;  // Unix seconds
  std::optional<std::int64_t> openedAt;
};

// One request to the push API, from its arrival on: what was asked, who it reached and what
// each device did with it, and how often it was tapped.
struct ApiRequest {
  std::uint64_t number = 0;
  std::int64_t receivedAt = 0;  // Unix milliseconds
  std::string id;               // the notification's id; empty when it was refused or reached nobody
  std::vector<std::string> errors;
  std::optional<NotificationRequest> request;
  bool scheduled = false;  // waiting for its send_after
  bool canceled = false;
  std::optional<std::int64_t> completedAt;          // Unix seconds
  std::vector<Reach> reach;                         // once it went out
  std::map<std::string, DeviceDelivery> delivered;  // device -> what became of it there
  std::size_t bytes = 0;                            // roughly what it takes in memory, set by the store
};

// A delivery to every device it went to is over (delivered or failed), or it was canceled or
// refused: the store may drop it to make room. A scheduled one, or one on its way, stays.
bool finished(const ApiRequest& request);

// The requests of this playground's life, for reading back and for the panel. Bounded in count
// and in bytes: past either bound the oldest finished requests go, never a scheduled one or one
// still on its way (those are bounded where they are made: kMostScheduled, and each device's
// queue of questions).
class NotificationStore {
 public:
  static constexpr std::size_t kKept = 1000;
  static constexpr std::size_t kKeptBytes = std::size_t{24} << 20;
  // Scheduled notifications waiting for their time; a new one past these is refused.
  static constexpr std::size_t kMostScheduled = 1000;
  static constexpr std::size_t kMostScheduledBytes = std::size_t{16} << 20;

  ApiRequest& add(ApiRequest request);
  // The request has grown (its reach, its deliveries): its size is taken again, and room made.
  void changed(ApiRequest& request);
  ApiRequest* find(std::string_view id);
  ApiRequest* byNumber(std::uint64_t number);
  const std::deque<ApiRequest>& all() const { return requests_; }
  std::size_t bytes() const { return bytes_; }
  // Why a scheduled request of `bytes` cannot be kept now, or nothing when it can.
  std::optional<std::string> roomToSchedule(std::size_t bytes) const;

 private:
  void makeRoom(std::uint64_t staying);

  std::deque<ApiRequest> requests_;
  std::uint64_t lastNumber_ = 0;
  std::size_t bytes_ = 0;
};

// Roughly what a request takes in memory: what it asked, its reasons and deliveries.
std::size_t approximateBytes(const ApiRequest& request);

// How many devices the request went to have not had it yet.
std::size_t deliveriesOnTheirWay(const ApiRequest& request);

// GET {base}/notifications/{id}: the provider's view of one notification.
boost::json::object providerView(const ApiRequest& request, const std::string& appId);
// GET {base}/notifications: the notifications, newest first, `limit` from `offset`.
boost::json::object providerList(const NotificationStore& store, const std::string& appId, std::size_t limit,
                                 std::size_t offset);
// GET {base}/notifications/{id}/devices: every device the request was targeted over, with its
// subscription id, external id, whether it received it, why not, and when it was delivered and
// opened: {"id", "devices": [{"device", "subscription_id", "external_id", "received", "why", "how",
// "delivered_at", "opened_at"}]}.
boost::json::object devicesView(const ApiRequest& request);
// What the panel shows of a request, made of devicesView: {"number", "time", "id", "targeting",
// "outcome", "ignored", "errors", "recipients": [{"device", "how"}], "notReached": [{"devices":
// [...], "why"}], "taps"}. Devices not reached for the same reason are named together.
boost::json::object panelView(const ApiRequest& request);

// "2026-12-11T09:30:00Z".
std::string isoTime(std::int64_t unixSeconds);

}  // namespace pushwren::sim::playground
