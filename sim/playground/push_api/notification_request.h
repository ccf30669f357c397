#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/object.hpp>

namespace pushwren::sim::playground {

// How a tag filter compares: =, !=, >, <, exists and not_exists; the last two take no value.
enum class Relation { equals, differs, greater, less, exists, notExists };
std::string_view relationName(Relation relation);
std::optional<Relation> relationNamed(std::string_view name);
bool takesValue(Relation relation);

// One condition on a device's tags: {"field": "tag", "key": "level", "relation": ">", "value": "5"}.
struct TagFilter {
  std::string key;
  Relation relation = Relation::equals;
  std::string value;
};

// What a notification does to the home screen's badge (ios_badgeType): None, SetTo, Increase.
enum class BadgeType { none, setTo, increase };
std::string_view badgeTypeName(BadgeType type);

// Who a create-notification request is for: exactly one of these modes.
struct Targeting {
  enum class Mode { externalIds, subscriptionIds, segments, filters };
  Mode mode = Mode::segments;
  std::vector<std::string> ids;  // external ids or subscription ids
  std::vector<std::string> includedSegments;
  std::vector<std::string> excludedSegments;
  // Groups of conditions that must all hold; a device matches when any group does ({"operator":
  // "OR"} between groups in the request).
  std::vector<std::vector<TagFilter>> filterGroups;
};

// A create-notification request as the playground honours it.
struct NotificationRequest {
  boost::json::object contents;  // language -> text, as sent
  boost::json::object headings;
  std::optional<std::string> body;  // "en", else the first language
  std::optional<std::string> title;
  std::optional<boost::json::object> data;
  std::optional<std::string> url;
  BadgeType badgeType = BadgeType::none;
  std::int64_t badgeCount = 0;
  std::optional<std::int64_t> sendAfter;  // Unix seconds
  Targeting targeting;
  std::vector<std::string> ignoredFields;  // accepted, named in the panel, not acted on
};

// Why a request is refused, in the provider's shape: {"errors": [...]} with HTTP 400.
struct RequestErrors {
  std::vector<std::string> errors;
};

// Reads the body of POST {base}/notifications for the app `appId`. Nothing in a refused request
// is acted on.
std::variant<NotificationRequest, RequestErrors> readNotificationRequest(std::string_view body, std::string_view appId);

}  // namespace pushwren::sim::playground
