#pragma once

#include <optional>
#include <string_view>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>

namespace pushwren::sim::playground {

// A field value without the optional white space (spaces and tabs) around it.
inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A header field's value, if the request has it.
inline std::optional<std::string_view> fieldOf(const boost::beast::http::fields& fields,
                                               boost::beast::http::field name) {
  const auto found = fields.find(name);
  if (found == fields.end()) return std::nullopt;
  return std::string_view(found->value().data(), found->value().size());
}

// The request's target as sent: its path and query.
inline std::string_view targetOf(const boost::beast::http::request_header<>& request) {
  return {request.target().data(), request.target().size()};
}

// The request's path, without its query.
inline std::string_view pathOf(const boost::beast::http::request_header<>& request) {
  const auto target = targetOf(request);
  return target.substr(0, target.find('?'));
}

}  // namespace pushwren::sim::playground
