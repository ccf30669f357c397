#pragma once

#include <memory>
#include <optional>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "sim/playground/http/http_responses.h"
#include "sim/playground/http/session_registry.h"
#include "sim/playground/server/own_routes.h"
#include "sim/playground/site/proxy_limits.h"

namespace pushwren::sim::playground {

class ProxyExchange;

// One HTTP connection to the playground: it reads requests and writes their answers. Everything
// of the playground's own lives under /__pushwren/ and is answered from its route table
// (own_routes.h); every other path belongs to the site, served from its folder or passed to its
// server. Requests must name this server as their host and a path as their target: the
// playground is no open proxy. A request whose body's length is ambiguous (request_framing.h) is
// refused before anything reads it.
class HttpSession final : public Closeable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, const Playground& playground, const ProxyLimits& siteLimits = {});

  void start() { read(); }
  void close() override;

 private:
  void read();
  void onHeader(boost::beast::error_code ec, std::size_t bytes);
  void readWholeRequest(void (HttpSession::*then)(const StringRequest&));
  void answerOwn(const StringRequest& request);
  void serveFolderSite(const StringRequest& request);
  boost::beast::tcp_stream takeOver();
  void proxy();
  void tunnel();
  void write(boost::beast::http::message_generator message);
  void onWrite(bool keepAlive, boost::beast::error_code ec, std::size_t bytes);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> header_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> whole_;
  std::weak_ptr<ProxyExchange> exchange_;
  const Playground& playground_;
  ProxyLimits siteLimits_;
  bool handedOn_ = false;  // the connection went on as a WebSocket or a tunnel
};

}  // namespace pushwren::sim::playground
