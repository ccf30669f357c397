/*
 * Decides which of four targeting modes a create-notification request uses and which devices it
 * reaches. Each mode is a stateless struct with the same static members (field, read, describe,
 * whyNot), and withMode picks one from Targeting::Mode so the public functions dispatch
 * generically. readTargeting must run first: it checks that exactly one mode field is present,
 * lets that struct fill the Targeting and collects errors. describeTargeting and reachOf then read
 * the filled Targeting, and reachOf gives each record the first failing check as its reason.
 * Quoted request text is shortened, so the kept reasons stay bounded.
 */
#include "sim/playground/push_api/targeting.h"

#include <algorithm>
#include <charconv>

#include <boost/json/serialize.hpp>

#include "sim/playground/push_api/request_reader.h"

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace {

// How much of a request's own text a reason or a description quotes: a backend may send ids,
// keys and values of any length, and every reason is kept with its request.
constexpr std::size_t kMostIdsNamed = 2;
// Counted in bytes: a quote keeps at most 64 bytes of text before its ellipsis.
constexpr std::size_t kLongestQuote = 64;
// Applies both to groups of tag conditions and to conditions within one group, in descriptions and
// in reasons alike.
constexpr std::size_t kMostGroupsNamed = 3;

std::string shortened(std::string_view text) {
  if (text.size() <= kLongestQuote) return std::string(text);
  // Cut on a character's first byte, so the text stays UTF-8.
  auto cut = kLongestQuote;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

// Serializing as a JSON string adds the outer quotes and escapes quotes and control characters
// inside the text.
std::string inQuotes(std::string_view text) { return json::serialize(json::value(shortened(text))); }

// `"alice" or "bob"`; past a few: `among 2,000 asked (alice, bob, ... and 1,998 more)`.
std::string askedIds(const std::vector<std::string>& ids) {
  // Up to kMostIdsNamed ids are quoted and joined, and a single id is just its quote. Beyond that
  // the first two are named unquoted and the rest only counted: five ids give among 5 asked (a, b,
  // ... and 3 more).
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
  // With three items this gives "a", "b", ... and 1 more; an empty list gives empty text.
  for (std::size_t i = 0; i < items.size() && i < kMostIdsNamed; ++i) text += (i == 0 ? "" : ", ") + inQuotes(items[i]);
  if (items.size() > kMostIdsNamed) text += ", ... and " + countText(items.size() - kMostIdsNamed) + " more";
  return text;
}

bool contains(const std::vector<std::string>& ids, const std::optional<std::string>& id) {
  // A record with no id never matches.
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

// include_aliases: {"external_id": [...]}, with target_channel "push".
struct ExternalIds {
  static constexpr std::string_view field = "include_aliases";

  static void read(RequestReader& reader, Targeting& targeting) {
    const auto aliases = reader.object("include_aliases");
    if (!aliases) return;
    // Every label is checked, so one request may earn an error for each unknown alias and for each
    // malformed list.
    for (const auto& [label, ids] : *aliases) {
      if (label != "external_id") {
        reader.error("include_aliases: only the alias external_id is known here, not \"" + std::string(label) + "\"");
        continue;
      }
      if (!ids.is_array()) {
        reader.error("include_aliases.external_id must be an array of strings");
        continue;
      }
      for (const auto& id : ids.get_array()) {
        if (!id.is_string()) {
          reader.error("include_aliases.external_id must be an array of strings");
          // Stops at the first non-string element, keeping the ids read before it, so the error is
          // reported once per list.
          break;
        }
        targeting.ids.emplace_back(id.get_string());
      }
    }
    // Counted after all labels, so a request whose only alias was unknown or malformed gets this
    // error as well.
    if (targeting.ids.empty()) reader.error("include_aliases must name at least one external_id");
    const auto channel = reader.string("target_channel");
    // An absent target_channel reads as nullopt and fails this test. One of the wrong kind gets
    // both reader.string's error and this one.
    if (channel != "push") reader.error("target_channel must be \"push\" when targeting include_aliases");
  }

  static std::string describe(const Targeting& targeting) {
    return (targeting.ids.size() == 1 ? "external id " : "external ids ") + listed(targeting.ids);
  }

  static std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord& record) {
    if (contains(targeting.ids, record.externalId)) return std::nullopt;
    return "no external id " + askedIds(targeting.ids) + ": " +
           (record.externalId ? "it has " + inQuotes(*record.externalId) : std::string("its page has not logged in"));
  }
};

// include_subscription_ids: [...].
struct SubscriptionIds {
  static constexpr std::string_view field = "include_subscription_ids";

  static void read(RequestReader& reader, Targeting& targeting) {
    if (auto ids = reader.strings("include_subscription_ids")) {
      targeting.ids = std::move(*ids);
      // Only a present, well-typed list reaches this check; a wrong kind already got its own error
      // from strings.
      if (targeting.ids.empty()) reader.error("include_subscription_ids must name at least one subscription");
    }
  }

  static std::string describe(const Targeting& targeting) {
    return (targeting.ids.size() == 1 ? "subscription " : "subscriptions ") + listed(targeting.ids);
  }

  static std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord& record) {
    if (contains(targeting.ids, record.subscriptionId)) return std::nullopt;
    return "not subscription " + askedIds(targeting.ids) + ": " +
           (record.subscriptionId ? "its subscription is " + inQuotes(*record.subscriptionId)
                                  : std::string("it has no subscription id"));
  }
};

// included_segments, excluded_segments: the segments every device with an opted-in
// subscription belongs to are the only ones here.
struct Segments {
  static constexpr std::string_view field = "included_segments";

  static bool isEveryone(std::string_view name) {
    // These three names stand for every opted-in device; any other segment name is unknown here.
    return name == "Subscribed Users" || name == "Total Subscriptions" || name == "All";
  }

  static void read(RequestReader& reader, Targeting& targeting) {
    if (auto segments = reader.strings("included_segments")) {
      targeting.includedSegments = std::move(*segments);
      if (targeting.includedSegments.empty()) reader.error("included_segments must name at least one segment");
    }
    // Excluded segments are optional, and an empty list excludes nothing.
    if (auto excluded = reader.strings("excluded_segments")) targeting.excludedSegments = std::move(*excluded);
  }

  static std::string describe(const Targeting& targeting) {
    auto text =
        (targeting.includedSegments.size() == 1 ? "segment " : "segments ") + listed(targeting.includedSegments);
    if (!targeting.excludedSegments.empty()) text += " but not " + listed(targeting.excludedSegments);
    return text;
  }

  static std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord&) {
    // The answer does not depend on the record: if no included name is one of the known three,
    // every device gets the same reason.
    if (std::none_of(targeting.includedSegments.begin(), targeting.includedSegments.end(), isEveryone)) {
      return "segment " + askedIds(targeting.includedSegments) +
             " is not known here: the playground's segments are \"Subscribed Users\", \"Total Subscriptions\" and "
             "\"All\"";
    }
    for (const auto& segment : targeting.excludedSegments) {
      // Excluding any of the three names excludes every device, since each device belongs to all
      // of them.
      if (isEveryone(segment)) return "excluded by segment " + inQuotes(segment);
    }
    return std::nullopt;
  }
};

// filters: groups of tag conditions, OR between groups.
struct TagFilters {
  static constexpr std::string_view field = "filters";

  static void read(RequestReader& reader, Targeting& targeting) {
    const auto* filters = reader.field("filters");
    // No null check is made: readTargeting calls read only after field found filters present and
    // non-null.
    if (!filters->is_array()) {
      reader.error("filters must be an array of filter objects");
    } else {
      targeting.filterGroups = readGroups(filters->get_array(), reader);
    }
  }

  // [{"field": "tag", "key": "level", "relation": ">", "value": "5"}, {"operator": "OR"}, ...]
  static std::vector<std::vector<TagFilter>> readGroups(const json::array& filters, RequestReader& reader) {
    // Starts with one open group. Each OR opens another, and AND adds nothing because conditions
    // within a group must all hold: [A, OR, B, AND, C] gives [[A], [B, C]].
    std::vector<std::vector<TagFilter>> groups(1);
    for (std::size_t i = 0; i < filters.size(); ++i) {
      const auto where = "filters[" + std::to_string(i) + "]";
      if (!filters[i].is_object()) {
        reader.error(where + " must be a JSON object");
        continue;
      }
      const auto& filter = filters[i].get_object();
      // An entry with an operator key is treated as an operator only, whatever other keys it
      // carries.
      if (const auto* op = filter.if_contains("operator")) {
        if (!op->is_string() || (op->get_string() != "OR" && op->get_string() != "AND")) {
          reader.error(where + R"(: operator must be "OR" or "AND")");
        } else if (op->get_string() == "OR") {
          groups.emplace_back();
        }
        continue;
      }
      const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const auto* value = filter.if_contains(key);
        if (!value) return std::nullopt;
        if (value->is_string()) return std::string(value->get_string());
        // Numbers are compared as the tags' text is: "5" and 5 name the same value.
        if (value->is_number()) return json::serialize(*value);
        return std::nullopt;
      };
      const auto field = text("field");
      // A field that is absent or of another kind reads as nullopt and is named (none) in the
      // error.
      if (field != "tag") {
        reader.error(where +
                     ": only tag filters are honoured here ({\"field\": \"tag\", \"key\": ..., \"relation\": ..., "
                     "\"value\": ...}), not field " +
                     (field ? "\"" + *field + "\"" : std::string("(none)")));
        continue;
      }
      TagFilter made;
      const auto key = text("key");
      const auto relation = text("relation");
      // A key that is neither a string nor a number also reads as nullopt here.
      if (!key || key->empty()) {
        reader.error(where + ": a tag filter needs a key");
        continue;
      }
      // The relation text must match relationName exactly, so "==" or "EXISTS" is refused.
      const auto known = relation ? relationNamed(*relation) : std::nullopt;
      if (!known) {
        reader.error(where + ": relation must be one of =, !=, >, <, exists, not_exists");
        continue;
      }
      made.key = *key;
      made.relation = *known;
      // exists and not_exists take no value; one sent with them is ignored.
      if (takesValue(made.relation)) {
        const auto value = text("value");
        if (!value) {
          reader.error(where + ": relation \"" + *relation + "\" needs a value (a string or a number)");
          continue;
        }
        made.value = *value;
      }
      // Invalid entries are skipped with an error and never end or split a group.
      groups.back().push_back(std::move(made));
    }
    // An OR at the start or end, or two in a row, leaves a group with no condition: it is dropped
    // rather than read as "everyone".
    std::erase_if(groups, [](const auto& group) { return group.empty(); });
    // Also hit when every entry was invalid, so such a request carries both the per-entry errors
    // and this one.
    if (groups.empty()) reader.error("filters has no tag condition");
    return groups;
  }

  static std::optional<double> numberIn(std::string_view text) {
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "5kg" or " 5" fails, and so does an empty tag value.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return number;
  }

  static std::string describe(const TagFilter& filter) {
    auto text = inQuotes(filter.key) + " " + std::string(relationName(filter.relation));
    if (takesValue(filter.relation)) text += " " + inQuotes(filter.value);
    return text;
  }

  static std::string describe(const Targeting& targeting) {
    std::string text = "tags ";
    const auto& groups = targeting.filterGroups;
    for (std::size_t g = 0; g < groups.size() && g < kMostGroupsNamed; ++g) {
      if (g != 0) text += " OR ";
      // Brackets appear only when there are several groups and this one has several conditions, so
      // a single AND chain reads without them.
      const bool bracketed = groups.size() > 1 && groups[g].size() > 1;
      if (bracketed) text += "(";
      for (std::size_t i = 0; i < groups[g].size() && i < kMostGroupsNamed; ++i)
        text += (i == 0 ? "" : " and ") + describe(groups[g][i]);
      // A group of five conditions shows three, then and 2 more.
      if (groups[g].size() > kMostGroupsNamed)
        text += " and " + countText(groups[g].size() - kMostGroupsNamed) + " more";
      if (bracketed) text += ")";
    }
    if (groups.size() > kMostGroupsNamed) text += " OR " + countText(groups.size() - kMostGroupsNamed) + " more groups";
    return text;
  }

  // Why a condition does not hold for a device's tags, or nothing when it does.
  static std::optional<std::string> failed(const TagFilter& filter, const json::object& tags) {
    const auto* tag = tags.if_contains(filter.key);
    std::optional<std::string> value;
    // Non-string tags are compared by their JSON text, so a tag holding 5 matches a filter value
    // given as "5" or 5.
    if (tag) value = tag->is_string() ? std::string(tag->get_string()) : json::serialize(*tag);
    const auto wants = "the filter wants " + std::string(relationName(filter.relation)) +
                       (takesValue(filter.relation) ? " " + shortened(filter.value) : std::string());
    const auto has =
        value ? "tag " + inQuotes(filter.key) + " is " + inQuotes(*value) : "no tag " + inQuotes(filter.key);
    bool holds = false;
    switch (filter.relation) {
      case Relation::exists:
        if (value) return std::nullopt;
        return "no tag " + inQuotes(filter.key) + ", the filter wants it to exist";
      case Relation::notExists:
        if (!value) return std::nullopt;
        return has + ", the filter wants no such tag";
      case Relation::equals:
        // The optional compares unequal to any string when the tag is missing, so an absent tag
        // fails = and passes !=.
        holds = value == filter.value;
        break;
      case Relation::differs:
        holds = value != filter.value;
        break;
      case Relation::greater:
      case Relation::less: {
        // A missing tag leaves holds false, so the reason names the absent tag and the wanted
        // comparison.
        if (!value) break;
        const auto mine = numberIn(*value);
        const auto theirs = numberIn(filter.value);
        if (!mine || !theirs) return has + ", not a number; " + wants;
        // Compared as doubles: a tag "10" is greater than a filter value "9", though as text it is
        // not.
        holds = filter.relation == Relation::greater ? *mine > *theirs : *mine < *theirs;
        break;
      }
    }
    if (holds) return std::nullopt;
    return has + ", " + wants;
  }

  static std::optional<std::string> whyNot(const Targeting& targeting, const SubscriptionRecord& record) {
    std::string why;
    std::size_t failedGroups = 0;
    for (const auto& group : targeting.filterGroups) {
      std::optional<std::string> failure;
      for (const auto& condition : group) {
        // A group fails at its first unmet condition, and only that condition is reported for it.
        if ((failure = failed(condition, record.tags))) break;
      }
      // Any group whose conditions all hold targets the device and ends the search.
      if (!failure) return std::nullopt;
      if (++failedGroups <= kMostGroupsNamed) why += (why.empty() ? "" : "; nor: ") + *failure;
    }
    if (failedGroups > kMostGroupsNamed) {
      // Only the first kMostGroupsNamed failures are quoted and the rest counted: five failed
      // groups name three and add nor any of the 2 other groups.
      why += "; nor any of the " + countText(failedGroups - kMostGroupsNamed) + " other groups";
    }
    return why;
  }
};

// Calls `use` with the type of `mode`.
template <typename Use>
auto withMode(Targeting::Mode mode, Use use) {
  // Each branch calls use with a different type, so every lambda given here must return the same
  // type for auto to deduce.
  switch (mode) {
    case Targeting::Mode::externalIds:
      return use(ExternalIds{});
    case Targeting::Mode::subscriptionIds:
      return use(SubscriptionIds{});
    case Targeting::Mode::segments:
      return use(Segments{});
    case Targeting::Mode::filters:
      // filters breaks out instead of returning, so the function reaches a return on every path.
      break;
  }
  return use(TagFilters{});
}

constexpr Targeting::Mode kModes[] = {Targeting::Mode::externalIds, Targeting::Mode::subscriptionIds,
                                      Targeting::Mode::segments, Targeting::Mode::filters};

std::string_view fieldOf(Targeting::Mode mode) {
  // Only the type of the empty struct is used; it carries no state.
  return withMode(mode, [](auto type) { return decltype(type)::field; });
}

std::optional<std::string> notTargeted(const Targeting& targeting, const SubscriptionRecord& record) {
  return withMode(targeting.mode, [&](auto type) { return decltype(type)::whyNot(targeting, record); });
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
  // Reached only for a value outside the six enumerators.
  return "=";
}

std::optional<Relation> relationNamed(std::string_view name) {
  for (const auto relation : {Relation::equals, Relation::differs, Relation::greater, Relation::less, Relation::exists,
                              Relation::notExists}) {
    // A linear search through the six names, making this the inverse of relationName.
    if (relationName(relation) == name) return relation;
  }
  return std::nullopt;
}

bool takesValue(Relation relation) { return relation != Relation::exists && relation != Relation::notExists; }

std::string countText(std::size_t number) {
  // Inserts a comma every three digits from the right: 1998 gives "1,998" and 1234567 gives
  // "1,234,567", while numbers below 1000 are unchanged.
  auto digits = std::to_string(number);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string describeTargeting(const Targeting& targeting) {
  return withMode(targeting.mode, [&](auto type) { return decltype(type)::describe(targeting); });
}

void readTargeting(RequestReader& reader, Targeting& targeting) {
  std::vector<Targeting::Mode> given;
  for (const auto mode : kModes) {
    // A mode counts as given only when its field is present and not null, as RequestReader::field
    // decides.
    if (reader.field(fieldOf(mode))) given.push_back(mode);
  }
  // Both this case and the next return before any mode reads its fields, so their error stands
  // alone.
  if (given.empty()) {
    reader.error(
        "You must include which players, segments, or tags you wish to send this notification to: one of "
        "include_aliases, include_subscription_ids, included_segments or filters");
    return;
  }
  if (given.size() > 1) {
    std::string named;
    for (const auto mode : given) named += (named.empty() ? "" : " and ") + std::string(fieldOf(mode));
    reader.error("Use one targeting mode per request, not " + named);
    return;
  }
  targeting.mode = given.front();
  withMode(targeting.mode, [&](auto type) { decltype(type)::read(reader, targeting); });
  // Only segments may be narrowed by excluding some.
  if (targeting.mode != Targeting::Mode::segments && reader.strings("excluded_segments")) {
    reader.error("excluded_segments goes with included_segments only");
  }
}

std::vector<Reach> reachOf(const Targeting& targeting, const std::string& appId,
                           const std::vector<SubscriptionRecord>& records) {
  std::vector<Reach> reach;
  for (const auto& record : records) {
    // Starts as not receiving; one reason below is set unless every check passes.
    Reach each{record.device, false, {}, record.subscriptionId, record.externalId};
    // The order decides which single reason a device shows: not reported, SDK not started, wrong
    // app, not targeted, permission, then opt-in.
    if (!record.known) {
      each.why = record.crash
                     ? "its app crashed before its push SDK told the push service of it (" + *record.crash + ")"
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
    // One entry per record, in the records' order, whether it receives or not.
    reach.push_back(std::move(each));
  }
  return reach;
}

}  // namespace pushwren::sim::playground
