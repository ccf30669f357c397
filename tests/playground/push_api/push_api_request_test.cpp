/*
 * Checks readNotificationRequest, which reads a JSON body sent for the app kApp into either a
 * NotificationRequest or a RequestErrors list. The tests cover which language is picked for body
 * and title, how tag filters split into OR groups, which fields are reported as ignored, the
 * bounds on the badge count, and a table of refused bodies matched by the start of their first
 * error. The helper accepted lets the accepting tests read fields directly and turns a refusal
 * into a test failure.
 */
#include <gtest/gtest.h>

#include "sim/playground/push_api/notification_request.h"
#include "sim/playground/push_api/targeting.h"
#include "tests/playground/push_api/app_id.h"

namespace pushwren::sim::playground {
namespace {

// On refusal the first error is reported as a failure and a default request is returned, so the
// test goes on and fails on its fields instead of crashing.
NotificationRequest accepted(std::string_view body) {
  auto read = readNotificationRequest(body, kApp);
  if (const auto* refused = std::get_if<RequestErrors>(&read)) {
    ADD_FAILURE() << body << " refused: " << refused->errors.front();
    return {};
  }
  return std::get<NotificationRequest>(read);
}

TEST(NotificationRequest, ReadsTheHonouredFieldsAndNamesTheOthersAsIgnored) {
  const auto request = accepted(R"({
    "app_id": "playground-app", "contents": {"fr": "Bonjour", "en": "Hello"}, "headings": {"de": "Titel"},
    "data": {"story": 7}, "url": "https://example.com/7", "ios_badgeType": "Increase", "ios_badgeCount": 2,
    "include_aliases": {"external_id": ["alice", "bob"]}, "target_channel": "push",
    "ttl": 60, "priority": 10, "android_channel_id": null})");
  EXPECT_EQ(request.body, "Hello");   // "en" first
  EXPECT_EQ(request.title, "Titel");  // else the first language
  EXPECT_EQ(request.data, (boost::json::object{{"story", 7}}));
  EXPECT_EQ(request.url, "https://example.com/7");
  EXPECT_EQ(request.badgeType, BadgeType::increase);
  EXPECT_EQ(request.badgeCount, 2);
  EXPECT_EQ(request.targeting.mode, Targeting::Mode::externalIds);
  EXPECT_EQ(request.targeting.ids, (std::vector<std::string>{"alice", "bob"}));
  // The three unhonoured fields are named in the order they appear in this body;
  // android_channel_id counts even though its value is null.
  EXPECT_EQ(request.ignoredFields, (std::vector<std::string>{"ttl", "priority", "android_channel_id"}));
  EXPECT_EQ(describeTargeting(request.targeting), R"(external ids "alice", "bob")");
}

// An OR entry closes the current group: level and city form group 0, vip alone forms group 1.
TEST(NotificationRequest, ReadsFilterGroupsSeparatedByOr) {
  const auto request = accepted(R"({"app_id": "playground-app", "filters": [
    {"field": "tag", "key": "level", "relation": ">", "value": 5},
    {"field": "tag", "key": "city", "relation": "=", "value": "Lyon"},
    {"operator": "OR"},
    {"field": "tag", "key": "vip", "relation": "exists"}]})");
  ASSERT_EQ(request.targeting.filterGroups.size(), 2u);
  EXPECT_EQ(request.targeting.filterGroups[0].size(), 2u);
  EXPECT_EQ(request.targeting.filterGroups[0][0].value, "5");  // a number reads as the tag's text
  // A group of several conditions is wrapped in parentheses and joined with "and"; a single
  // condition, like "vip" exists, is not wrapped.
  EXPECT_EQ(describeTargeting(request.targeting), R"(tags ("level" > "5" and "city" = "Lyon") OR "vip" exists)");
}

// An explicit AND between two conditions leaves them in the same group, as if they were simply
// adjacent.
TEST(NotificationRequest, ReadsAndBetweenConditionsAsTheSameGroup) {
  const auto request = accepted(R"({"app_id": "playground-app", "filters": [
    {"field": "tag", "key": "level", "relation": ">", "value": 5}, {"operator": "AND"},
    {"field": "tag", "key": "city", "relation": "=", "value": "Lyon"}]})");
  ASSERT_EQ(request.targeting.filterGroups.size(), 1u);
  ASSERT_EQ(request.targeting.filterGroups[0].size(), 2u);
  EXPECT_EQ(request.targeting.filterGroups[0][0].relation, Relation::greater);
  EXPECT_EQ(request.targeting.filterGroups[0][1].relation, Relation::equals);
}

// Each of the four targeting modes is joined with every other honoured field, send_after included,
// and none may be reported as ignored.
TEST(NotificationRequest, ARequestUsingEveryHonouredFieldIgnoresNone) {
  for (const auto* targeting :
       {R"("include_aliases": {"external_id": ["alice"]}, "target_channel": "push")",
        R"("include_subscription_ids": ["sub-1"])", R"("included_segments": ["All"], "excluded_segments": ["VIP"])",
        R"("filters": [{"field": "tag", "key": "a", "relation": "exists"}])"}) {
    const auto request = accepted(std::string(R"({"app_id": "playground-app", "contents": {"en": "Hi"},
      "headings": {"en": "Title"}, "data": {"a": 1}, "url": "https://example.com", "ios_badgeType": "SetTo",
      "ios_badgeCount": 1, "send_after": "2026-12-11T09:30:00Z", )") +
                                  targeting + "}");
    EXPECT_TRUE(request.ignoredFields.empty()) << targeting << ": " << request.ignoredFields.size();
  }
}

// The bounds are inclusive: -1000000 and 1000000 are kept as given, while one past either end
// refuses the request with exactly one error.
TEST(NotificationRequest, TakesABadgeCountUpToItsBoundsAndRefusesOnePast) {
  for (const std::int64_t count : {-1000000, 1000000}) {
    const auto body = R"({"app_id": "playground-app", "included_segments": ["All"], "ios_badgeType": "SetTo",
      "ios_badgeCount": )" +
                      std::to_string(count) + "}";
    EXPECT_EQ(accepted(body).badgeCount, count);
  }
  for (const std::int64_t count : {-1000001, 1000001}) {
    const auto read = readNotificationRequest(R"({"app_id": "playground-app", "included_segments": ["All"],
      "ios_badgeType": "SetTo", "ios_badgeCount": )" +
                                                  std::to_string(count) + "}",
                                              kApp);
    const auto* refused = std::get_if<RequestErrors>(&read);
    ASSERT_NE(refused, nullptr) << count;
    EXPECT_EQ(refused->errors, std::vector<std::string>{"ios_badgeCount must be between -1000000 and 1000000"});
  }
}

// One refused body and the start of the error it must produce.
struct Refused {
  const char* body;
  // the start of the first error
  const char* error;  // the start of the first error
};

class RefusedRequest : public ::testing::TestWithParam<Refused> {};

// Only the start of the first error is compared, so the text after it, such as the parser's detail
// for a body that is not JSON, may vary.
TEST_P(RefusedRequest, AnswersWhatIsWrongAndSendsNothing) {
  const auto read = readNotificationRequest(GetParam().body, kApp);
  const auto* refused = std::get_if<RequestErrors>(&read);
  ASSERT_NE(refused, nullptr) << GetParam().body;
  ASSERT_FALSE(refused->errors.empty());
  EXPECT_TRUE(refused->errors.front().starts_with(GetParam().error)) << refused->errors.front();
}

// Each row breaks one rule: for instance a subscription id list given as a string, a badge type
// SetTo with no count, or filters holding only an operator, which leaves no condition to target.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRequest,
    ::testing::Values(
        Refused{"{\"app_id\": ", "The request body is not JSON: "},
        Refused{"[1]", "The request body must be a JSON object"},
        Refused{R"({"included_segments": ["All"]})", "app_id not found"},
        Refused{R"({"app_id": "other", "included_segments": ["All"]})", "app_id \"other\" is not this playground's"},
        Refused{R"({"app_id": "playground-app", "contents": {"en": "x"}})", "You must include which players"},
        Refused{R"({"app_id": "playground-app", "included_segments": ["All"], "include_subscription_ids": ["s"]})",
                "Use one targeting mode per request, not include_subscription_ids and included_segments"},
        Refused{R"({"app_id": "playground-app", "include_aliases": {"external_id": ["a"]}})",
                "target_channel must be \"push\""},
        Refused{R"({"app_id": "playground-app", "include_aliases": {"onesignal_id": ["a"]}, "target_channel": "push"})",
                "include_aliases: only the alias external_id"},
        Refused{R"({"app_id": "playground-app", "include_subscription_ids": "s-1"})",
                "include_subscription_ids must be an array of strings"},
        Refused{R"({"app_id": "playground-app", "included_segments": ["All"], "contents": "Hello"})",
                "contents must be a map of language codes"},
        Refused{R"({"app_id": "playground-app", "included_segments": ["All"], "data": [1]})",
                "data must be a JSON object"},
        Refused{R"({"app_id": "playground-app", "included_segments": ["All"], "ios_badgeType": "Set"})",
                "ios_badgeType must be"},
        Refused{R"({"app_id": "playground-app", "included_segments": ["All"], "ios_badgeType": "SetTo"})",
                "ios_badgeType \"SetTo\" needs ios_badgeCount"},
        Refused{R"({"app_id": "playground-app", "included_segments": ["All"], "send_after": "tomorrow"})",
                "send_after \"tomorrow\" is not a time"},
        Refused{R"({"app_id": "playground-app", "filters": [{"field": "country", "relation": "=", "value": "FR"}]})",
                "filters[0]: only tag filters"},
        Refused{
            R"({"app_id": "playground-app", "filters": [{"field": "tag", "key": "a", "relation": "~", "value": "1"}]})",
            "filters[0]: relation must be one of"},
        Refused{R"({"app_id": "playground-app", "filters": [{"operator": "OR"}]})", "filters has no tag condition"},
        Refused{R"({"app_id": "playground-app", "include_subscription_ids": ["s"], "excluded_segments": ["All"]})",
                "excluded_segments goes with included_segments only"}));

}  // namespace
}  // namespace pushwren::sim::playground
