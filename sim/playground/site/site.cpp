/*
 * Turns the --site argument into a Site, which is either an upstream http server or an existing
 * folder. When the text is neither, it fills in a message for the person who typed it. The file
 * also names and describes a Site afterwards. Any text containing "://" is treated as a URL, and
 * anything else must resolve to a directory.
 */
#include "sim/playground/site/site.h"

#include <boost/url/parse.hpp>

namespace pushwren::sim::playground {
namespace {

// What a --site that names neither was probably meant to be. HOST:PORT is a server's address
// written without its scheme; anything else, a folder that is not there.
std::string whatToWrite(std::string_view text) {
  const auto colon = text.rfind(':');
  const auto port = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  const auto isPort =
      !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
  if (isPort && colon > 0 && text.find('/') == std::string_view::npos) {
    return "for the server at " + std::string(text) + ", write http://" + std::string(text);
  }
  return "give your site's server as http://HOST:PORT (http://localhost:5173) or the folder of its built files "
         "(./dist)";
}

}  // namespace

std::optional<Site> readSite(std::string_view text, std::string& why) {
  if (text.starts_with("http://") || text.starts_with("https://") || text.find("://") != std::string_view::npos) {
    const auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed) {
      why = std::string(text) + " is not a well-formed URL: write it as http://localhost:5173";
      return std::nullopt;
    }
    // https and any other scheme are refused here, before the host check.
    if (parsed->scheme_id() != boost::urls::scheme::http) {
      why = std::string(text) + ": only http URLs are proxied (serve the site over plain http on this machine)";
      return std::nullopt;
    }
    if (parsed->encoded_host().empty() || parsed->has_userinfo()) {
      why = std::string(text) + ": the URL needs a host and no user name: write it as http://localhost:5173";
      return std::nullopt;
    }
    UpstreamSite site;
    site.host = parsed->host_address();
    site.port = parsed->has_port() ? std::string(parsed->port()) : "80";
    if (site.port.empty()) site.port = "80";
    const std::string hostPart(parsed->encoded_host_and_port());
    site.authority = hostPart;
    site.origin = "http://" + hostPart;
    site.startPath = parsed->encoded_path().empty() ? "/" : std::string(parsed->encoded_path());
    if (parsed->has_query()) site.startPath += "?" + std::string(parsed->encoded_query());
    return Site(std::move(site));
  }
  std::error_code ec;
  // canonical fails for a path that does not exist, and is_directory then turns away an existing
  // file.
  const auto root = std::filesystem::canonical(std::filesystem::path(text), ec);
  if (ec || !std::filesystem::is_directory(root, ec)) {
    why = std::string(text) + " is neither an http URL nor a folder: " + whatToWrite(text);
    return std::nullopt;
  }
  return Site(FolderSite{root});
}

std::string siteName(const Site& site) {
  if (const auto* upstream = std::get_if<UpstreamSite>(&site)) return upstream->origin;
  return std::get<FolderSite>(site).root.string();
}

boost::json::object siteDescription(const Site& site) {
  if (const auto* upstream = std::get_if<UpstreamSite>(&site)) {
    return {{"kind", "url"}, {"name", upstream->origin}, {"start", upstream->startPath}};
  }
  return {{"kind", "folder"}, {"name", siteName(site)}, {"start", "/"}};
}

}  // namespace pushwren::sim::playground
