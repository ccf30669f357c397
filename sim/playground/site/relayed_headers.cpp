/*
 * Edits HTTP header fields as they pass through the proxy. dropHopByHop removes the fields that
 * belong to a single connection: a fixed list, plus any names listed in Connection.
 * rewriteForPlayground adapts a site's answer to the playground by rewriting Location, Set-Cookie
 * and Content-Security-Policy and removing X-Frame-Options.
 */
#include "sim/playground/site/relayed_headers.h"

#include <array>
#include <string>
#include <vector>

#include <boost/beast/core/string.hpp>
#include <boost/range/iterator_range_core.hpp>

#include "sim/playground/http/request_fields.h"
#include "sim/playground/site/upstream_rewrites.h"

namespace pushwren::sim::playground {
namespace http = boost::beast::http;

namespace {

constexpr std::array kHopByHop{http::field::connection,          http::field::keep_alive, http::field::proxy_connection,
                               http::field::proxy_authorization, http::field::te,         http::field::upgrade};

// These names stay even when Connection lists them, because they frame the message or name its
// host.
bool framesTheMessage(std::string_view name) {
  return boost::beast::iequals(name, "content-length") || boost::beast::iequals(name, "transfer-encoding") ||
         boost::beast::iequals(name, "host");
}

}  // namespace

void dropHopByHop(http::fields& fields) {
  std::vector<std::string> named;
  // Names are collected first and erased afterwards, so no field is erased while its range is
  // walked. For example, "Connection: keep-alive, X-Trace" collects keep-alive and X-Trace.
  for (const auto& connection : boost::make_iterator_range(fields.equal_range(http::field::connection))) {
    std::string_view list(connection.value().data(), connection.value().size());
    while (!list.empty()) {
      const auto comma = list.find(',');
      const auto name = trimmed(list.substr(0, comma));
      if (!name.empty() && !framesTheMessage(name)) named.emplace_back(name);
      // No comma means this was the last name.
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  for (const auto& name : named) fields.erase(name);
  for (const auto field : kHopByHop) fields.erase(field);
}

void rewriteForPlayground(http::fields& response, const UpstreamSite& site) {
  if (const auto location = response.find(http::field::location); location != response.end()) {
    response.set(http::field::location, locationForPlayground(location->value(), site));
  }
  std::vector<std::string> cookies;
  // Every Set-Cookie is rewritten into a list, then all are erased and the list is inserted again
  // in the same order.
  for (const auto& field : boost::make_iterator_range(response.equal_range(http::field::set_cookie))) {
    cookies.push_back(cookieForPlayground(field.value()));
  }
  response.erase(http::field::set_cookie);
  for (const auto& cookie : cookies) response.insert(http::field::set_cookie, cookie);

  response.erase("X-Frame-Options");
  constexpr std::string_view kPolicy = "Content-Security-Policy";
  std::vector<std::string> policies;
  for (const auto& field : boost::make_iterator_range(response.equal_range(kPolicy))) {
    policies.push_back(policyForWebView(field.value()));
  }
  response.erase(kPolicy);
  // A policy that policyForWebView turns empty is dropped rather than sent as an empty field.
  for (const auto& policy : policies) {
    if (!policy.empty()) response.insert(kPolicy, policy);
  }
}

}  // namespace pushwren::sim::playground
