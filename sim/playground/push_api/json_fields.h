#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

namespace pushwren::sim::playground {

// An object's text field, if it has one under the key.
inline std::optional<std::string> textField(const boost::json::object& fields, std::string_view key) {
  const auto* value = fields.if_contains(key);
  return value && value->is_string() ? std::optional<std::string>(value->get_string()) : std::nullopt;
}

}  // namespace pushwren::sim::playground
