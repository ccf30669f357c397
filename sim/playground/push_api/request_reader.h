#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/playground/push_api/notification_request.h"

namespace pushwren::sim::playground {

// Reads a create-notification request's fields one by one, keeping every problem, so one answer
// names them all. A field of the wrong kind is named with what it must be and what was sent.
class RequestReader {
 public:
  RequestReader(const boost::json::object& body, RequestErrors& errors) : body_(body), errors_(errors) {}

  // A field that is absent or null is left out, as the provider's clients send unset fields.
  const boost::json::value* field(std::string_view key) const;

  std::optional<std::string> string(std::string_view key);
  std::optional<std::vector<std::string>> strings(std::string_view key);
  // A language map: {"en": "Hello", "fr": "Bonjour"}.
  std::optional<boost::json::object> languages(std::string_view key);
  std::optional<boost::json::object> object(std::string_view key);
  std::optional<std::int64_t> integer(std::string_view key);

  void error(std::string text) { errors_.errors.push_back(std::move(text)); }

 private:
  std::nullopt_t wrong(std::string_view key, std::string_view kind);

  const boost::json::object& body_;
  RequestErrors& errors_;
};

}  // namespace pushwren::sim::playground
