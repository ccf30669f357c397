#include "sim/playground/devices/device_command.h"

#include <sys/prctl.h>

#include <charconv>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <boost/asio/steady_timer.hpp>

#include "pushwren/platform/main_queue.h"
#include "sim/command_line/command_table.h"
#include "sim/playground/devices/device_start.h"
#include "sim/playground/devices/frame_pipe.h"
#include "sim/playground/devices/live_device.h"
#include "sim/playground/devices/push_service_answers.h"
#include "sim/playground/invented/inventions.h"

namespace pushwren::sim::playground {
namespace {

// The tab that shows this device, on the other side of the playground's pipe.
class PipedPage final : public PageChannel {
 public:
  // `beforeEach` runs before each message goes: what the page hears has reached the push
  // service's record first.
  PipedPage(std::shared_ptr<FramePipe> pipe, std::function<void()> beforeEach)
      : pipe_(std::move(pipe)), beforeEach_(std::move(beforeEach)) {}

  void send(std::string message) override {
    if (!held_) return sendNow(std::move(message));
    if (!held_->empty() && held_->size() + message.size() > kLargestHeld) sendHeld();
    held_->append(held_->empty() ? "[" : ",").append(message);
    ++heldCount_;
  }

  // Runs `answer` and sends what it made the host say to the page as one message, a list in
  // order (a single message goes as it is). A bridge call is answered by a call of the page's
  // function and then the request's return, and each WebSocket message costs the page a task of
  // its own: as one, the next call goes out sooner.
  template <class Answer>
  void inOneMessage(Answer&& answer) {
    held_.emplace();
    std::forward<Answer>(answer)();
    sendHeld();
    held_.reset();
  }

 private:
  // What a list may hold before it goes and the next one begins: the page parses a message whole.
  static constexpr std::size_t kLargestHeld = std::size_t{64} * 1024;

  void sendNow(std::string message) {
    beforeEach_();
    pipe_->send({FrameKind::page, 0, "-", std::move(message)});
  }

  void sendHeld() {
    if (heldCount_ == 0) return;
    auto list = std::exchange(*held_, {});
    if (std::exchange(heldCount_, 0) == 1) {
      list.erase(0, 1);
    } else {
      list += ']';
    }
    sendNow(std::move(list));
  }

  std::shared_ptr<FramePipe> pipe_;
  std::function<void()> beforeEach_;
  std::optional<std::string> held_;
  std::size_t heldCount_ = 0;
};

struct DeviceOptions {
  unsigned short port = 0;
  std::string id;
  unsigned life = 1;
  std::filesystem::path web;
  std::optional<std::string> config;
  std::optional<std::filesystem::path> manifest;
  std::optional<std::string> site;
  std::optional<std::filesystem::path> record;
  bool awaitRelaunch = false;
  std::optional<std::uint64_t> seed;
};

// A whole number in decimal digits, and nothing else.
std::optional<std::uint64_t> wholeNumber(const std::string& text) {
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<DeviceOptions> readOptions(const CommandArguments& arguments, std::ostream& err) {
  const auto refuse = [&](const std::string& why) {
    err << "pushwren-sim device: " << why << '\n' << commandUsage(kDeviceCommand);
    return std::nullopt;
  };
  if (arguments.refusal) return refuse(*arguments.refusal);
  DeviceOptions options;
  const auto playground = *arguments.value("--playground");
  const auto port = wholeNumber(playground);
  if (!port || *port > 65535) return refuse("--playground must be a port number, not " + playground);
  options.port = static_cast<unsigned short>(*port);
  options.id = *arguments.value("--id");
  options.web = *arguments.value("--web");
  if (const auto life = arguments.value("--life")) {
    const auto number = wholeNumber(*life);
    if (!number || *number > std::numeric_limits<unsigned>::max())
      return refuse("--life must be a number, not " + *life);
    options.life = static_cast<unsigned>(*number);
  }
  options.config = arguments.value("--config");
  if (const auto manifest = arguments.value("--manifest")) options.manifest = *manifest;
  options.site = arguments.value("--site");
  if (const auto record = arguments.value("--record")) options.record = *record;
  options.awaitRelaunch = arguments.has("--await-relaunch");
  if (const auto seed = arguments.value("--seed")) {
    options.seed = readSeed(*seed);
    if (!options.seed) return refuse("--seed must be a whole number, not " + *seed);
  }
  return options;
}

std::optional<PlaygroundFiles> filesOf(const DeviceOptions& options, std::ostream& err) {
  PlaygroundFiles files{options.web, options.manifest, FolderSite{options.web / "demo"}};
  if (!options.site) return files;
  std::string why;
  auto site = readSite(*options.site, why);
  if (!site) {
    err << "pushwren-sim device: --site " << why << '\n';
    return std::nullopt;
  }
  files.site = std::move(*site);
  return files;
}

// Says the device is alive every kHeartbeat for as long as its queue runs. The handler owns what
// it uses: one that is due when the queue stops may still run while the simulation settles, after
// this function's caller has returned.
void keepSayingAlive(const std::shared_ptr<boost::asio::steady_timer>& timer, const std::shared_ptr<FramePipe>& pipe) {
  pipe->send({FrameKind::alive, 0, "-", ""});
  timer->expires_after(kHeartbeat);
  timer->async_wait([timer, pipe](boost::system::error_code ec) {
    if (!ec && !pipe->closed()) keepSayingAlive(timer, pipe);
  });
}

// Sends the device's subscription record to the push service whenever it differs from the last
// one sent, as an SDK keeps its provider current: the service targets by these records and never
// asks a device before a send.
class RecordSync {
 public:
  RecordSync(ReferenceHost& host, std::shared_ptr<FramePipe> pipe) : host_(host), pipe_(std::move(pipe)) {}
  void sync() {
    if (stopped_) return;
    auto now = pushTargetState(host_);
    if (now == last_) return;
    last_ = now;
    pipe_->send({FrameKind::record, 0, "-", std::move(now)});
  }
  // The pipe has closed: nothing is sent any more.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

 private:
  ReferenceHost& host_;
  std::shared_ptr<FramePipe> pipe_;
  std::string last_;
  bool stopped_ = false;
};

// A page's own calls (login, tags, permission) change the record between frames too.
// Like the heartbeat's, the handler owns what it uses.
void keepRecordCurrent(const std::shared_ptr<boost::asio::steady_timer>& timer,
                       const std::shared_ptr<RecordSync>& record) {
  timer->expires_after(std::chrono::milliseconds(100));
  timer->async_wait([timer, record](boost::system::error_code ec) {
    if (ec || record->stopped()) return;
    record->sync();
    keepRecordCurrent(timer, record);
  });
}

// The length of the session's file now, for the playground to read it from there.
void answerSession(LiveDevice& device, std::string_view which,
                   const std::function<void(unsigned, std::string)>& answer) {
  const auto written = which == "trace" ? device.session().traceWritten() : device.session().stepsWritten();
  if (!written) return answer(500, R"({"error":"the session's file could not be written"})");
  answer(200, std::to_string(*written));
}

bool start(LiveDevice& device, const DeviceOptions& options, std::ostream& err) {
  std::optional<boost::json::object> configFile;
  if (options.config && !(configFile = readConfigFile(*options.config, err))) return false;
  auto& sim = device.simulation();
  auto steps = startSteps(options.port, configFile, options.config.value_or(""));
  // Each device and each of its lives invents its own, the same under one seed whatever the order
  // devices start in.
  Inventions inventions(options.seed, "device " + options.id + " life " + std::to_string(options.life));
  steps.push_back({ownSubscriptionStep(inventions), "the device's push subscription"});
  if (!runStartSteps(sim, steps, err,
                     [&](const boost::json::object& step, std::size_t from) { device.recordStep(step, from); })) {
    return false;
  }
  if (options.awaitRelaunch) return true;
  const auto launchedAt = sim.trace().size();
  sim.host().launch(std::nullopt);
  device.recordStep({{"do", "launch"}}, launchedAt);
  return true;
}

}  // namespace

int deviceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The playground going away, however it goes, ends its devices; a write to its closed pipe
  // is an error to handle, not a signal.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::signal(SIGPIPE, SIG_IGN);
  const auto arguments = readArguments(kDeviceCommand, args);
  if (arguments.askedForHelp) {
    out << commandHelp(kDeviceCommand);
    return 0;
  }
  const auto options = readOptions(arguments, err);
  if (!options) return 2;
  auto files = filesOf(*options, err);
  if (!files) return 2;

  auto& io = MainQueue::shared().context();
  Simulation sim;
  LiveDevice device(io, sim, std::move(*files));
  try {
    sim.serverAddress();
  } catch (const StepError& e) {
    err << "device " << options->id << ": " << e.what() << "; the serve and release steps will fail\n";
  }
  std::optional<std::filesystem::path> steps, trace;
  if (options->record) {
    steps = *options->record / sessionFileName(options->id, options->life, "jsonl");
    trace = *options->record / sessionFileName(options->id, options->life, "trace");
  }
  if (const auto problem = device.startSession("127.0.0.1:" + std::to_string(options->port), steps, trace)) {
    err << "--record " << *problem << '\n';
    return 2;
  }
  if (!start(device, *options, err)) return 2;
  device.startPublishing();

  const auto pipe = std::make_shared<FramePipe>(io, kDeviceFramesIn, kDeviceFramesOut);
  const auto recordTimer = std::make_shared<boost::asio::steady_timer>(io);
  const auto record = std::make_shared<RecordSync>(sim.host(), pipe);
  const auto page = std::make_shared<PipedPage>(pipe, [record] { record->sync(); });
  std::string runner;
  const auto heartbeat = std::make_shared<boost::asio::steady_timer>(io);
  const auto answer = [pipe, record](std::uint64_t ask, unsigned status, std::string body) {
    // What a step changed reaches the push service before the step's answer does.
    record->sync();
    pipe->send({FrameKind::answer, ask, std::to_string(status), std::move(body)});
  };
  pipe->start(
      [&](const Frame& frame) {
        switch (frame.kind) {
          case FrameKind::tabMessage:
            if (!runner.empty()) {
              const auto writesAfterTheAnswer = device.session().holdWrites();
              page->inOneMessage([&] { device.tabSaid(runner, frame.body); });
            }
            break;
          case FrameKind::steps:
            device.applyStep(frame.body, frame.arg, [answer, ask = frame.ask](StepAnswer result) {
              answer(ask, result.status, std::move(result.body));
            });
            break;
          case FrameKind::open:
            if (!runner.empty()) device.closeTab(runner);
            runner = device.openTab(page);
            break;
          case FrameKind::close:
            if (!runner.empty()) device.closeTab(std::exchange(runner, {}));
            break;
          case FrameKind::session:
            answerSession(device, frame.arg,
                          [&](unsigned status, std::string body) { answer(frame.ask, status, std::move(body)); });
            break;
          case FrameKind::ready:
          case FrameKind::alive:
          case FrameKind::page:
          case FrameKind::record:
          case FrameKind::answer:
            err << "device " << options->id << ": a frame the device sends, \"" << frameKindWord(frame.kind)
                << "\", ignored\n";
            break;
        }
        record->sync();
      },
      [&](const std::string& why) {
        if (!why.empty()) err << "device " << options->id << ": the playground's pipe: " << why << '\n';
        record->stop();
        heartbeat->cancel();
        recordTimer->cancel();
        device.stop();
        pipe->close();
        io.stop();
      });
  pipe->send({FrameKind::ready, 0, "-", ""});
  record->sync();
  keepRecordCurrent(recordTimer, record);
  keepSayingAlive(heartbeat, pipe);
  io.restart();
  io.run();
  record->stop();
  MainQueue::shared().dropPending();
  return 0;
}

}  // namespace pushwren::sim::playground
