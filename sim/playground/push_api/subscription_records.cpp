/*
 * Keeps the push service's view of each device. update replaces a device's record wholesale from
 * the JSON its SDK sends. current merges those records with the fleet's live view and drops
 * records of devices no longer listed. withExternalId and userView answer the user lookup from the
 * kept records. Records are keyed by device id in a std::map, so they are walked in the ids' text
 * order, "10" before "2".
 */
#include "sim/playground/push_api/subscription_records.h"

#include <set>

#include <boost/json/parse.hpp>

#include "sim/playground/push_api/json_fields.h"
#include "sim/trace.h"

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace {

// Only a JSON true counts; a missing key, a string "true" or any other kind reads as false.
bool flag(const json::object& fields, std::string_view key) {
  const auto* value = fields.if_contains(key);
  return value && value->is_bool() && value->get_bool();
}

}  // namespace

void SubscriptionRecords::update(const std::string& device, std::string_view record) {
  boost::system::error_code ec;
  const auto parsed = json::parse(record, ec);
  const auto* fields = !ec ? parsed.if_object() : nullptr;
  // Unparsable or non-object text returns before records_ is touched, so the device's last good
  // record stays as it was.
  if (!fields) return;
  auto& kept = records_[device];
  kept.device = device;
  kept.known = true;
  // Every field is rewritten, so one the SDK leaves out falls back to empty or false instead of
  // keeping its old value.
  kept.sdkStarted = flag(*fields, "initialized");
  kept.appId = textField(*fields, "appId");
  kept.externalId = textField(*fields, "externalId");
  kept.subscriptionId = textField(*fields, "subscriptionId");
  kept.permission = textField(*fields, "permission").value_or("");
  kept.optedIn = flag(*fields, "optedIn");
  const auto* tags = fields->if_contains("tags");
  // Tags of any kind other than an object are read as no tags.
  kept.tags = tags && tags->is_object() ? tags->get_object() : json::object();
}

std::vector<SubscriptionRecord> SubscriptionRecords::current(const std::vector<DeviceFleet::DeviceView>& views) {
  std::vector<SubscriptionRecord> records;
  std::set<std::string> present;
  for (const auto& view : views) {
    present.insert(view.id);
    const auto found = records_.find(view.id);
    // A device whose SDK has not reported yet gets a default record with known false, which
    // reachOf turns into its not-yet-told reason.
    auto record = found != records_.end() ? found->second : SubscriptionRecord{};
    record.device = view.id;
    record.crash = view.crash;
    // A tab that shows a crashed app shows no web view.
    record.foreground = view.shown && !view.crash && !view.homeScreen;
    record.homeScreen = view.shown && view.homeScreen;
    records.push_back(std::move(record));
  }
  // Runs after the loop, so present holds every listed id. A device that leaves and later returns
  // starts again with no record.
  std::erase_if(records_, [&](const auto& entry) { return !present.contains(entry.first); });
  return records;
}

std::vector<SubscriptionRecord> SubscriptionRecords::withExternalId(std::string_view externalId) const {
  std::vector<SubscriptionRecord> found;
  for (const auto& [device, record] : records_) {
    // An unset external id never equals the asked one, so devices whose page has not logged in are
    // never returned.
    if (record.externalId == externalId) found.push_back(record);
  }
  return found;
}

json::object userView(std::string_view externalId, const std::vector<SubscriptionRecord>& records) {
  json::object tags;
  json::array subscriptions;
  for (const auto& record : records) {
    // Tags of all records merge into one object, a later record's value replacing an earlier one
    // under the same key.
    for (const auto& [key, value] : record.tags) tags[key] = value;
    subscriptions.push_back({{"id", orNull(record.subscriptionId)},
                             {"type", "iOSPush"},
                             {"enabled", record.optedIn && record.permission == "granted"},
                             {"notification_types", record.optedIn && record.permission == "granted" ? 1 : -2},
                             {"app_id", orNull(record.appId)},
                             {"device", record.device}});
  }
  return {{"properties", json::object{{"tags", std::move(tags)}}},
          {"identity", json::object{{"external_id", externalId}}},
          {"subscriptions", std::move(subscriptions)}};
}

}  // namespace pushwren::sim::playground
