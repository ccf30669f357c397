/*
 * Checks reachOf, which decides for each device record whether a notification's targeting reaches
 * it and, if not, the single reason given. It also checks describeTargeting and countText, which
 * phrase those reasons. A table of cases starts every device from alice(), applies one change and
 * compares the reason text word for word, where an empty reason means the device receives. The
 * cases cover the four targeting modes, the device states that stop a match, which reason wins
 * when several apply, and how long id lists and many filter groups are cut short.
 */
#include <gtest/gtest.h>

#include "sim/playground/push_api/targeting.h"
#include "tests/playground/push_api/app_id.h"

namespace pushwren::sim::playground {
namespace {

// A device that receives whatever names it: logged in as "alice", level 3, subscribed.
SubscriptionRecord alice() {
  // known, sdkStarted, a granted permission and optedIn are all set, so only the targeting
  // decides. Each case undoes one of them to get its reason.
  SubscriptionRecord device;
  device.device = "1";
  device.known = true;
  device.sdkStarted = true;
  device.appId = kApp;
  device.externalId = "alice";
  device.tags = {{"level", "3"}, {"city", "Lyon"}};
  device.subscriptionId = "sub-a";
  device.permission = "granted";
  device.optedIn = true;
  return device;
}

// A device whose SDK has not sent its record yet.
SubscriptionRecord unknown() {
  // Only the device id is set. The NoRecordYet case shows that a record left at these defaults is
  // refused for having no record.
  SubscriptionRecord device;
  device.device = "1";
  return device;
}

// Builds targeting by an id list; externalIds and subscriptions only choose the mode.
Targeting byIds(Targeting::Mode mode, std::vector<std::string> ids) {
  Targeting targeting;
  targeting.mode = mode;
  targeting.ids = std::move(ids);
  return targeting;
}

Targeting externalIds(std::vector<std::string> ids) { return byIds(Targeting::Mode::externalIds, std::move(ids)); }

Targeting subscriptions(std::vector<std::string> ids) {
  return byIds(Targeting::Mode::subscriptionIds, std::move(ids));
}

Targeting segments(std::vector<std::string> included, std::vector<std::string> excluded = {}) {
  Targeting targeting;
  targeting.mode = Targeting::Mode::segments;
  targeting.includedSegments = std::move(included);
  targeting.excludedSegments = std::move(excluded);
  return targeting;
}

// Each inner vector is one group. AllOfAGroup and AnyGroup show that every filter in a group must
// match, while any one group is enough.
Targeting tags(std::vector<std::vector<TagFilter>> groups) {
  Targeting targeting;
  targeting.mode = Targeting::Mode::filters;
  targeting.filterGroups = std::move(groups);
  return targeting;
}

// Ids prefix0 up to prefix followed by count - 1, used to check how long id lists are shortened in
// reasons.
std::vector<std::string> numbered(const std::string& prefix, std::size_t count) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
  return ids;
}

// One table row. name becomes the test's name, change edits the alice() record before reachOf
// runs, and why is the exact reason expected.
struct TargetingCase {
  const char* name;
  Targeting targeting;
  std::function<void(SubscriptionRecord&)> change;
  std::string why;  // empty: it receives
};

class Reaching : public ::testing::TestWithParam<TargetingCase> {};

// Each case reaches a single device, so reach must hold exactly one entry, with receives true only
// when no reason is expected.
TEST_P(Reaching, SaysWhoReceivesAndWhyTheOthersDoNot) {
  auto device = alice();
  if (GetParam().change) GetParam().change(device);
  const auto reach = reachOf(GetParam().targeting, std::string(kApp), {device});
  ASSERT_EQ(reach.size(), 1u);
  EXPECT_EQ(reach[0].device, "1");
  EXPECT_EQ(reach[0].receives, GetParam().why.empty());
  EXPECT_EQ(reach[0].why, GetParam().why);
}

const auto nothing = [](SubscriptionRecord&) {};

// Numeric relations compare tag values as numbers: level 3 is greater than 2 and less than 10, but
// neither greater nor less than 3, and a non-number tag fails with its own reason. Failing groups
// are joined with "; nor: ", and ManyGroups shows that three are spelled out and the other two
// counted. Long id lists show two ids and count the rest with thousands separators, and an id of
// 100 characters is cut to 64 plus an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Table, Reaching,
    ::testing::Values(
        TargetingCase{"ExternalId", externalIds({"bob", "alice"}), nothing, ""},
        TargetingCase{"OtherExternalId", externalIds({"bob"}), nothing, R"(no external id "bob": it has "alice")"},
        TargetingCase{"NotLoggedIn", externalIds({"bob", "carol"}), [](auto& d) { d.externalId.reset(); },
                      R"(no external id "bob" or "carol": its page has not logged in)"},
        TargetingCase{"SubscriptionId", subscriptions({"sub-a"}), nothing, ""},
        TargetingCase{"OtherSubscription", subscriptions({"sub-b"}), nothing,
                      R"(not subscription "sub-b": its subscription is "sub-a")"},
        TargetingCase{"SubscribedUsers", segments({"Subscribed Users"}), nothing, ""},
        TargetingCase{
            "UnknownSegment", segments({"VIP"}), nothing,
            R"(segment "VIP" is not known here: the playground's segments are "Subscribed Users", "Total Subscriptions" and "All")"},
        TargetingCase{"Excluded", segments({"All"}, {"Total Subscriptions"}), nothing,
                      R"(excluded by segment "Total Subscriptions")"},
        TargetingCase{"TagGreater", tags({{{"level", Relation::greater, "2"}}}), nothing, ""},
        TargetingCase{"TagNotGreater", tags({{{"level", Relation::greater, "5"}}}), nothing,
                      R"(tag "level" is "3", the filter wants > 5)"},
        TargetingCase{"TagLess", tags({{{"level", Relation::less, "10"}}}), nothing, ""},
        TargetingCase{"TagNotANumber", tags({{{"city", Relation::greater, "5"}}}), nothing,
                      R"(tag "city" is "Lyon", not a number; the filter wants > 5)"},
        TargetingCase{"TagEqual", tags({{{"city", Relation::equals, "Lyon"}}}), nothing, ""},
        TargetingCase{"TagNotEqual", tags({{{"city", Relation::differs, "Lyon"}}}), nothing,
                      R"(tag "city" is "Lyon", the filter wants != Lyon)"},
        TargetingCase{"TagMissing", tags({{{"vip", Relation::equals, "1"}}}), nothing,
                      R"(no tag "vip", the filter wants = 1)"},
        TargetingCase{"TagExists", tags({{{"vip", Relation::exists, ""}}}), nothing,
                      R"(no tag "vip", the filter wants it to exist)"},
        TargetingCase{"TagNotExists", tags({{{"city", Relation::notExists, ""}}}), nothing,
                      R"(tag "city" is "Lyon", the filter wants no such tag)"},
        TargetingCase{"AllOfAGroup", tags({{{"city", Relation::equals, "Lyon"}, {"level", Relation::greater, "5"}}}),
                      nothing, R"(tag "level" is "3", the filter wants > 5)"},
        TargetingCase{"AnyGroup", tags({{{"level", Relation::greater, "5"}}, {{"city", Relation::equals, "Lyon"}}}),
                      nothing, ""},
        TargetingCase{
            "NoGroup", tags({{{"level", Relation::greater, "5"}}, {{"city", Relation::equals, "Paris"}}}), nothing,
            R"(tag "level" is "3", the filter wants > 5; nor: tag "city" is "Lyon", the filter wants = Paris)"},
        TargetingCase{"PermissionNotGranted", externalIds({"alice"}), [](auto& d) { d.permission = "prompt"; },
                      R"(permission not granted (it is "prompt"))"},
        TargetingCase{"NotOptedIn", segments({"All"}), [](auto& d) { d.optedIn = false; },
                      "not opted in: its push subscription is off"},
        TargetingCase{"OtherApp", segments({"All"}), [](auto& d) { d.appId = "other-app"; },
                      R"(app id differs: it runs "other-app", the request is for "playground-app")"},
        TargetingCase{"SdkNotStarted", segments({"All"}), [](auto& d) { d.sdkStarted = false; },
                      "its app has not started the push SDK (the plugin is off, or the app waits for its launch)"},
        TargetingCase{"NoRecordYet", segments({"All"}), [](auto& d) { d = unknown(); },
                      "its push SDK has not told the push service of it yet"},
        TargetingCase{"CrashedBeforeItsRecord", segments({"All"}),
                      [](auto& d) {
                        // A crash with no record behind it reads differently from
                        // CrashedAfterItsRecord, where the record stands and the device still
                        // receives.
                        d = unknown();
                        d.crash = "it was killed by signal 9";
                      },
                      "its app crashed before its push SDK told the push service of it (it was killed by signal 9)"},
        // A crashed app's record stands: its notifications wait in the phone's list.
        TargetingCase{"CrashedAfterItsRecord", segments({"All"}),
                      [](auto& d) { d.crash = "it was killed by signal 9"; }, ""},
        TargetingCase{"TagEqualIsNotGreater", tags({{{"level", Relation::greater, "3"}}}), nothing,
                      R"(tag "level" is "3", the filter wants > 3)"},
        TargetingCase{"TagEqualIsNotLess", tags({{{"level", Relation::less, "3"}}}), nothing,
                      R"(tag "level" is "3", the filter wants < 3)"},
        TargetingCase{"ManyExternalIds", externalIds(numbered("user-", 2000)), nothing,
                      R"(no external id among 2,000 asked (user-0, user-1, ... and 1,998 more): it has "alice")"},
        TargetingCase{"ManySubscriptions", subscriptions(numbered("sub-", 3)), nothing,
                      R"(not subscription among 3 asked (sub-0, sub-1, ... and 1 more): its subscription is "sub-a")"},
        TargetingCase{"LongId", externalIds({std::string(100, 'x')}), nothing,
                      "no external id \"" + std::string(64, 'x') + "…\": it has \"alice\""},
        TargetingCase{
            "ManyGroups", tags(std::vector<std::vector<TagFilter>>(5, {{"level", Relation::greater, "5"}})), nothing,
            R"(tag "level" is "3", the filter wants > 5; nor: tag "level" is "3", the filter wants > 5; nor: tag "level" is "3", the filter wants > 5; nor any of the 2 other groups)"},
        // A device that is not targeted says so before its permission: that is what to fix first.
        TargetingCase{"TargetingBeforePermission", externalIds({"bob"}), [](auto& d) { d.permission = "denied"; },
                      R"(no external id "bob": it has "alice")"}),
    [](const auto& info) { return std::string(info.param.name); });

// reachOf gives one entry per device in the order given: alice first, refused, then bob, reached.
TEST(Reach, GoesDeviceByDeviceInTheirOrder) {
  auto bob = alice();
  bob.device = "2";
  bob.externalId = "bob";
  const auto reach = reachOf(externalIds({"bob"}), std::string(kApp), {alice(), bob});
  ASSERT_EQ(reach.size(), 2u);
  EXPECT_FALSE(reach[0].receives);
  EXPECT_EQ(reach[1].device, "2");
  EXPECT_TRUE(reach[1].receives);
}

// describeTargeting names at most two ids, or three filter groups, then counts the rest. countText
// puts a comma every three digits, so 1234567 becomes 1,234,567, and leaves numbers under 1000 as
// they are.
TEST(Targeting, DescribesAFewIdsAndCountsTheRest) {
  EXPECT_EQ(describeTargeting(externalIds({"alice"})), R"(external id "alice")");
  EXPECT_EQ(describeTargeting(externalIds(numbered("user-", 2000))),
            R"(external ids "user-0", "user-1", ... and 1,998 more)");
  EXPECT_EQ(describeTargeting(subscriptions({"a", "b"})), R"(subscriptions "a", "b")");
  EXPECT_EQ(describeTargeting(tags(std::vector<std::vector<TagFilter>>(5, {{"level", Relation::exists, ""}}))),
            R"(tags "level" exists OR "level" exists OR "level" exists OR 2 more groups)");
  EXPECT_EQ(countText(0), "0");
  EXPECT_EQ(countText(999), "999");
  EXPECT_EQ(countText(1000), "1,000");
  EXPECT_EQ(countText(1234567), "1,234,567");
}

}  // namespace
}  // namespace pushwren::sim::playground
