/*
 * Relays one browser request to an upstream site's server and passes its answer back. The work is
 * a chain of asynchronous steps, and each step keeps the exchange alive through shared_from_this.
 * start rewrites the request header and resolves the host. onConnect then alternates
 * readRequestPiece and writeRequestPiece through piece_ until the body has gone out.
 * readResponseHeader then chooses either passHtml, which reads an HTML document whole to add the
 * client script, or the same piece loop back to the browser. Failures go to fail, and the exchange
 * ends in finish, which tells done whether the browser's connection can go on.
 */
#include "sim/playground/site/proxy_exchange.h"

#include <chrono>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_generator.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "sim/playground/http/http_responses.h"
#include "sim/playground/site/client_script.h"
#include "sim/playground/site/relayed_headers.h"
#include "sim/playground/site/static_files.h"
#include "sim/playground/site/upstream_rewrites.h"

namespace pushwren::sim::playground {
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Matches the 64 KB named in the error text in onResponseHeader.
constexpr std::uint32_t kLargestResponseHeader = 64 * 1024;
// An HTML document is held whole while the page client is added; a larger one is no page.
constexpr std::uint64_t kLargestHtml = 32u << 20;

// HEAD answers, 1xx, 204 and 304 carry no body. For example, carriesBody(304, false) and
// carriesBody(200, true) are both false.
bool carriesBody(unsigned status, bool head) { return !head && status >= 200 && status != 204 && status != 304; }

std::string playgroundOrigin(const http::fields& request) {
  const auto host = request.find(http::field::host);
  return "http://" + std::string(host == request.end() ? "" : host->value());
}

}  // namespace

// target_, keepAlive_ and head_ are read from the header here, before start rewrites it. start
// sets Connection: close, which would otherwise make keep_alive() false.
ProxyExchange::ProxyExchange(beast::tcp_stream& client, beast::flat_buffer& clientBuffer, RequestHeader&& header,
                             const UpstreamSite& site, const ProxyLimits& limits, std::shared_ptr<void> owner,
                             std::function<void(bool)> done)
    : client_(client),
      clientBuffer_(clientBuffer),
      request_(std::move(header)),
      site_(site),
      limits_(limits),
      owner_(std::move(owner)),
      done_(std::move(done)),
      resolver_(client.get_executor()),
      upstream_(client.get_executor()),
      target_(request_.get().target()),
      keepAlive_(request_.get().keep_alive()),
      head_(request_.get().method() == http::verb::head) {}

void ProxyExchange::start() {
  auto& request = request_.get();
  const auto origin = playgroundOrigin(request);
  // Hop-by-hop fields are removed before Host, Accept-Encoding and Connection are set below, so
  // the new values are not erased.
  dropHopByHop(request);
  // The body is streamed on as it comes: the browser is told to go on right away (below), and
  // the site's server is not asked.
  expectsContinue_ = beast::iequals(request[http::field::expect], "100-continue");
  request.erase(http::field::expect);
  // The request goes upstream as HTTP/1.1, whatever version the browser used.
  request.version(11);
  request.set(http::field::host, site_.authority);
  // Unencoded bodies let passHtml edit an HTML document as plain text.
  request.set(http::field::accept_encoding, "identity");
  // Each upstream connection carries only this one request, and upstream_ is not reused.
  request.set(http::field::connection, "close");
  // Origin and Referer, when present, are passed through addressForSite with the playground's
  // origin and the site.
  for (const auto field : {http::field::origin, http::field::referer}) {
    const auto found = request.find(field);
    if (found != request.end()) request.set(field, addressForSite(found->value(), origin, site_));
  }
  resolver_.async_resolve(
      site_.host, site_.port,
      [self = shared_from_this()](beast::error_code ec, const auto& results) { self->onResolve(ec, results); });
}

void ProxyExchange::close() {
  beast::error_code ignored;
  resolver_.cancel();
  upstream_.socket().close(ignored);
}

void ProxyExchange::onResolve(beast::error_code ec, const boost::asio::ip::tcp::resolver::results_type& results) {
  // An error while resolving means the host name cannot be looked up, which gives 502.
  if (ec) return fail(http::status::bad_gateway, "its host cannot be found: " + ec.message());
  // The connect limit starts here, and its expiry reaches onConnect as error::timeout.
  upstream_.expires_after(limits_.connect);
  upstream_.async_connect(results,
                          [self = shared_from_this()](beast::error_code ec, const auto&) { self->onConnect(ec); });
}

void ProxyExchange::onConnect(beast::error_code ec) {
  if (ec == beast::error::timeout) {
    return fail(http::status::gateway_timeout, "it did not accept a connection in " + spokenDuration(limits_.connect));
  }
  if (ec) return fail(http::status::bad_gateway, ec.message());
  beast::error_code ignored;
  // Turns off Nagle's delay so each small piece is sent at once. A failure to set the option is
  // ignored.
  upstream_.socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  // The serializer is made only now, after every header edit, because it writes the header from
  // this message.
  requestOut_.emplace(request_.get());
  // The Expect field was erased in start, so the site's server will not send 100 Continue. The
  // playground sends it itself, and only while some body is still to come.
  if (expectsContinue_ && !request_.is_done()) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    client_.expires_after(limits_.piece);
    return boost::asio::async_write(client_, boost::asio::buffer(kContinue.data(), kContinue.size()),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                      if (ec) return self->finish(false);
                                      self->readRequestPiece();
                                    });
  }
  // When the whole request has already been read, the header goes out with an empty last piece,
  // and more = false tells the serializer that nothing follows.
  if (request_.is_done()) {
    auto& body = request_.get().body();
    body.data = nullptr;
    body.size = 0;
    body.more = false;
    return writeRequestPiece();
  }
  readRequestPiece();
}

// piece_ is lent to the parser as its body buffer. The parser writes into data and lowers size, so
// the bytes read are piece_.size() minus what is left, for example 65536 - 64536 = 1000.
void ProxyExchange::readRequestPiece() {
  auto& body = request_.get().body();
  body.data = piece_.data();
  body.size = piece_.size();
  client_.expires_after(limits_.piece);
  http::async_read(client_, clientBuffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    // need_buffer only means that piece_ is full, so the piece is passed on as usual.
    if (ec == http::error::need_buffer) ec = {};
    if (ec) {
      // A failed read from the browser leaves its connection in an unknown state, so the
      // connection is not reused.
      self->keepAlive_ = false;
      return self->finish(false);
    }
    auto& body = self->request_.get().body();
    body.size = self->piece_.size() - body.size;
    // An empty piece with data would go out as an empty chunk, which ends a chunked body early.
    body.data = body.size == 0 ? nullptr : self->piece_.data();
    // more stays true until the parser has the whole body, so the serializer keeps a chunked body
    // open.
    body.more = !self->request_.is_done();
    self->writeRequestPiece();
  });
}

// The serializer sends what body points at and reports need_buffer once that piece is used up,
// which is the normal case here.
void ProxyExchange::writeRequestPiece() {
  upstream_.expires_after(limits_.piece);
  http::async_write(upstream_, *requestOut_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec == http::error::need_buffer) ec = {};
    if (ec) {
      // What is left of the request body is never read, so the connection cannot go on.
      self->keepAlive_ = self->keepAlive_ && self->request_.is_done();
      return self->fail(http::status::bad_gateway, "the request could not be sent: " + ec.message());
    }
    // Reading and writing alternate, so only one piece of the body is held at a time.
    if (!self->request_.is_done()) return self->readRequestPiece();
    // The body has all been read, but the serializer still owes its ending, such as the last
    // chunk, so an empty final piece is written.
    if (!self->requestOut_->is_done()) {
      auto& body = self->request_.get().body();
      body.data = nullptr;
      body.size = 0;
      body.more = false;
      return self->writeRequestPiece();
    }
    self->readResponseHeader();
  });
}

void ProxyExchange::readResponseHeader() {
  // A new parser is made each time, because an interim answer comes back here for the next header.
  responseHeader_.emplace();
  responseHeader_->header_limit(kLargestResponseHeader);
  // There is no body limit because the body is streamed, and this parser's state carries on into
  // response_.
  responseHeader_->body_limit(boost::none);
  // A HEAD answer has no body, whatever its Content-Length says.
  if (head_) responseHeader_->skip(true);
  upstream_.expires_after(limits_.answer);
  http::async_read_header(
      upstream_, upstreamBuffer_, *responseHeader_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onResponseHeader(ec); });
}

void ProxyExchange::onResponseHeader(beast::error_code ec) {
  if (ec == beast::error::timeout) {
    return fail(http::status::gateway_timeout, "it did not answer within " + spokenDuration(limits_.answer));
  }
  if (ec == http::error::header_limit) return fail(http::status::bad_gateway, "its response header is over 64 KB");
  if (ec == http::error::end_of_stream)
    return fail(http::status::bad_gateway, "it closed the connection without an answer");
  if (ec) return fail(http::status::bad_gateway, "its response is not HTTP: " + ec.message());

  auto& response = responseHeader_->get();
  // An interim answer (100 Continue, 103 Early Hints) is not the response; the next one is.
  if (response.result_int() < 200 && response.result_int() != 101) return readResponseHeader();
  dropHopByHop(response);
  response.version(11);
  rewriteForPlayground(response, site_);
  // The browser-side Connection field follows the browser's own request, not the Connection: close
  // that was sent upstream.
  response.keep_alive(keepAlive_);

  const auto type = response.find(http::field::content_type);
  // Only an HTML answer with a body goes to passHtml. HEAD and body-less answers are streamed like
  // any other.
  if (carriesBody(response.result_int(), head_) && type != response.end() && isHtml(type->value())) return passHtml();

  // The buffer_body parser takes over from the header parser and carries on with the same message.
  response_.emplace(std::move(*responseHeader_));
  auto& relayed = response_->get();
  // A body that runs to the end of the connection goes on in chunks, so the browser's
  // connection can carry the next request.
  if (carriesBody(relayed.result_int(), head_) && !response_->content_length() && !response_->chunked()) {
    // For example, an answer with neither Content-Length nor chunked encoding, which ends when the
    // connection closes, reaches the browser chunked.
    relayed.chunked(true);
  }
  responseOut_.emplace(relayed);
  // Set before the first write, so from here on a failure ends the browser's connection instead of
  // sending an error page.
  answered_ = true;
  // A body-less answer goes out as its header followed by an empty last piece.
  if (response_->is_done()) {
    relayed.body().data = nullptr;
    relayed.body().size = 0;
    relayed.body().more = false;
    return writeResponsePiece();
  }
  readResponsePiece();
}

// WholeAnswer reads the body, up to 32 MB, within the answer limit. On success the page gets the
// client script and a fresh Content-Length from prepare_payload. On failure, fail answers with the
// given status and reason.
void ProxyExchange::passHtml() {
  html_.read(
      upstream_, upstreamBuffer_, std::move(*responseHeader_), kLargestHtml, limits_.answer,
      {"its page", "its HTML document is over 32 MB"},
      [self = shared_from_this()](WholeAnswer::Answer page) {
        // The old framing fields no longer fit once the body changes length.
        page.erase(http::field::transfer_encoding);
        page.erase(http::field::content_length);
        page.body() = withClientScript(page.body());
        page.keep_alive(self->keepAlive_);
        page.prepare_payload();
        self->answered_ = true;
        self->client_.expires_after(self->limits_.piece);
        // The browser's connection goes on only when the write succeeded and the browser asked to
        // keep it.
        beast::async_write(self->client_, http::message_generator(std::move(page)),
                           [self](beast::error_code ec, std::size_t) { self->finish(!ec && self->keepAlive_); });
      },
      [self = shared_from_this()](http::status status, const std::string& why) { self->fail(status, why); });
}

void ProxyExchange::readResponsePiece() {
  auto& body = response_->get().body();
  body.data = piece_.data();
  body.size = piece_.size();
  upstream_.expires_after(limits_.piece);
  http::async_read(upstream_, upstreamBuffer_, *response_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     if (ec == http::error::need_buffer) ec = {};
                     // The browser already has the header: all that can be done is to end its connection.
                     if (ec) return self->finish(false);
                     auto& body = self->response_->get().body();
                     // Counts the bytes read this time, worked out the same way as in
                     // readRequestPiece.
                     body.size = self->piece_.size() - body.size;
                     // An empty piece with data would go out as an empty chunk, which ends a chunked body early.
                     body.data = body.size == 0 ? nullptr : self->piece_.data();
                     body.more = !self->response_->is_done();
                     self->writeResponsePiece();
                   });
}

void ProxyExchange::writeResponsePiece() {
  client_.expires_after(limits_.piece);
  http::async_write(client_, *responseOut_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec == http::error::need_buffer) ec = {};
    if (ec) return self->finish(false);
    if (!self->response_->is_done()) return self->readResponsePiece();
    // Ends the same way as the request does: an empty last piece closes a chunked body.
    if (!self->responseOut_->is_done()) {
      auto& body = self->response_->get().body();
      body.data = nullptr;
      body.size = 0;
      body.more = false;
      return self->writeResponsePiece();
    }
    // The whole answer has reached the browser, so its connection goes on as the browser asked.
    self->finish(self->keepAlive_);
  });
}

void ProxyExchange::fail(http::status status, const std::string& why) {
  // Once the header has been sent, an error page cannot follow it, so the connection is simply
  // ended.
  if (answered_) return finish(false);
  answered_ = true;
  // A request body not read to its end leaves the connection unusable for another request.
  keepAlive_ = keepAlive_ && request_.is_done();
  const auto text = "The playground could not load " + target_ + " from " + site_.origin + ": " + why +
                    ". Once the site's server runs again, reload.";
  // Written as HTTP/1.1, keeping the browser's connection only under the rule above.
  auto page = errorPage(status, 11, keepAlive_, "The site at " + site_.origin + " cannot be reached", text);
  client_.expires_after(limits_.piece);
  beast::async_write(
      client_, http::message_generator(std::move(page)),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->finish(!ec && self->keepAlive_); });
}

void ProxyExchange::finish(bool keepAlive) {
  // finished_ makes every later call do nothing.
  if (finished_) return;
  finished_ = true;
  // Cancels the resolver and closes the upstream socket on every ending, successful or not.
  close();
  // done_ is moved out and owner_ released before done runs, so the exchange holds nothing of the
  // owner while done continues with the browser's connection.
  auto done = std::move(done_);
  owner_.reset();
  done(keepAlive);
}

}  // namespace pushwren::sim::playground
