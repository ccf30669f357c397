/*
 * Pure string functions that translate addresses between the site's server and the playground's
 * origin, holding no state. locationForPlayground and addressForSite work in opposite directions:
 * the first maps a response's Location into the playground, the second maps a request's Origin or
 * Referer out to the site. cookieForPlayground and policyForWebView both split their header on ';'
 * and drop a single attribute or directive.
 */
#include "sim/playground/site/upstream_rewrites.h"

#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>

#include "sim/playground/http/request_fields.h"

namespace pushwren::sim::playground {
namespace {

using boost::beast::iequals;

// localhost, 127.0.0.1 and ::1 all name this machine: a dev server listening on one is commonly
// reached, and redirects, by another.
bool isLoopback(std::string_view host) {
  // Both the bare and the bracketed spelling of the IPv6 loopback are accepted.
  return iequals(host, "localhost") || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

bool sameHost(std::string_view host, std::string_view siteHost) {
  // Host names match case-insensitively. Two different loopback spellings count as the same host
  // only when the site's own host is a loopback.
  return iequals(host, siteHost) || (isLoopback(host) && isLoopback(siteHost));
}

}  // namespace

std::string locationForPlayground(std::string_view location, const UpstreamSite& site) {
  // Without an authority, a Location such as "/a" or "a" is relative and already works on the
  // playground's origin. A scheme-relative "//host/a" has an authority and no scheme, so it goes
  // on to the host check.
  const auto parsed = boost::urls::parse_uri_reference(location);
  if (!parsed || !parsed->has_authority()) return std::string(location);
  if (parsed->has_scheme() && parsed->scheme_id() != boost::urls::scheme::http) return std::string(location);
  const auto port = parsed->has_port() ? std::string(parsed->port()) : std::string("80");
  if (!sameHost(parsed->host_address(), site.host) || port != site.port || parsed->has_userinfo()) {
    return std::string(location);
  }
  std::string path(parsed->encoded_path());
  if (path.empty()) path = "/";
  // "//evil.example/x" on its own is a reference to another host; "/.//evil.example/x" is the
  // site's path "//evil.example/x" on the playground's origin, as the site meant it.
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) path.insert(0, "/.");
  if (parsed->has_query()) path += "?" + std::string(parsed->encoded_query());
  if (parsed->has_fragment()) path += "#" + std::string(parsed->encoded_fragment());
  return path;
}

// Only attributes named Domain, in any case, are dropped. The parts are joined with ';' alone, so
// each kept part keeps its own leading space: "id=1; Domain=localhost; Path=/" becomes "id=1;
// Path=/".
std::string cookieForPlayground(std::string_view setCookie) {
  std::string kept;
  std::size_t start = 0;
  bool first = true;
  while (start <= setCookie.size()) {
    const auto end = std::min(setCookie.find(';', start), setCookie.size());
    const auto part = setCookie.substr(start, end - start);
    const auto name = trimmed(part.substr(0, part.find('=')));
    // The first part is the cookie itself, whatever it is called.
    if (first || !iequals(name, "domain")) {
      if (!first) kept += ';';
      kept += part;
    }
    first = false;
    start = end + 1;
  }
  return kept;
}

// Directives are trimmed, empty ones are dropped, and the rest are joined with "; ". Example:
// "default-src 'self';frame-ancestors 'none' ; img-src *" becomes "default-src 'self'; img-src *".
std::string policyForWebView(std::string_view contentSecurityPolicy) {
  std::string kept;
  std::size_t start = 0;
  while (start <= contentSecurityPolicy.size()) {
    const auto end = std::min(contentSecurityPolicy.find(';', start), contentSecurityPolicy.size());
    const auto directive = contentSecurityPolicy.substr(start, end - start);
    const auto trimmedDirective = trimmed(directive);
    const auto name = trimmedDirective.substr(0, trimmedDirective.find_first_of(" \t"));
    if (!trimmedDirective.empty() && !iequals(name, "frame-ancestors")) {
      if (!kept.empty()) kept += "; ";
      kept += trimmedDirective;
    }
    start = end + 1;
  }
  return kept;
}

std::string addressForSite(std::string_view value, std::string_view playgroundOrigin, const UpstreamSite& site) {
  if (!value.starts_with(playgroundOrigin)) return std::string(value);
  const auto rest = value.substr(playgroundOrigin.size());
  if (!rest.empty() && rest.front() != '/') return std::string(value);
  return site.origin + std::string(rest);
}

}  // namespace pushwren::sim::playground
