/*
 * Exercises NotificationStore and the JSON views built from its ApiRequest records. providerView
 * and providerList give the provider-style answer for one request or for many. devicesView lists
 * each device's outcome, and panelView gives the playground panel's summary. The sentTo helper
 * builds a finished request with fixed content and marks each reached device delivered, so each
 * test only varies the reach and the delivery states. The later tests check the store's bounds: a
 * count cap, a byte cap that drops only finished requests, and the limits roomToSchedule reports
 * for scheduled ones.
 */
#include <gtest/gtest.h>

#include "sim/playground/push_api/notification_store.h"

#include <boost/json/parse.hpp>

namespace pushwren::sim::playground {
namespace {

// A device the targeting reached. The fields run device, receives, reason, subscription id and
// external id, the order the devicesView test fills them in, so here there is no reason and both
// ids are empty.
Reach reached(std::string device) { return {std::move(device), true, "", std::nullopt, std::nullopt}; }

Reach missed(std::string device, std::string why) {
  return {std::move(device), false, std::move(why), std::nullopt, std::nullopt};
}

// Builds a request sent to the external id "alice" with "ttl" as an ignored field. Only devices
// whose reach says they receive get an entry in delivered, so a missed device has no delivery at
// all. receivedAt is in milliseconds, while completedAt and the delivery time are in seconds.
ApiRequest sentTo(std::string id, std::vector<Reach> reach) {
  ApiRequest request;
  request.id = std::move(id);
  // Milliseconds: the views read it back as 1796981400 seconds, and the trailing 250 is dropped.
  request.receivedAt = 1796981400250;
  NotificationRequest asked;
  asked.contents = {{"en", "Hello"}};
  asked.body = "Hello";
  asked.data = boost::json::object{{"story", 7}};
  asked.targeting.mode = Targeting::Mode::externalIds;
  asked.targeting.ids = {"alice"};
  asked.ignoredFields = {"ttl"};
  request.request = asked;
  request.reach = std::move(reach);
  for (const auto& each : request.reach) {
    if (each.receives)
      request.delivered[each.device] = {DeviceDelivery::State::delivered, "shown as a banner", 1796981401,
                                        std::nullopt};
  }
  request.completedAt = 1796981401;
  return request;
}

// One device is reached and opened, and one is missed. successful and converted are 1 and
// remaining is 0, since the missed device never got a delivery entry to wait on.
TEST(NotificationStore, ReadsBackAsTheProviderDoes) {
  NotificationStore store;
  auto& stored = store.add(sentTo("n-1", {reached("1"), missed("2", R"(no external id "alice": it has "bob")")}));
  // add returns a reference to the stored record, so openedAt set through it is what find sees,
  // and it is what makes converted 1.
  stored.delivered["1"].openedAt = 1796981402;
  const auto view = providerView(*store.find("n-1"), "playground-app");
  EXPECT_EQ(view.at("id"), "n-1");
  EXPECT_EQ(view.at("app_id"), "playground-app");
  EXPECT_EQ(view.at("contents"), (boost::json::object{{"en", "Hello"}}));
  EXPECT_EQ(view.at("data"), (boost::json::object{{"story", 7}}));
  EXPECT_EQ(view.at("successful"), 1u);
  EXPECT_EQ(view.at("converted"), 1u);
  EXPECT_EQ(view.at("remaining"), 0u);
  // queued_at is receivedAt divided by 1000: 1796981400250 ms gives 1796981400.
  EXPECT_EQ(view.at("queued_at"), 1796981400);
  EXPECT_EQ(view.at("send_after"), 1796981400);  // sent at once
  EXPECT_EQ(view.at("completed_at"), 1796981401);
  EXPECT_EQ(view.at("canceled"), false);
}

// Device 2 gets a default-constructed DeviceDelivery, which counts as remaining. Device 3's failed
// one counts as failed, and only device 1, left delivered by sentTo, counts as successful.
TEST(NotificationStore, CountsWhatIsOnItsWayAsRemaining) {
  NotificationStore store;
  auto request = sentTo("n-1", {reached("1"), reached("2"), reached("3")});
  request.delivered["2"] = {};
  request.delivered["3"] = {DeviceDelivery::State::failed, "failed: device 3 crashed on the way", std::nullopt,
                            std::nullopt};
  const auto view = providerView(store.add(std::move(request)), "playground-app");
  EXPECT_EQ(view.at("successful"), 1u);
  EXPECT_EQ(view.at("remaining"), 1u);
  EXPECT_EQ(view.at("failed"), 1u);
}

TEST(NotificationStore, ListsEveryDeviceWithWhetherItReceivedAndWhyNot) {
  NotificationStore store;
  auto request = sentTo("n-1", {{"1", true, "", "sub-1", "alice"},
                                {"2", false, "not opted in", "sub-2", std::nullopt},
                                {"3", true, "", "sub-3", "carol"}});
  // Device 2 was missed and has no delivery, so its how, delivered_at and opened_at come out null.
  // Device 3 was reached but failed, so received turns false and the failure text fills both why
  // and how.
  request.delivered["1"].openedAt = 1796981405;
  request.delivered["3"] = {DeviceDelivery::State::failed, "failed: it ended", std::nullopt, std::nullopt};
  const auto view = devicesView(store.add(std::move(request)));
  EXPECT_EQ(view, boost::json::parse(R"({"id": "n-1", "devices": [
    {"device": "1", "subscription_id": "sub-1", "external_id": "alice", "received": true, "why": null,
     "how": "shown as a banner", "delivered_at": 1796981401, "opened_at": 1796981405},
    {"device": "2", "subscription_id": "sub-2", "external_id": null, "received": false, "why": "not opted in",
     "how": null, "delivered_at": null, "opened_at": null},
    {"device": "3", "subscription_id": "sub-3", "external_id": "carol", "received": false, "why": "failed: it ended",
     "how": "failed: it ended", "delivered_at": null, "opened_at": null}]})"));
}

TEST(NotificationStore, ShowsThePanelWhoWasReachedAndWhyTheOthersWereNot) {
  NotificationStore store;
  // The panel's time is receivedAt written as a UTC timestamp in whole seconds.
  const auto view = panelView(store.add(sentTo("n-1", {reached("1"), missed("2", "not opted in")})));
  EXPECT_EQ(view.at("time"), "2026-12-11T09:30:00Z");
  EXPECT_EQ(view.at("targeting"), R"(external id "alice")");
  // The count is recipients over all devices in reach: device 1 of devices 1 and 2.
  EXPECT_EQ(view.at("outcome"), "sent to 1 of 2 devices");
  EXPECT_EQ(view.at("recipients"), (boost::json::array{{{"device", "1"}, {"how", "shown as a banner"}}}));
  EXPECT_EQ(view.at("notReached"), boost::json::parse(R"([{"devices": ["2"], "why": "not opted in"}])"));
  EXPECT_EQ(view.at("ignored"), (boost::json::array{"ttl"}));

  // A reason shared by several devices is said once, with the devices it covers.
  const auto nobody = panelView(
      store.add(sentTo("", {missed("1", "not opted in"), missed("2", "no tag"), missed("3", "not opted in")})));
  // With an empty id nothing was sent, so the outcome quotes the provider's error text instead of
  // a count.
  EXPECT_EQ(nobody.at("outcome"), "reached nobody: \"All included players are not subscribed\"");
  EXPECT_EQ(
      nobody.at("notReached"),
      boost::json::parse(R"([{"devices": ["1", "3"], "why": "not opted in"}, {"devices": ["2"], "why": "no tag"}])"));

  // Carries errors but no NotificationRequest. There is no targeting to describe, hence null, and
  // the outcome reports the 400.
  ApiRequest refused;
  refused.errors = {"app_id not found"};
  const auto refusedView = panelView(store.add(std::move(refused)));
  EXPECT_EQ(refusedView.at("outcome"), "refused (HTTP 400): nothing was sent");
  EXPECT_EQ(refusedView.at("targeting"), nullptr);
}

// The request with the empty id stays out of both the list and find, and total_count counts only
// the listed ones. The call with 1 and 1 lands on the second newest, n-1.
TEST(NotificationStore, ListsNotificationsNewestFirstWithoutTheOnesThatReachedNobody) {
  NotificationStore store;
  store.add(sentTo("n-1", {reached("1")}));
  store.add(sentTo("", {missed("1", "not opted in")}));
  store.add(sentTo("n-3", {reached("1")}));
  const auto list = providerList(store, "playground-app", 50, 0);
  EXPECT_EQ(list.at("total_count"), 2u);
  const auto& notifications = list.at("notifications").as_array();
  ASSERT_EQ(notifications.size(), 2u);
  EXPECT_EQ(notifications[0].at("id"), "n-3");
  EXPECT_EQ(providerList(store, "playground-app", 1, 1).at("notifications").as_array()[0].at("id"), "n-1");
  EXPECT_EQ(store.find(""), nullptr);
}

TEST(NotificationStore, KeepsTheNewestRequestsOnly) {
  NotificationStore store;
  // kKept + 5 requests, n-0 onward, push out the five oldest, n-0 to n-4. number keeps counting
  // across those drops, so the last one kept is number kKept + 5, which means numbering starts at
  // 1.
  for (std::size_t i = 0; i < NotificationStore::kKept + 5; ++i) store.add(sentTo("n-" + std::to_string(i), {}));
  EXPECT_EQ(store.all().size(), NotificationStore::kKept);
  EXPECT_EQ(store.find("n-4"), nullptr);
  EXPECT_NE(store.find("n-5"), nullptr);
  EXPECT_EQ(store.all().back().number, NotificationStore::kKept + 5);
}

// Adds ids extra external ids of "user-" plus six digits, so the request's approximate byte size
// grows with ids.
ApiRequest toManyIds(std::string id, std::size_t ids) {
  auto request = sentTo(std::move(id), {reached("1")});
  for (std::size_t i = 0; i < ids; ++i) request.request->targeting.ids.push_back("user-" + std::to_string(100000 + i));
  return request;
}

TEST(NotificationStore, IsBoundedInBytesAndDropsOnlyFinishedRequests) {
  NotificationStore store;
  // A scheduled one and one still on its way to a device come first; large finished ones follow
  // until the bytes are well past the bound.
  auto scheduled = toManyIds("scheduled", 2000);
  scheduled.scheduled = true;
  scheduled.reach.clear();
  scheduled.delivered.clear();
  store.add(std::move(scheduled));
  auto pending = toManyIds("pending", 2000);
  pending.delivered["1"] = {};
  store.add(std::move(pending));
  // Canceled although scheduled: it counts as finished, and the byte bound drops it.
  auto canceled = toManyIds("canceled", 10);
  canceled.canceled = true;
  canceled.scheduled = true;
  store.add(std::move(canceled));
  // The byte size of one large request. Over 16 bytes per id means each of the 2000 ids is
  // counted.
  const auto one = approximateBytes(toManyIds("x", 2000));
  EXPECT_GT(one, 2000u * 16);  // every id counts
  // Enough large requests for about twice the byte bound, so dropping has to happen.
  const auto many = 2 * NotificationStore::kKeptBytes / one;
  for (std::size_t i = 0; i < many; ++i) store.add(toManyIds("n-" + std::to_string(i), 2000));
  EXPECT_LE(store.bytes(), NotificationStore::kKeptBytes);
  // Fewer kept than added shows that finished requests were dropped, the oldest first.
  EXPECT_LT(store.all().size(), many);
  EXPECT_NE(store.find("scheduled"), nullptr);
  EXPECT_NE(store.find("pending"), nullptr);
  EXPECT_EQ(store.find("canceled"), nullptr);
  EXPECT_EQ(store.find("n-0"), nullptr);
  EXPECT_NE(store.find("n-" + std::to_string(many - 1)), nullptr);

  // The pending one, once delivered, may go in its turn.
  auto* delivered = store.find("pending");
  // The delivery state is edited in place and then reported with changed before the next add.
  // After that add, pending, now finished, is gone, while the scheduled one stays.
  delivered->delivered["1"].state = DeviceDelivery::State::delivered;
  store.changed(*delivered);
  store.add(toManyIds("last", 2000));
  EXPECT_EQ(store.find("pending"), nullptr);
  EXPECT_NE(store.find("scheduled"), nullptr);
}

TEST(NotificationStore, RefusesToScheduleMoreThanItsLimits) {
  NotificationStore store;
  // nullopt means there is room; otherwise the answer is a message. The argument is a byte size:
  // one byte over kMostScheduledBytes is refused even on an empty store.
  EXPECT_EQ(store.roomToSchedule(100), std::nullopt);
  const auto room = store.roomToSchedule(NotificationStore::kMostScheduledBytes + 1);
  ASSERT_TRUE(room.has_value());
  EXPECT_TRUE(room->starts_with("Too many scheduled notifications")) << *room;
  // Filling the store with kMostScheduled scheduled requests makes even a 100-byte one refused.
  for (std::size_t i = 0; i < NotificationStore::kMostScheduled; ++i) {
    auto request = sentTo("s-" + std::to_string(i), {});
    request.scheduled = true;
    store.add(std::move(request));
  }
  EXPECT_EQ(store.all().size(), NotificationStore::kMostScheduled);
  EXPECT_TRUE(store.roomToSchedule(100).has_value());
  // Finished ones never push a scheduled one out.
  for (std::size_t i = 0; i < 10; ++i) store.add(sentTo("n-" + std::to_string(i), {}));
  EXPECT_NE(store.find("s-0"), nullptr);
}

}  // namespace
}  // namespace pushwren::sim::playground
