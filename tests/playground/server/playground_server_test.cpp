// The playground's accept loop when the process or the system runs out of file descriptors,
// buffers or memory: it rests instead of spinning, and takes the waiting connection once they are
// free again.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/playground/site_fixture.h"

namespace {

// The error accept() gives on the listening socket of this port, while both are set: a shortage
// the system cannot be brought into from a test (ENFILE, ENOBUFS, ENOMEM) is made up this way.
std::atomic<int> injectedError{0};
std::atomic<unsigned short> injectedPort{0};

bool listensOn(int fd, unsigned short port) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) return false;
  return ntohs(address.sin_port) == port;
}

}  // namespace

// Stands in for the C library's accept() in this test program; every other socket is left alone.
extern "C" int accept(int fd, sockaddr* address, socklen_t* size) {
  const int error = injectedError.load();
  if (error != 0 && listensOn(fd, injectedPort.load())) {
    errno = error;
    return -1;
  }
  using Accept = int (*)(int, sockaddr*, socklen_t*);
  static const auto real = reinterpret_cast<Accept>(dlsym(RTLD_NEXT, "accept"));
  return real(fd, address, size);
}

namespace pushwren::sim::playground {
namespace {

using namespace std::chrono_literals;

// Takes every free descriptor of the process, under a lowered limit, until released.
class DescriptorShortage {
 public:
  DescriptorShortage() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, open + 64);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = dup(0); fd >= 0; fd = dup(0)) taken_.push_back(fd);
  }
  ~DescriptorShortage() { release(); }
  void release() {
    for (const int fd : taken_) ::close(fd);
    taken_.clear();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool any() const { return !taken_.empty(); }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

class AcceptLoop : public PlaygroundFixture {
 protected:
  void start(std::chrono::milliseconds pause) {
    ServerLimits limits;
    limits.acceptPause = pause;
    startPlayground(FolderSite{testWebFiles() / "demo"}, limits);
  }
  // A connection the kernel has made and that waits in the listen queue, its request written.
  tcp::socket waitingClient() {
    auto socket = connect();
    const std::string request = "GET /__pushwren/devices HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    return socket;
  }
};

TEST_F(AcceptLoop, OutOfDescriptorsItRestsInsteadOfSpinning) {
  // A pause no test run reaches: once it has begun, nothing else may be ready to run.
  start(std::chrono::hours(1));
  auto client = waitingClient();
  DescriptorShortage shortage;
  ASSERT_TRUE(shortage.any());
  ASSERT_TRUE(runIoUntil(
      io, [&] { return server->acceptPaused(); }, 30s));
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(io.poll(), 0u) << "the accept was tried again at once";
  }
  EXPECT_TRUE(server->acceptPaused());
  shortage.release();
}

TEST_F(AcceptLoop, TakesTheWaitingConnectionOnceDescriptorsAreFree) {
  start(10ms);
  auto client = waitingClient();
  {
    DescriptorShortage shortage;
    ASSERT_TRUE(shortage.any());
    ASSERT_TRUE(runIoUntil(
        io, [&] { return server->acceptPaused(); }, 30s));
  }
  const auto reply = runToEnd(io, exchange(client, "", false));
  EXPECT_EQ(reply.response.result(), http::status::ok);
  EXPECT_NE(reply.response.body().find("\"devices\""), std::string::npos) << reply.response.body();
}

// accept() failing as it does when the process or the system is short of descriptors, buffers
// or memory, while it lasts.
class AcceptFailure {
 public:
  AcceptFailure(int error, unsigned short port) {
    injectedPort = port;
    injectedError = error;
  }
  ~AcceptFailure() { end(); }
  void end() { injectedError = 0; }
};

class AcceptLoopShortOf : public AcceptLoop, public ::testing::WithParamInterface<int> {};

TEST_P(AcceptLoopShortOf, RestsInsteadOfSpinning) {
  start(std::chrono::hours(1));
  auto client = waitingClient();
  AcceptFailure failure(GetParam(), server->port());
  ASSERT_TRUE(runIoUntil(
      io, [&] { return server->acceptPaused(); }, 30s));
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(io.poll(), 0u) << "the accept was tried again at once";
  }
  EXPECT_TRUE(server->acceptPaused());
}

TEST_P(AcceptLoopShortOf, TakesTheWaitingConnectionOnceItEnds) {
  start(10ms);
  auto client = waitingClient();
  {
    AcceptFailure failure(GetParam(), server->port());
    ASSERT_TRUE(runIoUntil(
        io, [&] { return server->acceptPaused(); }, 30s));
  }
  const auto reply = runToEnd(io, exchange(client, "", false));
  EXPECT_EQ(reply.response.result(), http::status::ok);
  EXPECT_NE(reply.response.body().find("\"devices\""), std::string::npos) << reply.response.body();
}

INSTANTIATE_TEST_SUITE_P(Errors, AcceptLoopShortOf, ::testing::Values(EMFILE, ENFILE, ENOBUFS, ENOMEM),
                         [](const auto& info) { return std::string(strerrorname_np(info.param)); });

}  // namespace
}  // namespace pushwren::sim::playground
