/*
 * Turns the JSON body of a create-notification request into a NotificationRequest, or into the
 * list of every problem found in it. The RequestReader shares the same RequestErrors these checks
 * append to, so reading goes on after a first problem and all are answered together. Languages,
 * badge, send_after and targeting are read in turn; only when nothing was collected are the keys
 * outside kHonoured named as ignored.
 */
#include "sim/playground/push_api/notification_request.h"

#include <algorithm>

#include <boost/json/parse.hpp>

#include "sim/playground/push_api/request_reader.h"
#include "sim/playground/push_api/send_after_date.h"
#include "sim/playground/push_api/targeting.h"

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace {

// The top-level keys the playground acts on; any other key in an accepted request is listed in
// ignoredFields rather than refused.
constexpr std::string_view kHonoured[] = {"app_id",
                                          "contents",
                                          "headings",
                                          "data",
                                          "url",
                                          "ios_badgeType",
                                          "ios_badgeCount",
                                          "send_after",
                                          "include_aliases",
                                          "target_channel",
                                          "include_subscription_ids",
                                          "included_segments",
                                          "excluded_segments",
                                          "filters"};

// Bound on ios_badgeCount in both directions: 1000000 is accepted, 1000001 or -1000001 refused.
constexpr std::int64_t kLargestBadge = 1000000;

bool honoured(std::string_view key) {
  // Exact, case-sensitive match over the fourteen names.
  for (const auto field : kHonoured) {
    if (field == key) return true;
  }
  return false;
}

// "en", else the first language given.
std::optional<std::string> shownText(const json::object& languages) {
  // With {"fr": "Salut", "en": "Hi"} the text is "Hi"; without "en" the first key in the object's
  // order is taken, which for a parsed body is the order sent.
  if (const auto* english = languages.if_contains("en")) return std::string(english->get_string());
  // An empty map, as when the field was absent, leaves the text unset rather than empty.
  if (languages.empty()) return std::nullopt;
  return std::string(languages.begin()->value().get_string());
}

}  // namespace

std::string_view badgeTypeName(BadgeType type) {
  switch (type) {
    case BadgeType::none:
      return "None";
    case BadgeType::setTo:
      return "SetTo";
    case BadgeType::increase:
      return "Increase";
  }
  // Reached only for a value outside the three enumerators.
  return "None";
}

std::variant<NotificationRequest, RequestErrors> readNotificationRequest(std::string_view body,
                                                                         std::string_view appId) {
  boost::system::error_code ec;
  const auto parsed = json::parse(body, ec);
  // A body that does not parse is answered at once with this one error.
  if (ec) return RequestErrors{{"The request body is not JSON: " + ec.message()}};
  if (!parsed.is_object()) return RequestErrors{{"The request body must be a JSON object"}};
  const auto& fields = parsed.get_object();

  RequestErrors errors;
  RequestReader reader(fields, errors);
  NotificationRequest request;
  const auto app = reader.string("app_id");
  // This message is only for an app_id absent from the body; one present but not read as a string
  // adds nothing here.
  if (!app && !reader.field("app_id")) {
    errors.errors.push_back("app_id not found: this playground's app id is \"" + std::string(appId) + "\"");
  } else if (app && *app != appId) {
    errors.errors.push_back("app_id \"" + *app + "\" is not this playground's app: use \"" + std::string(appId) + "\"");
  }
  if (auto contents = reader.languages("contents")) request.contents = std::move(*contents);
  if (auto headings = reader.languages("headings")) request.headings = std::move(*headings);
  // Taken after both maps are read, so body and title follow what was stored.
  request.body = shownText(request.contents);
  request.title = shownText(request.headings);
  request.data = reader.object("data");
  request.url = reader.string("url");
  if (const auto type = reader.string("ios_badgeType")) {
    // Matched exactly against badgeTypeName, so "setto" or "set_to" is refused.
    const BadgeType types[] = {BadgeType::none, BadgeType::setTo, BadgeType::increase};
    const auto* named =
        std::find_if(std::begin(types), std::end(types), [&](BadgeType each) { return badgeTypeName(each) == *type; });
    if (named == std::end(types)) {
      errors.errors.push_back(R"(ios_badgeType must be "None", "SetTo" or "Increase", not ")" + *type + "\"");
    } else {
      request.badgeType = *named;
    }
  }
  // An out-of-range count adds its error and leaves badgeCount at 0.
  if (const auto count = reader.integer("ios_badgeCount")) {
    if (*count < -kLargestBadge || *count > kLargestBadge) {
      errors.errors.emplace_back("ios_badgeCount must be between -1000000 and 1000000");
    } else {
      request.badgeCount = *count;
    }
  }
  // Checks presence only: "SetTo" with a count of 2000000 gets just the range error, "SetTo" with
  // no count just this one; an unknown type stays none and adds nothing here.
  if (request.badgeType != BadgeType::none && !reader.field("ios_badgeCount")) {
    errors.errors.push_back("ios_badgeType \"" + std::string(badgeTypeName(request.badgeType)) +
                            "\" needs ios_badgeCount");
  }
  if (const auto after = reader.string("send_after")) {
    // readSendAfter gives nothing for text it cannot read, which becomes the error below.
    request.sendAfter = readSendAfter(*after);
    if (!request.sendAfter) {
      errors.errors.push_back("send_after \"" + *after +
                              "\" is not a time: write it as 2026-12-11T09:30:00Z or 2026-12-11 09:30:00 GMT+0100");
    }
  }
  // Targeting problems join the same list, so a bad badge and bad targeting are both reported.
  readTargeting(reader, request.targeting);
  // Returning here means ignoredFields is only filled for an accepted request.
  if (!errors.errors.empty()) return errors;

  // Every key of the body outside kHonoured, in body order, such as "priority".
  for (const auto& [key, value] : fields) {
    if (!honoured(key)) request.ignoredFields.emplace_back(key);
  }
  return request;
}

}  // namespace pushwren::sim::playground
