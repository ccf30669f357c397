// Frames over real pipes, both ends in this process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/playground/devices/frame_pipe.h"
#include "tests/playground/run_io_until.h"

namespace pushwren::sim::playground {
namespace {

using namespace std::chrono_literals;

// Holds the two descriptors of one pipe; -1 marks an end that has not been opened.
struct Ends {
  int read = -1;
  int write = -1;
};

// Opens a pipe with close-on-exec on both ends; a failing pipe2 is recorded as a test failure
// rather than ending the test.
Ends makePipe() {
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  return {ends[0], ends[1]};
}

// Two frame pipes facing each other, as the playground and a device do.
class FramePipeTest : public ::testing::Test {
 protected:
  // SIGPIPE is ignored first, so a write to a pipe whose reader has closed fails with an error
  // instead of ending the test process. The two pipes are crossed: near writes into `there`, which
  // far reads, and far writes into `back`, which near reads.
  FramePipeTest() {
    std::signal(SIGPIPE, SIG_IGN);
    const auto there = makePipe();
    const auto back = makePipe();
    near = std::make_shared<FramePipe>(io, back.read, there.write);
    far = std::make_shared<FramePipe>(io, there.read, back.write);
  }
  // Both pipes are closed on teardown, whether or not the test started them.
  ~FramePipeTest() override {
    near->close();
    far->close();
  }
  void runUntil(const std::function<bool()>& done) { ASSERT_TRUE(runIoUntil(io, done, 60s)) << "gave up waiting"; }
  // Both callbacks capture by reference, so the vectors and the optional must outlive the pipe's
  // reading; the fixture's members do.
  void listen(const std::shared_ptr<FramePipe>& pipe, std::vector<Frame>& frames, std::optional<std::string>& end) {
    pipe->start([&frames](Frame frame) { frames.push_back(std::move(frame)); },
                [&end](const std::string& why) { end = why; });
  }

  // Both pipes run on this one context, so a single run drives both ends.
  boost::asio::io_context io;
  std::shared_ptr<FramePipe> near, far;
  std::vector<Frame> nearHeard, farHeard;
  std::optional<std::string> nearEnd, farEnd;
};

// near sends four frames, the first 3 MiB (3 << 20 = 3,145,728 bytes), while far sends one answer
// back; the run stops once far holds all four and near holds the one.
TEST_F(FramePipeTest, CarriesFramesOfAnySizeInOrderBothWays) {
  listen(near, nearHeard, nearEnd);
  listen(far, farHeard, farEnd);
  // Larger than a pipe holds, so writes take several turns while more frames queue behind them.
  const std::vector<Frame> sent{{FrameKind::tabMessage, 0, "-", std::string(3 << 20, 'a')},
                                {FrameKind::steps, 7, "script", "line\nwith newline"},
                                {FrameKind::open, 0, "-", ""},
                                {FrameKind::tabMessage, 0, "-", std::string(100000, 'b')}};
  // All four sends are queued before the context runs, so order has to hold across partial writes.
  for (const auto& frame : sent) near->send(frame);
  far->send({FrameKind::answer, 7, "200", "{}"});
  runUntil([&] { return farHeard.size() == sent.size() && nearHeard.size() == 1; });
  for (std::size_t n = 0; n < sent.size(); ++n) {
    EXPECT_EQ(farHeard[n].kind, sent[n].kind);
    EXPECT_EQ(farHeard[n].ask, sent[n].ask);
    EXPECT_EQ(farHeard[n].arg, sent[n].arg);
    EXPECT_EQ(farHeard[n].body, sent[n].body) << "frame " << n;
  }
  EXPECT_EQ(nearHeard[0].body, "{}");
  // A zero backlog means every queued byte has gone into the pipe.
  EXPECT_EQ(near->backlog(), 0u);
}

TEST_F(FramePipeTest, SaysWhenWhatWasSentHasBeenTakenAndWhenItEnds) {
  // The far side does not read yet: the backlog stays, and so does the wait.
  near->send({FrameKind::tabMessage, 0, "-", std::string(2 << 20, 'x')});
  // 2 << 20 is 2,097,152 bytes; with nobody reading, more than 1 MiB (1 << 20) of it must still
  // wait in near's queue.
  EXPECT_GT(near->backlog(), std::size_t{1} << 20);
  bool taken = false;
  near->afterWritten([&] { taken = true; });
  EXPECT_FALSE(taken) << "never inside the call";

  // Only once far starts reading can the queue drain and the wait registered above fire.
  listen(far, farHeard, farEnd);
  runUntil([&] { return taken; });
  EXPECT_EQ(farHeard.size(), 1u);
  EXPECT_EQ(near->backlog(), 0u);
  bool atOnce = false;
  // A wait registered with nothing queued still fires during the run.
  near->afterWritten([&] { atOnce = true; });
  runUntil([&] { return atOnce; });

  // Closing the written end delivers what is queued, then the end.
  near->send({FrameKind::close, 0, "-", ""});
  // The close frame queued before closeWriting reaches far first, then the end of the stream; the
  // empty reason tells that end apart from an error.
  near->closeWriting();
  runUntil([&] { return farEnd.has_value(); });
  EXPECT_EQ(farHeard.back().kind, FrameKind::close);
  EXPECT_EQ(*farEnd, "") << "an end, not an error";
}

// far never starts reading and then closes, so near's pending 2 MiB write fails.
TEST_F(FramePipeTest, AWaitEndsWhenTheOtherSideHasGone) {
  near->send({FrameKind::tabMessage, 0, "-", std::string(2 << 20, 'x')});
  bool released = false;
  near->afterWritten([&] { released = true; });
  // The reader goes away without reading: the write fails (no SIGPIPE), and whoever waited goes on.
  far->close();
  runUntil([&] { return released; });
  // After the failed write, a new send and wait still complete instead of hanging.
  near->send({FrameKind::tabMessage, 0, "-", "after"});
  bool again = false;
  near->afterWritten([&] { again = true; });
  runUntil([&] { return again; });
}

TEST_F(FramePipeTest, EndsWithWhyWhenTheStreamIsNotFrames) {
  const auto there = makePipe();
  // The reader needs a write end too; this pipe is otherwise unused, and its read end is closed by
  // hand at the end.
  const auto unused = makePipe();
  auto reader = std::make_shared<FramePipe>(io, there.read, unused.write);
  std::vector<Frame> heard;
  std::optional<std::string> end;
  listen(reader, heard, end);
  const std::string garbage = "not a frame header at all\n";
  // The bytes go in with ::write, bypassing any frame encoding.
  ASSERT_EQ(::write(there.write, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
  runUntil([&] { return end.has_value(); });
  EXPECT_TRUE(heard.empty());
  EXPECT_NE(end->find("not a frame header"), std::string::npos) << *end;
  ::close(there.write);
  ::close(unused.read);
  // These descriptors are not the fixture's, so the test closes the raw ends and the reader
  // itself.
  reader->close();
}

}  // namespace
}  // namespace pushwren::sim::playground
