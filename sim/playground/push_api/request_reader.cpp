/*
 * Turns the fields of a parsed JSON body into typed values for the create-notification reader.
 * Each accessor first asks field, which treats a missing key and a JSON null alike, then checks
 * the kind. It either returns a copy or records a message through wrong and returns nothing.
 * Absent and wrong fields both yield nullopt, so a caller tells them apart only by the errors
 * gathered in the shared RequestErrors.
 */
#include "sim/playground/push_api/request_reader.h"

#include <boost/json/serialize.hpp>

namespace pushwren::sim::playground {
namespace json = boost::json;

const json::value* RequestReader::field(std::string_view key) const {
  const auto* value = body_.if_contains(key);
  return value && !value->is_null() ? value : nullptr;
}

std::optional<std::string> RequestReader::string(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) return wrong(key, "a string");
  return std::string(value->get_string());
}

std::optional<std::vector<std::string>> RequestReader::strings(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (!value->is_array()) return wrong(key, "an array of strings");
  std::vector<std::string> list;
  for (const auto& each : value->get_array()) {
    // One element of another kind rejects the whole list; no partial list is returned.
    if (!each.is_string()) return wrong(key, "an array of strings");
    list.emplace_back(each.get_string());
  }
  return list;
}

std::optional<json::object> RequestReader::languages(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  // Every value is checked before the object is copied, so a map with one non-string value is
  // refused whole.
  if (!value->is_object()) return wrong(key, R"(a map of language codes to strings, such as {"en": "Hello"})");
  for (const auto& [language, text] : value->get_object()) {
    if (!text.is_string()) return wrong(key, R"(a map of language codes to strings, such as {"en": "Hello"})");
  }
  return value->get_object();
}

std::optional<json::object> RequestReader::object(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (!value->is_object()) return wrong(key, "a JSON object");
  return value->get_object();
}

std::optional<std::int64_t> RequestReader::integer(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  // A JSON number above INT64_MAX arrives as uint64. Those that still fit are accepted; larger
  // ones, and any double such as 5.0, are refused.
  if (value->is_uint64() && value->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(value->get_uint64());
  }
  return wrong(key, "an integer");
}

std::nullopt_t RequestReader::wrong(std::string_view key, std::string_view kind) {
  // at() finds the key because wrong is reached only after field found it. The sent value is
  // quoted as JSON, so "5" and 5 read differently in the message.
  error(std::string(key) + " must be " + std::string(kind) + ", not " + json::serialize(body_.at(key)));
  return std::nullopt;
}

}  // namespace pushwren::sim::playground
