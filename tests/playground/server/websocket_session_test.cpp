// A tab's WebSocket to the playground: only the playground's own pages open one; an open one
// shows a device, and one that sends a message over the limit is closed and lets its device go.
#include <gtest/gtest.h>

#include <string>

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>

#include "tests/playground/site_fixture.h"

namespace pushwren::sim::playground {
namespace {

using namespace std::chrono_literals;
namespace websocket = beast::websocket;
using Client = websocket::stream<beast::tcp_stream>;

// Serves the demo folder site; its helpers are coroutines run to completion on the fixture's io by
// runToEnd.
class WebSocketSessionTest : public PlaygroundFixture {
 protected:
  void SetUp() override { startPlayground(FolderSite{testWebFiles() / "demo"}); }

  // Connect failures throw, but the handshake's error is returned (kAsTuple) so a refused upgrade
  // can be compared with upgrade_declined.
  static asio::awaitable<beast::error_code> open(Client& ws, unsigned short port, std::string origin) {
    co_await beast::get_lowest_layer(ws).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                                       asio::use_awaitable);
    // The decorator adds the Origin header to the handshake request; origin is captured by value
    // for use when the request is built.
    ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
    auto [ec] = co_await ws.async_handshake("127.0.0.1:" + std::to_string(port), "/__pushwren/ws", kAsTuple);
    co_return ec;
  }
  // The device the tab shows, once the playground says it runs.
  static asio::awaitable<std::string> deviceShown(Client& ws) {
    // Messages other than an app message whose state is running are read and skipped. A fresh
    // buffer per read means each message is parsed alone.
    for (;;) {
      beast::flat_buffer buffer;
      co_await ws.async_read(buffer, asio::use_awaitable);
      const auto message = boost::json::parse(beast::buffers_to_string(buffer.data())).as_object();
      if (message.at("type") == "app" && message.contains("state") && message.at("state") == "running") {
        co_return std::string(message.at("device").as_string());
      }
    }
  }
  // Sends one text message, then reads and discards until a read fails, returning that error; a
  // failed write is returned at once.
  static asio::awaitable<beast::error_code> sendThenReadUntilEnd(Client& ws, std::string message) {
    ws.text(true);
    auto [written, n] = co_await ws.async_write(asio::buffer(message), kAsTuple);
    if (written) co_return written;
    beast::flat_buffer buffer;
    for (;;) {
      auto [ec, m] = co_await ws.async_read(buffer, kAsTuple);
      if (ec) co_return ec;
      // Each message is dropped once read, so the buffer never grows across messages.
      buffer.consume(buffer.size());
    }
  }

  // Parses the fleet's device list and returns the device's shown flag; an id that is not listed
  // also gives false.
  bool shown(const std::string& id) {
    const auto list = boost::json::parse(fleet->deviceList());
    for (const auto& device : list.at("devices").as_array()) {
      if (device.at("id").as_string() == id) return device.at("shown").as_bool();
    }
    return false;
  }
};

TEST_F(WebSocketSessionTest, APageOfAnotherOriginIsRefusedAndStartsNoDevice) {
  // The second origin has the right host and the wrong port.
  for (const auto* origin : {"http://evil.example", "http://127.0.0.1:1", "null"}) {
    Client ws(io);
    EXPECT_EQ(runToEnd(io, open(ws, server->port(), origin)), websocket::error::upgrade_declined) << origin;
  }
  // A raw upgrade request shows the HTTP status behind the refusal, which the WebSocket client
  // reports only as upgrade_declined.
  const auto reply = send("GET /__pushwren/ws HTTP/1.1\r\nHost: " + host() +
                          "\r\nOrigin: http://evil.example\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                          "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
  EXPECT_EQ(reply.response.result(), http::status::forbidden);
  // None of the refused attempts left a device in the list.
  EXPECT_EQ(boost::json::parse(fleet->deviceList()).at("devices").as_array().size(), 0u);
}

TEST_F(WebSocketSessionTest, ATabShowsADeviceUntilItSendsAMessageOverTheLimit) {
  Client ws(io);
  // ASSERT_FALSE on an error code passes only when no error is set.
  ASSERT_FALSE(runToEnd(io, open(ws, server->port(), "http://" + host())));
  const auto device = runToEnd(io, deviceShown(ws));
  EXPECT_TRUE(shown(device));

  // (1 << 20) + 1 bytes is one byte past the largest message taken.
  const auto ended = runToEnd(io, sendThenReadUntilEnd(ws, std::string((1 << 20) + 1, 'x')));
  EXPECT_EQ(ended, websocket::error::closed);
  EXPECT_EQ(ws.reason().code, websocket::close_code::too_big);
  // The device is let go after the close has been read, so the list is polled while the io runs.
  EXPECT_TRUE(runIoUntil(
      io, [&] { return !shown(device); }, 30s))
      << "the device is free for another tab";
}

}  // namespace
}  // namespace pushwren::sim::playground
