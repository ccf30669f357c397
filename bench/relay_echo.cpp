// A WebSocket echo whose every message goes through a second process and back, as a bridge call
// goes from the playground's serve through a pipe to the tab's device and back: the floor of that
// path for the round-trip benchmark, beside the bare echo. Prints "ws://127.0.0.1:PORT/" once it
// listens, and serves one connection at a time. Run with --relay it is the second process: what
// comes in on its stdin goes back out on its stdout.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using asio::awaitable;
using asio::use_awaitable;
using asio::posix::stream_descriptor;

// The second process: a byte echo over its standard input and output, on an event loop like a
// device's.
awaitable<void> echoBytes(stream_descriptor in, stream_descriptor out) {
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const auto size = co_await in.async_read_some(asio::buffer(buffer), use_awaitable);
    co_await asio::async_write(out, asio::buffer(buffer.data(), size), use_awaitable);
  }
}

// Each message goes to the second process with its length before it, and comes back the same.
awaitable<std::string> relay(stream_descriptor& toRelay, stream_descriptor& fromRelay, const std::string& message) {
  const auto length = static_cast<std::uint32_t>(message.size());
  std::array<char, sizeof length> header{};
  std::memcpy(header.data(), &length, sizeof length);
  const std::array<asio::const_buffer, 2> out{asio::buffer(header), asio::buffer(message)};
  co_await asio::async_write(toRelay, out, use_awaitable);
  co_await asio::async_read(fromRelay, asio::buffer(header), use_awaitable);
  std::uint32_t backLength = 0;
  std::memcpy(&backLength, header.data(), sizeof backLength);
  std::string back(backLength, '\0');
  co_await asio::async_read(fromRelay, asio::buffer(back), use_awaitable);
  co_return back;
}

awaitable<void> serve(asio::ip::tcp::acceptor& acceptor, stream_descriptor& toRelay, stream_descriptor& fromRelay) {
  for (;;) {
    auto socket = co_await acceptor.async_accept(use_awaitable);
    socket.set_option(asio::ip::tcp::no_delay(true));
    websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
    try {
      co_await ws.async_accept(use_awaitable);
      boost::beast::flat_buffer buffer;
      for (;;) {
        co_await ws.async_read(buffer, use_awaitable);
        auto message = boost::beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        const auto back = co_await relay(toRelay, fromRelay, message);
        ws.text(true);
        co_await ws.async_write(asio::buffer(back), use_awaitable);
      }
    } catch (const boost::system::system_error&) {
      // The connection ended; the next one is served.
    }
  }
}

int runRelay() {
  asio::io_context io;
  asio::co_spawn(io, echoBytes(stream_descriptor(io, ::dup(STDIN_FILENO)), stream_descriptor(io, ::dup(STDOUT_FILENO))),
                 asio::detached);
  io.run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--relay") return runRelay();

  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
    std::perror("pushwren_relay_echo: pipe");
    return 1;
  }
  const auto child = ::fork();
  if (child < 0) {
    std::perror("pushwren_relay_echo: fork");
    return 1;
  }
  if (child == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    ::execl("/proc/self/exe", argv[0], "--relay", static_cast<char*>(nullptr));
    std::perror("pushwren_relay_echo: exec");
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);

  asio::io_context io;
  stream_descriptor toRelay(io, toChild[1]);
  stream_descriptor fromRelay(io, fromChild[0]);
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  std::cout << "ws://127.0.0.1:" << acceptor.local_endpoint().port() << "/" << std::endl;
  asio::co_spawn(io, serve(acceptor, toRelay, fromRelay), [](const std::exception_ptr& error) {
    if (error) std::rethrow_exception(error);
  });
  io.run();
  return 0;
}
