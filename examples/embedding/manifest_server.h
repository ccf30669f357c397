#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

// Serves the subscriptions manifest over HTTP on 127.0.0.1, as the app's own site would: every
// request gets the same JSON document. A real app points oneSignalV5TagsJsonUrl at its site.
class ManifestServer {
 public:
  explicit ManifestServer(std::string manifest) : manifest_(std::move(manifest)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ManifestServer() {
    // Wakes the accept() below.
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  ManifestServer(const ManifestServer&) = delete;
  ManifestServer& operator=(const ManifestServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/subscriptions.json"; }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      // Reads the request up to its blank line; a GET has no body.
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string response =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(manifest_.size()) +
          "\r\nConnection: close\r\n\r\n" + manifest_;
      for (std::size_t sent = 0; sent < response.size();) {
        const auto wrote = ::write(connection, response.data() + sent, response.size() - sent);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      ::close(connection);
    }
  }

  std::string manifest_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};
