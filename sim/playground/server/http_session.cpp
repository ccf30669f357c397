/*
 * Serves one TCP connection as a loop of requests. read() parses only a request's header, and
 * onHeader checks its framing, target and host before routing it. Paths under /__pushwren/ are
 * read whole (up to 1 MB) and answered from the route table. For an upstream site, each request is
 * passed to a ProxyExchange, or to a Tunnel when it is a WebSocket upgrade; a folder site is read
 * whole and answered from its files. Every answer goes through write(), whose onWrite reads the
 * next request on the same connection or closes it. Once the stream is moved out, handedOn_ keeps
 * close() from touching it.
 */
#include "sim/playground/server/http_session.h"

#include <chrono>

#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/buffers_generator.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "sim/playground/http/request_fields.h"
#include "sim/playground/server/origin_policy.h"
#include "sim/playground/server/request_framing.h"
#include "sim/playground/site/proxy_exchange.h"
#include "sim/playground/site/static_files.h"
#include "sim/playground/site/tunnel.h"

namespace pushwren::sim::playground {
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// A step is one small JSON object; the folder site takes no uploads.
constexpr std::size_t kLargestRequestBody = 1 << 20;
// 64 KB, the size the 431 answer names; a longer header ends the connection after that answer.
constexpr std::uint32_t kLargestHeader = 64 * 1024;
// Ends with a slash: the bare "/__pushwren" is redirected to it instead of reaching the route
// table.
constexpr std::string_view kOwnPrefix = "/__pushwren/";

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, const Playground& playground,
                         const ProxyLimits& siteLimits)
    : stream_(std::move(socket)), playground_(playground), siteLimits_(siteLimits) {}

// A proxy exchange still under way is closed first. After a hand-on, the stream belongs to its new
// owner, so the socket is left alone. Errors are ignored because the peer may already be gone.
void HttpSession::close() {
  if (const auto exchange = exchange_.lock()) exchange->close();
  if (handedOn_) return;
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
}

void HttpSession::read() {
  // A fresh parser for each request, since one Beast parser reads a single message.
  header_.emplace();
  header_->header_limit(kLargestHeader);
  // The site's server takes bodies of any size, in pieces; the playground's own routes set their
  // limit once they know the request is theirs.
  header_->body_limit(boost::none);
  // The client has 60 seconds to send a header; a timeout reaches onHeader as
  // beast::error::timeout and only closes.
  stream_.expires_after(std::chrono::seconds(60));
  http::async_read_header(stream_, buffer_, *header_,
                          beast::bind_front_handler(&HttpSession::onHeader, shared_from_this()));
}

void HttpSession::onHeader(beast::error_code ec, std::size_t) {
  // Errors found before the header can be trusted are answered as HTTP/1.1 without keep-alive, so
  // onWrite closes the connection once the answer is sent.
  if (ec == http::error::header_limit) {
    return write(
        errorResponse(http::status::request_header_fields_too_large, 11, false, "the request's header is over 64 KB"));
  }
  // The peer left, went quiet or was stopped: there is nobody to answer, so the connection just
  // closes.
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == boost::asio::error::operation_aborted ||
      ec == boost::asio::error::connection_reset) {
    return close();
  }
  if (ec) return write(errorResponse(http::status::bad_request, 11, false, "malformed request: " + ec.message()));

  const auto& request = header_->get();
  // Checked before any body byte is read, so nothing is read under an ambiguous length.
  if (const auto fault = framingFault(request)) {
    return write(errorResponse(http::status::bad_request, 11, false, "malformed request: " + *fault));
  }
  const auto target = targetOf(request);
  if (!target.starts_with('/')) {
    return write(errorResponse(http::status::bad_request, request.version(), false,
                               "only paths are served here: the playground is not a proxy for other addresses"));
  }
  const auto host = fieldOf(request, http::field::host);
  // A missing Host field is refused too, like one that is not this server's address and port.
  if (!host || !isOwnHost(*host, playground_.port)) {
    return write(errorResponse(
        http::status::misdirected_request, request.version(), false,
        "refused: this server is 127.0.0.1:" + std::to_string(playground_.port) + " and serves no other host"));
  }
  const auto path = pathOf(request);
  // Exactly "/__pushwren" gets a 301 to "/__pushwren/", since only paths under the prefix reach
  // the route table.
  if (path == "/__pushwren") {
    auto response =
        ownResponse(http::status::moved_permanently, request.version(), request.keep_alive(), "text/plain", "");
    response.set(http::field::location, kOwnPrefix);
    return write(std::move(response));
  }
  if (path.starts_with(kOwnPrefix)) return readWholeRequest(&HttpSession::answerOwn);

  const auto& site = playground_.files.site;
  // For an upstream site, a plain request is proxied with its body still unread in the stream, so
  // a body of any size is streamed rather than held.
  if (std::holds_alternative<UpstreamSite>(site)) {
    if (!beast::websocket::is_upgrade(request)) return proxy();
    // An upgrade goes to the tunnel with its header only; one announcing a chunked or non-empty
    // body gets a 400 and the connection closes.
    if (header_->chunked() || header_->content_length().value_or(0) > 0) {
      return write(errorResponse(http::status::bad_request, request.version(), false,
                                 "a WebSocket upgrade request carries no body"));
    }
    return tunnel();
  }
  readWholeRequest(&HttpSession::serveFolderSite);
}

void HttpSession::readWholeRequest(void (HttpSession::*then)(const StringRequest&)) {
  // The parser checks an announced length against its limit only while it reads the header.
  if (header_->content_length().value_or(0) > kLargestRequestBody) {
    return write(errorResponse(http::status::payload_too_large, 11, false, "the request body is too large"));
  }
  // The header parser moves into a string-body parser, so the header already read is kept and
  // async_read goes on with the body from the same buffer_. The 1 MB limit then also stops a
  // chunked body, whose size was never announced.
  whole_.emplace(std::move(*header_));
  whole_->body_limit(kLargestRequestBody);
  // `then` is a member-function pointer, called on self once the body has arrived.
  http::async_read(stream_, buffer_, *whole_, [self = shared_from_this(), then](beast::error_code ec, std::size_t) {
    if (ec == http::error::body_limit) {
      return self->write(errorResponse(http::status::payload_too_large, 11, false, "the request body is too large"));
    }
    // Any other read error closes without an answer.
    if (ec) return self->close();
    // release() moves the request out of the parser; the handler gets a reference to this local,
    // which lives only until the handler returns.
    const auto request = self->whole_->release();
    ((*self).*then)(request);
  });
}

void HttpSession::answerOwn(const StringRequest& request) {
  // The route gets the request, empty parts (filled by the table), an answer that writes on this
  // connection, and a takeOver for the tabs' WebSocket. Both lambdas hold a shared_ptr, so the
  // session lives until they are used.
  answerOwnRequest(playground_,
                   {request,
                    {},
                    [self = shared_from_this()](http::message_generator message) { self->write(std::move(message)); },
                    [self = shared_from_this()] { return self->takeOver(); }});
}

void HttpSession::serveFolderSite(const StringRequest& request) {
  write(folderSiteAnswer(std::get<FolderSite>(playground_.files.site), request));
}

// The deadline is cleared so the 60-second read timer cannot cut off the new owner. handedOn_ is
// set before the move, so a later close() skips the moved-from socket.
beast::tcp_stream HttpSession::takeOver() {
  stream_.expires_never();
  handedOn_ = true;
  return std::move(stream_);
}

void HttpSession::proxy() {
  const auto& site = std::get<UpstreamSite>(playground_.files.site);
  // The exchange gets stream_, buffer_, the header parser with the body still unread, and a
  // callback. When the exchange finishes, the callback forgets it and either reads the next
  // request (keep-alive) or closes.
  const auto exchange =
      std::make_shared<ProxyExchange>(stream_, buffer_, std::move(*header_), site, siteLimits_, shared_from_this(),
                                      [self = shared_from_this()](bool keepAlive) {
                                        self->exchange_.reset();
                                        if (keepAlive) return self->read();
                                        self->close();
                                      });
  // Held weakly: close() can reach a running exchange without keeping it alive after it ends.
  exchange_ = exchange;
  exchange->start();
}

void HttpSession::tunnel() {
  const auto& site = std::get<UpstreamSite>(playground_.files.site);
  // handedOn_ and the cleared deadline come before the move, as in takeOver. The tunnel is
  // registered in sessions, so a server stop closes it.
  handedOn_ = true;
  stream_.expires_never();
  const auto made =
      std::make_shared<Tunnel>(std::move(stream_), std::move(buffer_), header_->release(), site, siteLimits_);
  playground_.sessions.add(made);
  made->start();
}

void HttpSession::write(http::message_generator message) {
  // Keep-alive is read before the message is moved into async_write.
  const bool keepAlive = message.keep_alive();
  // Each answer has 60 seconds to be written.
  stream_.expires_after(std::chrono::seconds(60));
  beast::async_write(stream_, std::move(message),
                     beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(), keepAlive));
}

void HttpSession::onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
  // A failed write, or an answer without keep-alive, ends the connection; otherwise the next
  // request is read.
  if (ec || !keepAlive) return close();
  read();
}

}  // namespace pushwren::sim::playground
