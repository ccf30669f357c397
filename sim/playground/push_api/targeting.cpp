#include "sim/playground/push_api/targeting.h"

#include <algorithm>
#include <charconv>

#include <boost/json/serialize.hpp>

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace {

// How much of a request's own text a reason or a description quotes: a backend may send ids,
// keys and values of any length, and every reason is kept with its request.
constexpr std::size_t kMostIdsNamed = 2;
constexpr std::size_t kLongestQuote = 64;
constexpr std::size_t kMostGroupsNamed = 3;

std::string shortened(std::string_view text) {
  if (text.size() <= kLongestQuote) return std::string(text);
  // Cut on a character's first byte, so the text stays UTF-8.
  auto cut = kLongestQuote;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

std::string inQuotes(std::string_view text) { return json::serialize(json::value(shortened(text))); }

// `"alice" or "bob"`; past a few: `among 2,000 asked (alice, bob, ... and 1,998 more)`.
std::string askedIds(const std::vector<std::string>& ids) {
  std::string text;
  if (ids.size() <= kMostIdsNamed) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i != 0) text += i + 1 == ids.size() ? " or " : ", ";
      text += inQuotes(ids[i]);
    }
    return text;
  }
  text = "among " + countText(ids.size()) + " asked (";
  for (std::size_t i = 0; i < kMostIdsNamed; ++i) text += shortened(ids[i]) + ", ";
  return text + "... and " + countText(ids.size() - kMostIdsNamed) + " more)";
}

// `"a", "b", ... and 1,998 more`.
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < kMostIdsNamed; ++i) text += (i == 0 ? "" : ", ") + inQuotes(items[i]);
  if (items.size() > kMostIdsNamed) text += ", ... and " + countText(items.size() - kMostIdsNamed) + " more";
  return text;
}

bool contains(const std::vector<std::string>& ids, const std::optional<std::string>& id) {
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

// include_aliases: {"external_id": [...]}.
namespace external_ids {

std::string describe(const Targeting& targeting) {
  return (targeting.ids.size() == 1 ? "external id " : "external ids ") + listed(targeting.ids);
}

std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord& record) {
  if (contains(targeting.ids, record.externalId)) return std::nullopt;
  return "no external id " + askedIds(targeting.ids) + ": " +
         (record.externalId ? "it has " + inQuotes(*record.externalId) : std::string("its page has not logged in"));
}

}  // namespace external_ids

// include_subscription_ids: [...].
namespace subscription_ids {

std::string describe(const Targeting& targeting) {
  return (targeting.ids.size() == 1 ? "subscription " : "subscriptions ") + listed(targeting.ids);
}

std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord& record) {
  if (contains(targeting.ids, record.subscriptionId)) return std::nullopt;
  return "not subscription " + askedIds(targeting.ids) + ": " +
         (record.subscriptionId ? "its subscription is " + inQuotes(*record.subscriptionId)
                                : std::string("it has no subscription id"));
}

}  // namespace subscription_ids

// included_segments, excluded_segments: the segments every device with an opted-in
// subscription belongs to are the only ones here.
namespace segments {

bool isEveryone(std::string_view name) { return name == "Subscribed Users" || name == "Total Subscriptions" || name == "All"; }

std::string describe(const Targeting& targeting) {
  auto text = (targeting.includedSegments.size() == 1 ? "segment " : "segments ") + listed(targeting.includedSegments);
  if (!targeting.excludedSegments.empty()) text += " but not " + listed(targeting.excludedSegments);
  return text;
}

std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord&) {
  if (std::none_of(targeting.includedSegments.begin(), targeting.includedSegments.end(), isEveryone)) {
    return "segment " + askedIds(targeting.includedSegments) +
           " is not known here: the playground's segments are \"Subscribed Users\", \"Total Subscriptions\" and "
           "\"All\"";
  }
  for (const auto& segment : targeting.excludedSegments) {
    if (isEveryone(segment)) return "excluded by segment " + inQuotes(segment);
  }
  return std::nullopt;
}

}  // namespace segments

// filters: groups of tag conditions, OR between groups.
namespace filters {

std::optional<double> numberIn(std::string_view text) {
  double number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

std::string describe(const TagFilter& filter) {
  auto text = inQuotes(filter.key) + " " + std::string(relationName(filter.relation));
  if (takesValue(filter.relation)) text += " " + inQuotes(filter.value);
  return text;
}

std::string describe(const Targeting& targeting) {
  std::string text = "tags ";
  const auto& groups = targeting.filterGroups;
  for (std::size_t g = 0; g < groups.size() && g < kMostGroupsNamed; ++g) {
    if (g != 0) text += " OR ";
    const bool bracketed = groups.size() > 1 && groups[g].size() > 1;
    if (bracketed) text += "(";
    for (std::size_t i = 0; i < groups[g].size() && i < kMostGroupsNamed; ++i) text += (i == 0 ? "" : " and ") + describe(groups[g][i]);
    if (groups[g].size() > kMostGroupsNamed) text += " and " + countText(groups[g].size() - kMostGroupsNamed) + " more";
    if (bracketed) text += ")";
  }
  if (groups.size() > kMostGroupsNamed) text += " OR " + countText(groups.size() - kMostGroupsNamed) + " more groups";
  return text;
}

// Why a condition does not hold for a device's tags, or nothing when it does.
std::optional<std::string> failed(const TagFilter& filter, const json::object& tags) {
  const auto* tag = tags.if_contains(filter.key);
  std::optional<std::string> value;
  if (tag) value = tag->is_string() ? std::string(tag->get_string()) : json::serialize(*tag);
  const auto wants = "the filter wants " + std::string(relationName(filter.relation)) +
                     (takesValue(filter.relation) ? " " + shortened(filter.value) : std::string());
  const auto has = value ? "tag " + inQuotes(filter.key) + " is " + inQuotes(*value) : "no tag " + inQuotes(filter.key);
  bool holds = false;
  switch (filter.relation) {
    case Relation::exists:
      if (value) return std::nullopt;
      return "no tag " + inQuotes(filter.key) + ", the filter wants it to exist";
    case Relation::notExists:
      if (!value) return std::nullopt;
      return has + ", the filter wants no such tag";
    case Relation::equals:
      holds = value == filter.value;
      break;
    case Relation::differs:
      holds = value != filter.value;
      break;
    case Relation::greater:
    case Relation::less: {
      if (!value) break;
      const auto mine = numberIn(*value);
      const auto theirs = numberIn(filter.value);
      if (!mine || !theirs) return has + ", not a number; " + wants;
      holds = filter.relation == Relation::greater ? *mine > *theirs : *mine < *theirs;
      break;
    }
  }
  if (holds) return std::nullopt;
  return has + ", " + wants;
}

std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord& record) {
  std::string why;
  std::size_t failedGroups = 0;
  for (const auto& group : targeting.filterGroups) {
    std::optional<std::string> failure;
    for (const auto& condition : group) {
      if ((failure = failed(condition, record.tags))) break;
    }
    if (!failure) return std::nullopt;
    if (++failedGroups <= kMostGroupsNamed) why += (why.empty() ? "" : "; nor: ") + *failure;
  }
  if (failedGroups > kMostGroupsNamed) {
    why += "; nor any of the " + countText(failedGroups - kMostGroupsNamed) + " other groups";
  }
  return why;
}

}  // namespace filters

std::optional<std::string> notTargeted(const Targeting& targeting, const SubscriptionRecord& record) {
  switch (targeting.mode) {
    case Targeting::Mode::externalIds:
      return external_ids::whyNot(targeting, record);
    case Targeting::Mode::subscriptionIds:
      return subscription_ids::whyNot(targeting, record);
    case Targeting::Mode::segments:
      return segments::whyNot(targeting, record);
    case Targeting::Mode::filters:
      return filters::whyNot(targeting, record);
  }
  return std::nullopt;
}

}  // namespace

std::string_view relationName(Relation relation) {
  switch (relation) {
    case Relation::equals:
      return "=";
    case Relation::differs:
      return "!=";
    case Relation::greater:
      return ">";
    case Relation::less:
      return "<";
    case Relation::exists:
      return "exists";
    case Relation::notExists:
      return "not_exists";
  }
  return "=";
}

std::optional<Relation> relationNamed(std::string_view name) {
  for (const auto relation : {Relation::equals, Relation::differs, Relation::greater, Relation::less, Relation::exists,
                              Relation::notExists}) {
    if (relationName(relation) == name) return relation;
  }
  return std::nullopt;
}

bool takesValue(Relation relation) { return relation != Relation::exists && relation != Relation::notExists; }

std::string countText(std::size_t number) {
  auto digits = std::to_string(number);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string describeTargeting(const Targeting& targeting) {
  switch (targeting.mode) {
    case Targeting::Mode::externalIds:
      return external_ids::describe(targeting);
    case Targeting::Mode::subscriptionIds:
      return subscription_ids::describe(targeting);
    case Targeting::Mode::segments:
      return segments::describe(targeting);
    case Targeting::Mode::filters:
      return filters::describe(targeting);
  }
  return {};
}

std::vector<Reach> reachOf(const Targeting& targeting, const std::string& appId,
                           const std::vector<SubscriptionRecord>& records) {
  std::vector<Reach> reach;
  for (const auto& record : records) {
    Reach each{record.device, false, {}, record.subscriptionId, record.externalId};
    if (!record.known) {
      each.why = record.crash ? "its app crashed before its push SDK told the push service of it (" + *record.crash + ")"
                              : std::string("its push SDK has not told the push service of it yet");
    } else if (!record.sdkStarted) {
      each.why = "its app has not started the push SDK (the plugin is off, or the app waits for its launch)";
    } else if (record.appId != appId) {
      each.why = "app id differs: it runs " + (record.appId ? inQuotes(*record.appId) : std::string("no app id")) +
                 ", the request is for " + inQuotes(appId);
    } else if (auto why = notTargeted(targeting, record)) {
      each.why = std::move(*why);
    } else if (record.permission != "granted") {
      each.why = "permission not granted (it is " + inQuotes(record.permission) + ")";
    } else if (!record.optedIn) {
      each.why = "not opted in: its push subscription is off";
    } else {
      each.receives = true;
    }
    reach.push_back(std::move(each));
  }
  return reach;
}

}  // namespace pushwren::sim::playground
