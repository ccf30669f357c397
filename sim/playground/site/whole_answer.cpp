/*
 * Finishes reading an answer whose header was read into an empty_body parser. The parser is moved
 * into a string_body parser that keeps the parsed header, and the body is then read with a size
 * limit and a deadline. The result goes to one of two callbacks: the released message, or a status
 * with a sentence built from Words.
 */
#include "sim/playground/site/whole_answer.h"

#include <boost/beast/http/read.hpp>

#include "sim/playground/site/proxy_limits.h"

namespace pushwren::sim::playground {
namespace beast = boost::beast;
namespace http = beast::http;

void WholeAnswer::read(beast::tcp_stream& upstream, beast::flat_buffer& buffer,
                       http::response_parser<http::empty_body>&& header, std::uint64_t largest,
                       std::chrono::milliseconds within, Words words, std::function<void(Answer)> arrived,
                       std::function<void(http::status, const std::string&)> failed) {
  // parser_ is a member because the read continues after this call returns. The handler captures
  // this, so the WholeAnswer must outlive the read.
  parser_.emplace(std::move(header));
  parser_->body_limit(largest);
  upstream.expires_after(within);
  http::async_read(upstream, buffer, *parser_,
                   [this, within, words, arrived = std::move(arrived), failed = std::move(failed)](beast::error_code ec,
                                                                                                   std::size_t) {
                     // The body limit and the deadline produce distinct errors, which map to 502
                     // and 504. Any other error, including the server closing early, is reported
                     // as cut short.
                     if (ec == http::error::body_limit)
                       return failed(http::status::bad_gateway, std::string(words.overLimit));
                     if (ec == beast::error::timeout) {
                       return failed(http::status::gateway_timeout,
                                     std::string(words.what) + " did not arrive within " + spokenDuration(within));
                     }
                     if (ec)
                       return failed(http::status::bad_gateway,
                                     std::string(words.what) + " was cut short: " + ec.message());
                     arrived(parser_->release());
                   });
}

}  // namespace pushwren::sim::playground
