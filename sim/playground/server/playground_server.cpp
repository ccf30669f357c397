/*
 * Owns the listening socket and every connection. listen binds the loopback address and starts an
 * accept loop; each accepted socket becomes an HttpSession registered in sessions_, so stop() can
 * close it along with the acceptor and the pause timer. When accept fails for lack of descriptors,
 * buffers or memory, the loop rests for acceptPause instead of retrying at once. It logs one line
 * when it stops accepting and one when it starts again.
 */
#include "sim/playground/server/playground_server.h"

#include <iostream>

#include "sim/playground/server/http_session.h"

namespace pushwren::sim::playground {
namespace {

// These shortages clear only as connections close. Any other accept error is dropped, and the loop
// goes on.
bool outOfResources(const boost::system::error_code& ec) {
  return ec == boost::asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
         ec == boost::asio::error::no_buffer_space || ec == boost::asio::error::no_memory;
}

}  // namespace

PlaygroundServer::PlaygroundServer(boost::asio::io_context& io, DeviceFleet& devices, PlaygroundFiles files,
                                   ServerLimits limits)
    : io_(io),
      acceptor_(io),
      pause_(io),
      devices_(devices),
      files_(std::move(files)),
      limits_(limits),
      playground_{devices_, files_, sessions_} {}

void PlaygroundServer::listen(unsigned short port) {
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  // With port 0, the port the system chose is read back and given to the routes for the host and
  // origin checks.
  port_ = acceptor_.local_endpoint().port();
  playground_.port = port_;
  accept();
}

void PlaygroundServer::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  pause_.cancel();
  sessions_.closeAll();
}

void PlaygroundServer::accept() {
  acceptor_.async_accept(io_, [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
    // The acceptor was closed by stop(): the loop ends without accepting again.
    if (ec == boost::asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (outOfResources(ec)) return pauseAccepting(ec);
    if (!ec) {
      if (toldOfPause_) std::cerr << "playground: accepting connections again\n";
      toldOfPause_ = false;
      // A bridge answer is several small messages in a row; none may wait for the last one's ack.
      boost::system::error_code ignored;
      socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
      const auto session = std::make_shared<HttpSession>(std::move(socket), playground_, limits_.site);
      sessions_.add(session);
      session->start();
    }
    // Reached after a success or an ordinary error alike, so one bad accept does not stop the
    // server.
    accept();
  });
}

void PlaygroundServer::pauseAccepting(const boost::system::error_code& why) {
  if (!toldOfPause_) {
    std::cerr << "playground: cannot accept a connection (" << why.message()
              << "); new connections wait until open ones close\n";
  }
  toldOfPause_ = true;
  paused_ = true;
  pause_.expires_after(limits_.acceptPause);
  // paused_ is cleared even when stop() cancels the timer; accepting resumes only if the acceptor
  // is still open.
  pause_.async_wait([this](boost::system::error_code ec) {
    paused_ = false;
    if (ec || !acceptor_.is_open()) return;
    accept();
  });
}

}  // namespace pushwren::sim::playground
