/*
 * Carries one WebSocket upgrade from a browser to the site's server as a chain of asynchronous
 * handlers. Each handler holds shared_from_this, so the Tunnel lives until its last handler
 * returns. The steps run in order: start rewrites the upgrade and resolves the host, onConnect
 * sends it, and readAnswer with onAnswer skip interim 1xx answers. A 101 leads to switchProtocols
 * and startPiping; any other status leads to passRefusal. Every failure before piping goes through
 * refuse, which sends the browser an error page. Once piping, two pump loops copy bytes in
 * opposite directions while watchIdle watches lastActivity_, and close ends both sockets and the
 * timers.
 */
#include "sim/playground/site/tunnel.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_generator.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "sim/playground/http/http_responses.h"
#include "sim/playground/site/relayed_headers.h"
#include "sim/playground/site/upstream_rewrites.h"

namespace pushwren::sim::playground {
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The answer's header may be at most this large. A longer one fails the header read and is
// reported by onAnswer as an answer that is not HTTP.
constexpr std::uint32_t kLargestAnswerHeader = 64 * 1024;
// A refused upgrade's answer is an error page or a short text; it is passed on whole.
constexpr std::uint64_t kLargestRefusal = 1 << 20;

}  // namespace

// The resolver, the upstream stream and the idle timer use the client's executor, so all of the
// tunnel's handlers are dispatched through one executor.
Tunnel::Tunnel(beast::tcp_stream client, beast::flat_buffer alreadyRead, http::request<http::empty_body> upgrade,
               const UpstreamSite& site, const ProxyLimits& limits)
    : client_(std::move(client)),
      alreadyRead_(std::move(alreadyRead)),
      upgrade_(std::move(upgrade)),
      site_(site),
      limits_(limits),
      resolver_(client_.get_executor()),
      upstream_(client_.get_executor()),
      idle_(client_.get_executor()) {}

void Tunnel::start() {
  // The origin the browser used to address the playground is taken before Host is replaced;
  // addressForSite needs it to map the Origin header. The Upgrade value is kept aside before
  // dropHopByHop runs and set back afterwards.
  const auto host = upgrade_.find(http::field::host);
  const auto origin = "http://" + std::string(host == upgrade_.end() ? "" : host->value());
  const auto protocol = std::string(upgrade_[http::field::upgrade]);
  dropHopByHop(upgrade_);
  upgrade_.set(http::field::connection, "Upgrade");
  upgrade_.set(http::field::upgrade, protocol);
  upgrade_.set(http::field::host, site_.authority);
  // Origin is rewritten only when the browser sent one. For example, an Origin naming the
  // playground's address becomes site_.origin.
  if (const auto found = upgrade_.find(http::field::origin); found != upgrade_.end()) {
    upgrade_.set(http::field::origin, addressForSite(found->value(), origin, site_));
  }
  // The connect deadline is set on upstream_, so when connecting takes too long, onConnect
  // receives beast::error::timeout.
  resolver_.async_resolve(
      site_.host, site_.port, [self = shared_from_this()](beast::error_code ec, const auto& results) {
        if (ec) return self->refuse(http::status::bad_gateway, "its host cannot be found: " + ec.message());
        self->upstream_.expires_after(self->limits_.connect);
        self->upstream_.async_connect(results, [self](beast::error_code ec, const auto&) { self->onConnect(ec); });
      });
}

void Tunnel::onConnect(beast::error_code ec) {
  if (ec == beast::error::timeout) {
    return refuse(http::status::gateway_timeout,
                  "it did not accept a connection in " + spokenDuration(limits_.connect));
  }
  if (ec) return refuse(http::status::bad_gateway, ec.message());
  // This deadline covers sending the upgrade; readAnswer sets it again before each header read.
  upstream_.expires_after(limits_.answer);
  http::async_write(upstream_, upgrade_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->refuse(http::status::bad_gateway, "the upgrade request could not be sent: " + ec.message());
    self->readAnswer();
  });
}

// A parser reads only one message, so each interim 1xx answer gets a fresh one. upstreamBuffer_ is
// shared across reads because it may already hold bytes past the last header.
void Tunnel::readAnswer() {
  answer_.emplace();
  answer_->header_limit(kLargestAnswerHeader);
  answer_->body_limit(kLargestRefusal);
  upstream_.expires_after(limits_.answer);
  http::async_read_header(upstream_, upstreamBuffer_, *answer_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onAnswer(ec); });
}

void Tunnel::onAnswer(beast::error_code ec) {
  if (ec == beast::error::timeout) {
    return refuse(http::status::gateway_timeout, "it did not answer within " + spokenDuration(limits_.answer));
  }
  if (ec == http::error::end_of_stream)
    return refuse(http::status::bad_gateway, "it closed the connection without an answer");
  if (ec) return refuse(http::status::bad_gateway, "its answer is not HTTP: " + ec.message());
  const auto status = answer_->get().result_int();
  // 101 opens the tunnel, 100 to 199 means another header follows, and any status of 200 or above
  // is a refusal passed on to the browser.
  if (status == 101) return switchProtocols();
  // 100 Continue or 103 Early Hints come before the answer.
  if (status < 200) return readAnswer();
  passRefusal();
}

// upstream_ stops expiring so the tcp_stream's own timer cannot cut a long-lived tunnel; from here
// idleness is judged by watchIdle alone. The client's deadline covers only writing the 101.
void Tunnel::switchProtocols() {
  auto& answer = answer_->get();
  const auto protocol = std::string(answer[http::field::upgrade]);
  dropHopByHop(answer);
  answer.set(http::field::connection, "Upgrade");
  answer.set(http::field::upgrade, protocol);
  rewriteForPlayground(answer, site_);
  upstream_.expires_never();
  client_.expires_after(limits_.answer);
  http::async_write(client_, answer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->close();
    self->client_.expires_never();
    self->startPiping();
  });
}

// refusal_ reads the body, up to kLargestRefusal. The body is then whole in memory, so
// Transfer-Encoding is removed and prepare_payload sets Content-Length. keep_alive(false) ends the
// browser's connection after this answer. The upstream socket is closed before the write starts.
void Tunnel::passRefusal() {
  refusal_.read(
      upstream_, upstreamBuffer_, std::move(*answer_), kLargestRefusal, limits_.answer,
      {"its answer", "its refusal is over 1 MB"},
      [self = shared_from_this()](WholeAnswer::Answer answer) {
        dropHopByHop(answer);
        rewriteForPlayground(answer, self->site_);
        answer.erase(http::field::transfer_encoding);
        answer.keep_alive(false);
        answer.prepare_payload();
        beast::error_code ignored;
        self->upstream_.socket().close(ignored);
        self->client_.expires_after(self->limits_.piece);
        beast::async_write(self->client_, http::message_generator(std::move(answer)),
                           [self](beast::error_code, std::size_t) { self->close(); });
      },
      [self = shared_from_this()](http::status status, const std::string& why) { self->refuse(status, why); });
}

// Each direction's pump starts only after its leftover bytes are written. Bytes the site sent past
// its 101 therefore reach the browser before newer ones, and bytes the browser sent past its
// upgrade reach the site first.
void Tunnel::startPiping() {
  lastActivity_ = std::chrono::steady_clock::now();
  watchIdle();
  // The raw sockets are used from here on, so the tcp_stream deadlines no longer apply.
  up_.from = &client_.socket();
  up_.to = &upstream_.socket();
  down_.from = &upstream_.socket();
  down_.to = &client_.socket();
  // The site may have sent its first frames with the 101, and the browser its first frames with
  // the upgrade request: each goes on before anything newer.
  boost::asio::async_write(client_.socket(), upstreamBuffer_.data(),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->close();
                             self->upstreamBuffer_.consume(self->upstreamBuffer_.size());
                             self->pump(self->down_);
                           });
  boost::asio::async_write(upstream_.socket(), alreadyRead_.data(),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->close();
                             self->alreadyRead_.consume(self->alreadyRead_.size());
                             self->pump(self->up_);
                           });
}

// Each direction does one read into its own 16 KB buffer, writes all n bytes, and only then reads
// again, so the buffer is never overwritten while a write is pending. Any error, including one
// side's end of stream, closes the whole tunnel.
void Tunnel::pump(Direction& direction) {
  direction.from->async_read_some(boost::asio::buffer(direction.buffer), [self = shared_from_this(), &direction](
                                                                             beast::error_code ec, std::size_t n) {
    if (ec) return self->close();
    self->lastActivity_ = std::chrono::steady_clock::now();
    boost::asio::async_write(*direction.to, boost::asio::buffer(direction.buffer.data(), n),
                             [self, &direction](beast::error_code ec, std::size_t) {
                               if (ec) return self->close();
                               self->lastActivity_ = std::chrono::steady_clock::now();
                               self->pump(direction);
                             });
  });
}

// When the timer fires, idleness is checked again because activity may have moved on. With an idle
// limit of 60 s and activity at 0 s and 30 s, the timer fires at 60 s, finds 30 s of quiet and
// re-arms for 90 s. After close, closed_ or the cancel stops the loop.
void Tunnel::watchIdle() {
  idle_.expires_at(lastActivity_ + limits_.tunnelIdle);
  idle_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->closed_) return;
    if (std::chrono::steady_clock::now() - self->lastActivity_ >= self->limits_.tunnelIdle) return self->close();
    self->watchIdle();
  });
}

// Version 11 is HTTP/1.1, and keep-alive is off. The browser's connection is closed once the page
// is written, whether or not the write succeeds.
void Tunnel::refuse(http::status status, const std::string& why) {
  auto page =
      errorResponse(status, 11, false, "the site's WebSocket at " + site_.origin + " cannot be reached: " + why);
  beast::error_code ignored;
  upstream_.socket().close(ignored);
  client_.expires_after(limits_.piece);
  beast::async_write(client_, http::message_generator(std::move(page)),
                     [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
}

// Pending reads and writes end with errors when the sockets close, so their handlers call close
// again. Errors are ignored on every call. closed_ keeps watchIdle from re-arming.
void Tunnel::close() {
  closed_ = true;
  beast::error_code ignored;
  resolver_.cancel();
  idle_.cancel();
  for (auto* socket : {&client_.socket(), &upstream_.socket()}) {
    socket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket->close(ignored);
  }
}

}  // namespace pushwren::sim::playground
