/*
 * Maps a request target to a file inside a site folder and answers with it, the way a static file
 * server does. staticFile only builds a candidate path from the text: it percent-decodes each
 * segment and refuses any that could climb out or name a hidden entry. folderSiteAnswer then
 * checks that the candidate exists and that insideRoot, which follows symbolic links, still places
 * it under the root and not hidden. Only when that fails does it try appRouteFallback. Folders are
 * redirected to their slash address. HTML is read whole so withClientScript can change it; every
 * other file is streamed from disk.
 */
#include "sim/playground/site/static_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <boost/beast/http/file_body.hpp>
#include <boost/url/pct_string_view.hpp>

#include "pushwren/platform/file_text.h"
#include "sim/playground/http/request_fields.h"
#include "sim/playground/site/client_script.h"

namespace pushwren::sim::playground {
namespace {

// Malformed escapes such as "%zz" make make_pct_string_view fail. The checks run on the decoded
// text, so "%2F" cannot split a segment and "%2e%2e" cannot become a "..": it decodes to "..",
// starts with '.', and is refused. An empty segment, as in "a//b", is refused too.
std::optional<std::string> decodedSegment(std::string_view segment) {
  const auto checked = boost::urls::make_pct_string_view(segment);
  if (!checked) return std::nullopt;
  auto decoded = checked->decode();
  const bool unsafe = std::any_of(decoded.begin(), decoded.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (decoded.empty() || decoded.front() == '.' || unsafe) return std::nullopt;
  return decoded;
}

// Each char goes through unsigned char before tolower, so bytes above 0x7f never reach tolower as
// negative values.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<std::filesystem::path> staticFile(const std::filesystem::path& root, std::string_view target) {
  // The query and fragment are cut off before splitting, so a '/' or '%' inside them never becomes
  // part of a segment.
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  std::filesystem::path file = root;
  std::string_view rest = target.substr(1);
  // Each pass takes the text up to the next '/'. A trailing slash leaves rest empty, which ends
  // the loop. Example: "/docs/a%20b.html" gives root/docs/"a b.html"; "/docs/" gives root/docs,
  // then index.html is added below; "/" skips the loop and gives root/index.html.
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const auto segment = decodedSegment(rest.substr(0, slash));
    if (!segment) return std::nullopt;
    file /= *segment;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  if (target.back() == '/') file /= "index.html";
  return file;
}

std::optional<std::filesystem::path> appRouteFallback(const std::filesystem::path& root, std::string_view target,
                                                      std::string_view accept) {
  // The fallback only applies to a path staticFile accepts, so a refused path such as "/../x"
  // stays refused and gets no page. The Accept check ignores case.
  if (lowered(accept).find("text/html") == std::string::npos || !staticFile(root, target)) return std::nullopt;
  const auto path = target.substr(0, target.find_first_of("?#"));
  // staticFile has already required a leading '/', so rfind always finds one. "/settings/profile"
  // yields "profile" and falls back; "/app.js" yields "app.js" and does not.
  const auto last = path.substr(path.rfind('/') + 1);
  if (last.find('.') != std::string_view::npos) return std::nullopt;
  auto index = root / "index.html";
  std::error_code ec;
  // index.html goes through the same existence and insideRoot checks as any file, because it may
  // itself be a link.
  if (!std::filesystem::is_regular_file(index, ec) || !insideRoot(root, index)) return std::nullopt;
  return index;
}

// canonical fails on a path that does not exist, and that counts as outside. mismatch compares
// whole path components, not characters, so a file in "/srv/site2" is not under a root of
// "/srv/site". Only the components past the root are checked for a leading '.'.
bool insideRoot(const std::filesystem::path& root, const std::filesystem::path& file) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(file, ec);
  if (ec) return false;
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootEnd != root.end()) return false;
  // A link with a plain name may lead to a hidden file (.env, .git/config) the path itself could
  // not name: where it really is must be as visible as its name.
  return std::none_of(realAt, real.end(), [](const auto& part) { return part.string().starts_with('.'); });
}

std::string_view contentType(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".ts", "text/plain; charset=utf-8"},
      {".xml", "application/xml"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".pdf", "application/pdf"},
  }};
  // Matching is by the last extension in lowercase. "LOGO.PNG" gets image/png, while "a.tar.gz"
  // and files without an extension get application/octet-stream.
  const auto extension = lowered(file.extension().string());
  for (const auto& [ending, type] : types) {
    if (extension == ending) return type;
  }
  return "application/octet-stream";
}

bool isHtml(std::string_view contentType) {
  // Parameters after ';' are dropped and case is ignored, so "Text/HTML; charset=utf-8" counts as
  // HTML.
  const auto type = lowered(contentType.substr(0, contentType.find(';')));
  return type.find("text/html") != std::string::npos || type.find("application/xhtml+xml") != std::string::npos;
}

boost::beast::http::message_generator folderSiteAnswer(const FolderSite& site, const StringRequest& request) {
  namespace http = boost::beast::http;
  const auto version = request.version();
  const bool keepAlive = request.keep_alive();
  // Any other method gets 405 with an Allow header listing the two methods that are served.
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    auto response = errorResponse(http::status::method_not_allowed, version, keepAlive,
                                  "a folder site is files: only GET and HEAD are served");
    response.set(http::field::allow, "GET, HEAD");
    return response;
  }
  const auto& root = site.root;
  const auto path = pathOf(request);
  const auto notFound = [&] {
    return errorPage(http::status::not_found, version, keepAlive, "Not found",
                     std::string(path) + " is not a file of the site's folder.");
  };
  auto file = staticFile(root, path);
  std::error_code ec;
  // Errors from exists count as missing. A file that is missing, refused by staticFile or leading
  // outside the root is replaced by the fallback page when one applies; otherwise the answer is
  // 404.
  if (!file || !std::filesystem::exists(*file, ec) || !insideRoot(root, *file)) {
    file = appRouteFallback(root, path, request[http::field::accept]);
    if (!file) return notFound();
  }
  // The query is kept on the new address: "/docs?x=1" is sent on to "/docs/?x=1".
  if (std::filesystem::is_directory(*file, ec)) {
    // A folder's page is its index.html, at the address with a slash, so its relative links work.
    const auto target = targetOf(request);
    const auto query = target.find('?');
    auto response = ownResponse(http::status::moved_permanently, version, keepAlive, "text/plain", "");
    response.set(http::field::location,
                 std::string(path) + "/" + std::string(query == std::string_view::npos ? "" : target.substr(query)));
    return response;
  }
  // Anything that is neither a folder nor a regular file, such as a socket or a device, is
  // answered as not found.
  if (!std::filesystem::is_regular_file(*file, ec)) return notFound();

  const auto type = contentType(*file);
  // An HTML page is read into memory so the page client can be added to it. A read failure is
  // answered as 404.
  if (isHtml(type)) {
    const auto html = readFileText(*file);
    if (!html) return notFound();
    return withoutBodyForHead(ownResponse(http::status::ok, version, keepAlive, type, withClientScript(*html)),
                              request.method());
  }
  // Every other file is streamed by file_body. If it cannot be opened, for example for lack of
  // permission, the answer is 404. prepare_payload sets Content-Length from the opened file's
  // size.
  http::response<http::file_body> response{http::status::ok, version};
  boost::beast::error_code opened;
  response.body().open(file->c_str(), boost::beast::file_mode::scan, opened);
  if (opened) return notFound();
  setOwnHeaders(response, type, keepAlive);
  response.prepare_payload();
  return withoutBodyForHead(std::move(response), request.method());
}

}  // namespace pushwren::sim::playground
