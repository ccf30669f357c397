/*
 * Serves a device's session file over HTTP as it stood at one moment. FilePrefix wraps a Beast
 * file so that its reported size and its reads stop at a byte limit. sessionFileBody opens the
 * file and sets that limit from a SessionSlice, and sessionFileAnswer puts the body in a response
 * with the playground's own headers. Bytes appended to the file after the slice was taken are
 * never sent.
 */
#include "sim/playground/devices/session_file.h"

#include <algorithm>

#include "sim/playground/http/http_responses.h"

namespace pushwren::sim::playground {

// Reports the smaller of the real size and the limit, so Content-Length matches what read can give
// even while the file grows.
std::uint64_t FilePrefix::size(boost::beast::error_code& ec) const { return std::min(file_.size(ec), length_); }

std::size_t FilePrefix::read(void* buffer, std::size_t n, boost::beast::error_code& ec) {
  const auto at = file_.pos(ec);
  if (ec) return 0;
  // Bytes left before the limit; at or past it this is 0 and the body ends. With limit 100,
  // position 96 and n 4096, at most 4 bytes are read.
  const auto left = at < length_ ? length_ - at : 0;
  return file_.read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(n, left)), ec);
}

// Beast's file body interface needs a write; this one always refuses with operation_not_supported.
std::size_t FilePrefix::write(void const*, std::size_t, boost::beast::error_code& ec) {
  ec = make_error_code(boost::system::errc::operation_not_supported);
  return 0;
}

SessionFileBody::value_type sessionFileBody(const SessionSlice& slice, boost::beast::error_code& ec) {
  FilePrefix file;
  file.open(slice.file.c_str(), boost::beast::file_mode::scan, ec);
  SessionFileBody::value_type body;
  if (ec) return body;
  // The limit is set only after a successful open; on failure the body comes back empty with ec
  // set.
  file.keepTo(slice.size);
  body.reset(std::move(file), ec);
  return body;
}

// "abc/session.jsonl" gives device "abc", kind "jsonl"; "abc" has no slash and gives nothing;
// "a/b/session.jsonl" keeps "/b/session.jsonl" after the first slash and gives nothing.
std::optional<SessionFileName> sessionFileNamed(std::string_view underDevices) {
  const auto slash = underDevices.find('/');
  const auto file = slash == std::string_view::npos ? std::string_view() : underDevices.substr(slash);
  if (file != "/session.jsonl" && file != "/session.trace") return std::nullopt;
  return SessionFileName{std::string(underDevices.substr(0, slash)), file == "/session.jsonl" ? "jsonl" : "trace"};
}

boost::beast::http::message_generator sessionFileAnswer(const SessionSlice& slice, std::string_view kind,
                                                        unsigned version, bool keepAlive,
                                                        boost::beast::http::verb method) {
  namespace http = boost::beast::http;
  boost::beast::error_code ec;
  http::response<SessionFileBody> response{http::status::ok, version, sessionFileBody(slice, ec)};
  if (ec) {
    return errorResponse(http::status::internal_server_error, version, keepAlive,
                         "the session's file cannot be read: " + ec.message());
  }
  setOwnHeaders(response, kind == "jsonl" ? "application/x-ndjson; charset=utf-8" : "text/plain; charset=utf-8",
                keepAlive);
  // Content-Length comes from the capped size FilePrefix reports.
  response.prepare_payload();
  return withoutBodyForHead(std::move(response), method);
}

}  // namespace pushwren::sim::playground
