/*
 * Keeps the push API's requests in a deque, oldest first, with a byte estimate per request and a
 * running total, and builds the JSON views read back from them. add numbers a request and sizes
 * it, changed must follow any growth so bytes_ stays the sum of stored sizes, and both then drop
 * finished requests from the oldest end until count and bytes fit, sparing the request just
 * touched. roomToSchedule bounds waiting requests separately, as makeRoom never drops them. The
 * views derive their counts from each request's delivered map, and panelView is built from
 * devicesView's rows.
 */
#include "sim/playground/push_api/notification_store.h"

#include <algorithm>
#include <ctime>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "sim/trace.h"

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace {

// What the panel quotes of a notification's own texts: the whole is in the provider's view.
constexpr std::size_t kLongestPanelText = 256;
// Most ignored fields or errors the panel names; the rest are summed up in one line.
constexpr std::size_t kMostNamed = 10;

// Absent text becomes JSON null.
json::value shortText(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  if (text->size() <= kLongestPanelText) return json::string(*text);
  // Cutting at byte 256 could split a UTF-8 character, so the cut backs up over continuation bytes
  // (10xxxxxx) to a character's first byte: a three-byte character starting at byte 255 gives a
  // cut at 255 and is dropped whole.
  auto cut = kLongestPanelText;
  while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80) --cut;
  // The three-byte ellipsis goes beyond the limit, so a quoted text can reach 259 bytes.
  return json::string(text->substr(0, cut) + "…");
}

json::array strings(const std::vector<std::string>& items, std::size_t most) {
  json::array array;
  // Each listed item is also cut by shortText.
  for (std::size_t i = 0; i < items.size() && i < most; ++i) array.emplace_back(shortText(items[i]));
  // With 13 items and most 10, ten are listed, then one line built from countText(3).
  if (items.size() > most) array.emplace_back("... and " + countText(items.size() - most) + " more");
  return array;
}

// Only devices with an entry in delivered are counted; ones never sent to do not figure.
std::size_t counted(const ApiRequest& request, DeviceDelivery::State state) {
  std::size_t count = 0;
  for (const auto& [device, delivery] : request.delivered) count += delivery.state == state ? 1 : 0;
  return count;
}

std::size_t opened(const ApiRequest& request) {
  std::size_t count = 0;
  // A device counts once however often it was tapped, since openedAt is one value per device.
  for (const auto& [device, delivery] : request.delivered) count += delivery.openedAt ? 1 : 0;
  return count;
}

// Capacity rather than size, plus the string object itself, as a rough estimate.
std::size_t textBytes(const std::string& text) { return sizeof(std::string) + text.capacity(); }

std::size_t textBytes(const std::optional<std::string>& text) { return text ? textBytes(*text) : 0; }

std::size_t textBytes(const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const auto& each : texts) bytes += textBytes(each);
  return bytes;
}

// A parsed JSON value takes about twice its text.
std::size_t jsonBytes(const json::object& object) { return 2 * json::serialize(object).size(); }

}  // namespace

// Formats in UTC; 0 gives "1970-01-01T00:00:00Z".
std::string isoTime(std::int64_t unixSeconds) {
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::size_t approximateBytes(const ApiRequest& request) {
  // sizeof(ApiRequest) covers the fixed members; only what they own outside it is added.
  std::size_t bytes = sizeof(ApiRequest) + textBytes(request.id) + textBytes(request.errors);
  if (const auto& asked = request.request) {
    bytes += jsonBytes(asked->contents) + jsonBytes(asked->headings) + textBytes(asked->body) +
             textBytes(asked->title) + textBytes(asked->url) + textBytes(asked->ignoredFields);
    // data is optional and only counted when present.
    if (asked->data) bytes += jsonBytes(*asked->data);
    const auto& targeting = asked->targeting;
    bytes += textBytes(targeting.ids) + textBytes(targeting.includedSegments) + textBytes(targeting.excludedSegments);
    for (const auto& group : targeting.filterGroups) {
      for (const auto& filter : group) bytes += sizeof(TagFilter) + filter.key.capacity() + filter.value.capacity();
    }
  }
  for (const auto& each : request.reach) {
    bytes += sizeof(Reach) + textBytes(each.device) + textBytes(each.why) + textBytes(each.subscriptionId) +
             textBytes(each.externalId);
  }
  for (const auto& [device, delivery] : request.delivered) {
    bytes += 64 + sizeof(DeviceDelivery) + device.capacity() + delivery.how.capacity();
  }
  return bytes;
}

// Refused or canceled requests are finished at once; otherwise it must not be waiting and no
// device may be on its way. One that reached nobody has an empty delivered map, so it is finished
// once it is no longer scheduled.
bool finished(const ApiRequest& request) {
  if (!request.errors.empty() || request.canceled) return true;
  return !request.scheduled && deliveriesOnTheirWay(request) == 0;
}

ApiRequest& NotificationStore::add(ApiRequest request) {
  // Numbers start at 1 and are never reused, so byNumber on a dropped request finds nothing.
  request.number = ++lastNumber_;
  request.bytes = approximateBytes(request);
  bytes_ += request.bytes;
  requests_.push_back(std::move(request));
  // The new request is passed as staying so it survives this pass even when finished, as a refused
  // one is; back() is taken only after makeRoom has erased others.
  makeRoom(lastNumber_);
  return requests_.back();
}

void NotificationStore::changed(ApiRequest& request) {
  // Old size out, new size in, so bytes_ stays the sum over stored requests.
  bytes_ -= request.bytes;
  request.bytes = approximateBytes(request);
  bytes_ += request.bytes;
  makeRoom(request.number);
}

// The request `staying` stays while its caller holds it.
void NotificationStore::makeRoom(std::uint64_t staying) {
  // Stops as soon as both bounds hold: with 1001 requests whose oldest is finished, only that one
  // goes. When every request left is waiting, on its way or staying, the store stays over its
  // bounds.
  for (auto each = requests_.begin(); each != requests_.end() && (requests_.size() > kKept || bytes_ > kKeptBytes);) {
    if (each->number != staying && finished(*each)) {
      bytes_ -= each->bytes;
      each = requests_.erase(each);
    } else {
      ++each;
    }
  }
}

std::optional<std::string> NotificationStore::roomToSchedule(std::size_t bytes) const {
  std::size_t count = 0;
  std::size_t held = 0;
  for (const auto& each : requests_) {
    // Only requests still waiting count; sent or canceled ones are not held against the bound.
    if (!each.scheduled) continue;
    ++count;
    held += each.bytes;
  }
  // Checked before adding: the 1000th waiting request is accepted, the next refused.
  if (count >= kMostScheduled) {
    return "Too many scheduled notifications: " + std::to_string(count) +
           " are waiting for their send_after, the most this service keeps; send this one once some have gone out, "
           "or cancel some";
  }
  // The new request's bytes count: with 15 MiB held a 2 MiB request is refused. The shift
  // truncates, so 16.9 MiB is shown as 16.
  if (held + bytes > kMostScheduledBytes) {
    return "Too many scheduled notifications: those waiting for their send_after take " + std::to_string(held >> 20) +
           " MiB, and at most " + std::to_string(kMostScheduledBytes >> 20) +
           " MiB are kept; send this one once some have gone out, or cancel some";
  }
  return std::nullopt;
}

ApiRequest* NotificationStore::find(std::string_view id) {
  // An empty id never matches, so a request whose id was cleared cannot be found by id.
  if (id.empty()) return nullptr;
  for (auto& request : requests_) {
    if (request.id == id) return &request;
  }
  return nullptr;
}

ApiRequest* NotificationStore::byNumber(std::uint64_t number) {
  for (auto& request : requests_) {
    if (request.number == number) return &request;
  }
  return nullptr;
}

std::size_t deliveriesOnTheirWay(const ApiRequest& request) {
  return counted(request, DeviceDelivery::State::onItsWay);
}

json::object providerView(const ApiRequest& request, const std::string& appId) {
  const auto& asked = *request.request;
  // receivedAt is in milliseconds; the provider's times are Unix seconds.
  const auto queuedAt = request.receivedAt / 1000;
  // "errored" is always 0, and a request with no send_after reports its queued_at there.
  return {
      {"id", request.id},
      {"app_id", appId},
      {"contents", asked.contents},
      {"headings", asked.headings},
      {"data", orNull(asked.data)},
      {"url", orNull(asked.url)},
      {"successful", counted(request, DeviceDelivery::State::delivered)},
      {"failed", counted(request, DeviceDelivery::State::failed)},
      {"errored", 0},
      {"converted", opened(request)},
      {"remaining", deliveriesOnTheirWay(request)},
      {"queued_at", queuedAt},
      {"send_after", asked.sendAfter.value_or(queuedAt)},
      {"completed_at", orNull(request.completedAt)},
      {"canceled", request.canceled},
  };
}

json::object providerList(const NotificationStore& store, const std::string& appId, std::size_t limit,
                          std::size_t offset) {
  json::array notifications;
  std::size_t total = 0;
  // Newest first. NOLINTNEXTLINE(modernize-loop-convert): clang 14 cannot read libstdc++ 12's views
  for (auto each = store.all().rbegin(); each != store.all().rend(); ++each) {
    // Requests without an id are neither listed nor counted in total_count.
    if (each->id.empty()) continue;
    // total counts every request with an id while only the window is built: with 8 of them, offset
    // 5 and limit 2, the 6th and 7th newest are returned and total_count is 8.
    if (total >= offset && notifications.size() < limit) notifications.push_back(providerView(*each, appId));
    ++total;
  }
  return {{"total_count", total}, {"offset", offset}, {"limit", limit}, {"notifications", std::move(notifications)}};
}

json::object devicesView(const ApiRequest& request) {
  json::array devices;
  for (const auto& each : request.reach) {
    json::object row{{"device", each.device},
                     {"subscription_id", orNull(each.subscriptionId)},
                     {"external_id", orNull(each.externalId)},
                     {"received", false},
                     {"why", nullptr},
                     {"how", nullptr},
                     {"delivered_at", nullptr},
                     {"opened_at", nullptr}};
    const auto delivery = request.delivered.find(each.device);
    // A device the targeting skipped gets its reason; a receiving one with an entry gets its
    // state; a receiving one with no entry keeps the nulls.
    if (!each.receives) {
      row["why"] = each.why;
    } else if (delivery != request.delivered.end()) {
      const auto& got = delivery->second;
      row["received"] = got.state == DeviceDelivery::State::delivered;
      if (got.state == DeviceDelivery::State::failed) row["why"] = got.how;
      // A failed device carries its reason in both "why" and "how".
      row["how"] = got.state == DeviceDelivery::State::onItsWay ? "on its way" : got.how;
      row["delivered_at"] = orNull(got.deliveredAt);
      row["opened_at"] = orNull(got.openedAt);
    }
    devices.push_back(std::move(row));
  }
  return {{"id", request.id}, {"devices", std::move(devices)}};
}

json::object panelView(const ApiRequest& request) {
  json::array reached;
  json::array notReached;
  std::size_t recipients = 0;
  // Read back from devicesView so the panel and the provider's device list agree on every device.
  const auto devices = devicesView(request).at("devices").as_array();
  for (const auto& row : devices) {
    const auto& each = row.as_object();
    // A string "how" means the device has an entry, so devices on their way or failed count as
    // recipients too.
    if (each.at("how").is_string()) {
      ++recipients;
      reached.push_back({{"device", each.at("device")}, {"how", each.at("how")}});
      continue;
    }
    // One line for every device with the same reason.
    auto same = std::find_if(notReached.begin(), notReached.end(),
                             [&](const json::value& line) { return line.at("why") == each.at("why"); });
    if (same == notReached.end()) {
      notReached.push_back({{"devices", json::array{each.at("device")}}, {"why", each.at("why")}});
    } else {
      same->as_object()["devices"].as_array().push_back(each.at("device"));
    }
  }
  std::string outcome;
  // Refused before canceled before scheduled: a scheduled request shows its time only while it
  // waits.
  if (!request.errors.empty()) {
    outcome = "refused (HTTP 400): nothing was sent";
  } else if (request.canceled) {
    outcome = "canceled: it was never sent";
  } else if (request.scheduled) {
    // scheduled is only set in create when sendAfter is present, so this value is there.
    outcome = "scheduled for " + isoTime(*request.request->sendAfter);
  } else if (recipients == 0) {
    // recipients counts devices with an entry, so zero means nobody was sent it.
    outcome = "reached nobody: \"All included players are not subscribed\"";
  } else {
    // For example "sent to 3 of 4 devices", where 4 is every device targeting went over.
    outcome = "sent to " + std::to_string(recipients) + " of " + std::to_string(request.reach.size()) +
              (request.reach.size() == 1 ? " device" : " devices");
  }
  const auto& asked = request.request;
  return {
      {"number", request.number},
      {"time", isoTime(request.receivedAt / 1000)},
      {"id", request.id},
      {"targeting", asked ? json::value(describeTargeting(asked->targeting)) : json::value(nullptr)},
      {"title", asked ? shortText(asked->title) : json::value(nullptr)},
      {"body", asked ? shortText(asked->body) : json::value(nullptr)},
      {"url", asked ? shortText(asked->url) : json::value(nullptr)},
      {"outcome", outcome},
      {"ignored", asked ? strings(asked->ignoredFields, kMostNamed) : json::array()},
      {"errors", strings(request.errors, kMostNamed)},
      {"recipients", std::move(reached)},
      {"notReached", std::move(notReached)},
      {"taps", opened(request)},
  };
}

}  // namespace pushwren::sim::playground
