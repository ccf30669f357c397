/*
 * Runs one device as a child process in its own process group and watches it until it is over.
 * start spawns it with three pipes: frames in, frames out through FramePipe, and its standard and
 * error output together, echoed with the device's name and its last lines kept. Each frame heard
 * resets the sign-of-life time the watchdog checks, and the watchdog, kill or finish's deadline
 * can end it early. Once both output streams have closed, reap collects its status and over tells
 * the listener why, then answers each waiting question with nothing.
 */
#include "sim/playground/devices/device_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>

#include <boost/asio/post.hpp>

#include "sim/scenario/simulation.h"

extern char** environ;

namespace pushwren::sim::playground {
namespace {

// Pipe ends are kept above the descriptors a child is given (0 to kDeviceFramesOut), close-on-exec.
constexpr int kLowestKept = 10;
constexpr std::size_t kLongestErrorLine = 1000;
constexpr std::chrono::milliseconds kReapInterval{10};
constexpr std::chrono::seconds kReapLimit{2};
static_assert(Liveness::kSilenceLimit > Simulation::kSettleLimit, "a step waiting for its downloads is not a hang");

struct Pipe {
  int read = -1;
  int write = -1;
};

// F_DUPFD_CLOEXEC gives the lowest free descriptor at or above kLowestKept, close-on-exec, so the
// spawn's dup2 onto 0 to kDeviceFramesOut cannot overwrite a pipe end before it is copied; the
// original is closed either way, and -1 comes back on failure.
int keptAbove(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestKept);
  ::close(fd);
  return moved;
}

// Both ends are close-on-exec, so a child keeps only what the spawn actions dup2 onto its low
// descriptors.
std::optional<Pipe> makePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Pipe made{keptAbove(ends[0]), keptAbove(ends[1])};
  if (made.read < 0 || made.write < 0) {
    if (made.read >= 0) ::close(made.read);
    if (made.write >= 0) ::close(made.write);
    return std::nullopt;
  }
  return made;
}

void closeBoth(Pipe& pipe) {
  if (pipe.read >= 0) ::close(pipe.read);
  if (pipe.write >= 0) ::close(pipe.write);
  pipe = {};
}

// An exit with status 3 gives "it exited with status 3"; a signal gives its number, followed by
// sigdescr_np's description in brackets when it has one.
std::string describeEnd(int status) {
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    return code == 0 ? "it exited" : "it exited with status " + std::to_string(code);
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = sigdescr_np(signal);
    return "it was killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  }
  return "it ended";
}

}  // namespace

DeviceProcess::DeviceProcess(boost::asio::io_context& io, std::string name, Liveness liveness)
    : io_(io), name_(std::move(name)), liveness_(std::move(liveness)), watchdog_(io), reaper_(io), endLimit_(io) {}

// Only a process that was started and not yet reaped is killed, its whole group, and then waited
// for so no zombie stays behind.
DeviceProcess::~DeviceProcess() {
  if (pid_ > 0 && !ended_) {
    ::kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<std::string> DeviceProcess::start(const std::vector<std::string>& command, Listener listener) {
  // A device that dies leaves its input pipe without a reader: writing to it must fail, not kill
  // the playground with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  listener_ = std::move(listener);
  auto toChild = makePipe();
  auto fromChild = makePipe();
  auto errors = makePipe();
  // Any pipe already made is closed before returning, so a failed start leaves no descriptor open.
  if (!toChild || !fromChild || !errors) {
    for (auto* made : {&toChild, &fromChild, &errors}) {
      if (*made) closeBoth(**made);
    }
    return "no pipe for it: " + std::error_code(errno, std::generic_category()).message();
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Frame input goes on kDeviceFramesIn, standard and error output both into the errors pipe, and
  // frame output on kDeviceFramesOut.
  posix_spawn_file_actions_adddup2(&actions, toChild->read, kDeviceFramesIn);
  posix_spawn_file_actions_adddup2(&actions, errors->write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors->write, STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild->write, kDeviceFramesOut);
  // The playground's sockets stay its own: a device holding a copy would keep a closed tab's
  // connection open.
  posix_spawn_file_actions_addclosefrom_np(&actions, kDeviceFramesOut + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: a Ctrl-C in the playground's terminal is the playground's to handle,
  // which then ends its devices in order.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The child starts with no blocked signals and with SIGPIPE back at its default, undoing the
  // SIG_IGN set above, which exec would otherwise pass on to it.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // argv[0] is used as a path: posix_spawn does not search PATH.
  const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(toChild->read);
  ::close(fromChild->write);
  ::close(errors->write);
  // The child's ends are closed in the parent whatever happened, so the parent's reads see end of
  // file once the child has gone; on failure the parent's own ends are closed too.
  if (failed != 0) {
    pid_ = -1;
    ::close(toChild->write);
    ::close(fromChild->read);
    ::close(errors->read);
    return command.front() + " cannot be started: " + std::error_code(failed, std::generic_category()).message();
  }

  // Every callback holds a weak pointer, so an object destroyed in the meantime is simply not
  // called back.
  const std::weak_ptr<DeviceProcess> weak = weak_from_this();
  frames_ = std::make_shared<FramePipe>(io_, fromChild->read, toChild->write);
  errors_ = std::make_unique<boost::asio::posix::stream_descriptor>(io_, errors->read);
  // Two streams, frames out and error output; reaping waits for both to end, so the last error
  // lines are kept before the listener hears of the end.
  streamsOpen_ = 2;
  frames_->start(
      [weak](Frame frame) {
        if (const auto self = weak.lock()) self->heard(std::move(frame));
      },
      [weak](const std::string& why) {
        const auto self = weak.lock();
        if (!self) return;
        // An empty why means the frame stream simply closed; anything else is a broken stream, and
        // the process is killed first so that this stays the reason.
        if (!why.empty()) self->kill("it wrote what is not a frame: " + why);
        self->streamEnded();
      });
  readErrors();
  // Silence counts from the start, so a device that never sends a single frame is killed once
  // silenceLimit has passed.
  lastSign_ = liveness_.now();
  watch();
  return std::nullopt;
}

void DeviceProcess::watch() {
  watchdog_.expires_after(liveness_.lookEvery);
  watchdog_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    const auto self = weak.lock();
    // A process being finished is not watched any more; finish's own deadline bounds it instead.
    if (ec || !self || !self->running() || self->finishing_) return;
    const auto silence = self->liveness_.now() - self->lastSign_;
    // With the defaults, a device last heard 29 s ago is looked at again 250 ms later, and one
    // silent for 30 s is killed.
    if (silence < self->liveness_.silenceLimit) return self->watch();
    char seconds[32];
    // %g writes 30 s as "30" and 1.5 s as "1.5".
    std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(self->liveness_.silenceLimit).count());
    self->kill(std::string("it gave no sign of life for ") + seconds + " s, as if hung");
  });
}

void DeviceProcess::send(const Frame& frame) {
  if (running()) frames_->send(frame);
}

void DeviceProcess::afterRead(std::function<void()> then) {
  // Posted rather than run at once, so `then` never runs inside the caller's own call.
  if (!running()) return boost::asio::post(io_, std::move(then));
  frames_->afterWritten(std::move(then));
}

void DeviceProcess::ask(Frame frame, std::function<void(std::optional<Frame>)> answered) {
  // A process that is not running answers at once, before ask returns.
  if (!running()) return answered(std::nullopt);
  // Asks are numbered from 1 for each process, so each answer finds its own question.
  frame.ask = ++lastAsk_;
  questions_[frame.ask] = std::move(answered);
  frames_->send(frame);
}

void DeviceProcess::heard(Frame frame) {
  lastSign_ = liveness_.now();
  switch (frame.kind) {
    case FrameKind::page:
      if (listener_.page) listener_.page(std::move(frame.body));
      break;
    case FrameKind::answer: {
      const auto found = questions_.find(frame.ask);
      // An answer to no waiting question is dropped.
      if (found == questions_.end()) return;
      auto question = std::move(found->second);
      questions_.erase(found);
      question(std::move(frame));
      break;
    }
    case FrameKind::ready:
      if (listener_.ready) listener_.ready();
      break;
    case FrameKind::record:
      if (listener_.record) listener_.record(std::move(frame.body));
      break;
    // Frames meant for the device are ignored when it sends them, but still count as a sign of
    // life.
    case FrameKind::alive:  // a sign of life, and no more
    case FrameKind::open:
    case FrameKind::tabMessage:
    case FrameKind::close:
    case FrameKind::steps:
    case FrameKind::session:
      break;
  }
}

void DeviceProcess::finish(std::chrono::milliseconds grace) {
  if (!running()) return;
  // Ending takes its own time (a sanitizer's leak check, say): the grace is its bound now.
  finishing_ = true;
  watchdog_.cancel();
  // Closing its input is the request to end; its frame output and error output are still read
  // until they close.
  frames_->closeWriting();
  endLimit_.expires_after(grace);
  endLimit_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    const auto self = weak.lock();
    // over cancels this timer, so the kill only happens when the process has not ended within the
    // grace.
    if (!ec && self) self->kill("it did not end when asked");
  });
}

void DeviceProcess::kill(const std::string& why) {
  if (!running()) return;
  // A later reason never replaces the first: after the watchdog's kill, a broken stream does not
  // change why.
  if (!killedBecause_) killedBecause_ = why;
  // Its whole process group: anything it started holds its pipes open too.
  ::kill(-pid_, SIGKILL);
}

void DeviceProcess::readErrors() {
  errors_->async_read_some(boost::asio::buffer(errorBuffer_),
                           [weak = weak_from_this()](boost::system::error_code ec, std::size_t size) {
                             const auto self = weak.lock();
                             // Aborted means over has already closed the stream; there is nothing
                             // left to do.
                             if (!self || ec == boost::asio::error::operation_aborted) return;
                             if (ec) {
                               // A last line with no newline is still echoed and kept.
                               if (!self->partialErrorLine_.empty()) self->keepErrorText("\n");
                               return self->streamEnded();
                             }
                             self->keepErrorText(std::string_view(self->errorBuffer_.data(), size));
                             self->readErrors();
                           });
}

void DeviceProcess::keepErrorText(std::string_view text) {
  for (const char c : text) {
    // Lines are cut at kLongestErrorLine characters and the rest up to the newline is dropped;
    // only the last kErrorLinesKept lines stay.
    if (c != '\n' && partialErrorLine_.size() < kLongestErrorLine) {
      partialErrorLine_ += c;
      continue;
    }
    if (c != '\n') continue;  // the rest of an over-long line
    std::cerr << name_ << ": " << partialErrorLine_ << '\n';
    errorLines_.push_back(std::move(partialErrorLine_));
    partialErrorLine_.clear();
    if (errorLines_.size() > kErrorLinesKept) errorLines_.pop_front();
  }
}

void DeviceProcess::streamEnded() {
  // Runs once for each stream; only the second call goes on to reap.
  if (--streamsOpen_ > 0) return;
  reapGiveUp_ = std::chrono::steady_clock::now() + kReapLimit;
  reap();
}

void DeviceProcess::reap() {
  int status = 0;
  // WNOHANG, polled every kReapInterval, so the io_context is never blocked waiting for the exit.
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  // A waitpid error also ends it, with "it ended" when no kill reason was kept.
  if (reaped == pid_ || reaped < 0) {
    // SIGKILL is how the playground or a person ends a device, so it is not a fault; any other
    // signal or a nonzero exit status is.
    faulted_ = reaped == pid_ && ((WIFEXITED(status) && WEXITSTATUS(status) != 0) ||
                                  (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL));
    return over(killedBecause_.value_or(reaped == pid_ ? describeEnd(status) : "it ended"));
  }
  // Its pipes are closed but it lives on: it is not a device any more.
  if (std::chrono::steady_clock::now() >= reapGiveUp_) kill("it closed its pipes and went on");
  reaper_.expires_after(kReapInterval);
  reaper_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    const auto self = weak.lock();
    if (!ec && self) self->reap();
  });
}

void DeviceProcess::over(const std::string& why) {
  // ended_ is set first so running() is false for everything the listener and the questions do.
  ended_ = true;
  endLimit_.cancel();
  watchdog_.cancel();
  frames_->close();
  boost::system::error_code ignored;
  errors_->close(ignored);
  // The listener hears of the end before the questions left unanswered, so their askers can say
  // why.
  if (listener_.ended) listener_.ended(why);
  // The map is moved out before the callbacks run, so none of them can change the one being
  // walked.
  auto questions = std::move(questions_);
  questions_.clear();
  for (auto& [ask, question] : questions) question(std::nullopt);
}

}  // namespace pushwren::sim::playground
