/*
 * Runs the playground's devices as child processes of the same executable's `device` command and
 * routes tabs, step requests and session reads to them. Each device is stored in devices_ under a
 * rising number and keeps its id while its lives (relaunches) come and go. opened_ orders ids from
 * the tab that opened longest ago to the newest; makeRoom and applySteps read that order. A closed
 * tab starts a grace timer, and once it runs out the device is let go; letGo, the timer and
 * makeRoom are the only paths that end a device. Callbacks compare the process they came from with
 * device->process, so reports from an earlier life or a let-go process are ignored. stopping_
 * turns off crash handling, graces and new devices.
 */
#include "sim/playground/devices/device_fleet.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include <boost/asio/post.hpp>
#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "sim/playground/devices/session_record.h"
#include "sim/scenario/scenario_reader.h"

namespace pushwren::sim::playground {
namespace {

// Builds the JSON error body. errorAnswer("x") serializes to {"error":"x"}; "errorOutput" is added
// only when there are lines to put in it.
std::string errorAnswer(const std::string& why, const std::vector<std::string>& errorOutput = {}) {
  boost::json::object answer{{"error", why}};
  if (!errorOutput.empty()) answer["errorOutput"] = boost::json::array(errorOutput.begin(), errorOutput.end());
  return boost::json::serialize(answer);
}

// nameOf("3") gives "device 3", the name used in logs, answers and tab messages.
std::string nameOf(std::string_view id) { return "device " + std::string(id); }

// Devices let go that a tab coming back for is told of; older ones are forgotten.
constexpr std::size_t kGoneRemembered = 64;

// The message every tab treats as a notice: {"type":"notice","text":...}.
std::string notice(const std::string& text) {
  return boost::json::serialize(boost::json::object{{"type", "notice"}, {"text", text}});
}

}  // namespace

// No process starts here; one starts only through startFirstDevice, openTab or a relaunch.
DeviceFleet::DeviceFleet(boost::asio::io_context& io, DeviceProgram program, std::filesystem::path sessions,
                         FleetLimits limits)
    : io_(io), program_(std::move(program)), sessions_(std::move(sessions)), limits_(std::move(limits)) {}

// Callbacks that arrive during teardown then neither mark a crash nor start a grace timer.
DeviceFleet::~DeviceFleet() { stopping_ = true; }

// Only a whole decimal id that fits an unsigned and is still in devices_ is found. "", "3x", "-1"
// and an id already let go all give nullptr.
DeviceFleet::Device* DeviceFleet::find(std::string_view id) {
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
  if (ec != std::errc() || end != id.data() + id.size()) return nullptr;
  const auto found = devices_.find(number);
  return found == devices_.end() ? nullptr : &found->second;
}

// If the process failed to start, crash is already set and `started` hears it at once. Otherwise
// `started` is stored in onReady and is answered either by the ready callback with nullopt or by
// ended with a failure text.
void DeviceFleet::startFirstDevice(std::function<void(std::optional<std::string>)> started) {
  auto& device = spawn(false);
  if (device.crash) return started(*device.crash);
  device.onReady = std::move(started);
}

// A new device takes nextId_++, so ids only rise and are never reused. A reborn device keeps its
// id but gets a higher life, which gives it its own session files. Its crash is cleared before
// start, so a new start failure can set it again.
DeviceFleet::Device& DeviceFleet::spawn(bool awaitRelaunch, Device* reborn) {
  if (!reborn) {
    const unsigned number = nextId_++;
    reborn = &devices_[number];
    reborn->id = std::to_string(number);
  } else {
    ++reborn->life;
    reborn->crash.reset();
    reborn->crashOutput.clear();
  }
  start(*reborn, awaitRelaunch);
  // Erasing before the push_back keeps each id in opened_ only once, at the back as the newest.
  opened_.erase(std::remove(opened_.begin(), opened_.end(), reborn->id), opened_.end());
  opened_.push_back(reborn->id);
  return *reborn;
}

void DeviceFleet::start(Device& device, bool awaitRelaunch) {
  // For example: EXE device --id 3 --life 2 <shared options> --record DIR, plus --await-relaunch
  // for a relaunch.
  auto command =
      std::vector<std::string>{program_.executable, "device", "--id", device.id, "--life", std::to_string(device.life)};
  command.insert(command.end(), program_.sharedOptions.begin(), program_.sharedOptions.end());
  command.insert(command.end(), {"--record", sessions_.string()});
  if (awaitRelaunch) command.emplace_back("--await-relaunch");
  auto process = std::make_shared<DeviceProcess>(io_, nameOf(device.id), limits_.liveness);
  // device.process is replaced before start runs, so from here on the old process no longer
  // matches device->process.
  device.process = process;
  const auto id = device.id;
  // The callbacks hold only a weak reference, which they compare with device->process to tell this
  // life from any later one.
  const std::weak_ptr<DeviceProcess> weak = process;
  const auto problem =
      process->start(command, {[this, id] {
                                 auto* device = find(id);
                                 // exchange clears onReady before calling it, so it is answered at
                                 // most once.
                                 if (device && device->onReady) std::exchange(device->onReady, nullptr)(std::nullopt);
                               },
                               [this, id](std::string message) {
                                 auto* device = find(id);
                                 // A device's messages reach its tab only while a tab shows it;
                                 // otherwise they are dropped.
                                 if (device && device->shown) tell(*device, std::move(message));
                               },
                               [this, id, weak](const std::string& why) { ended(id, weak.lock(), why); },
                               [this, id, weak](std::string record) {
                                 // A record from a process let go is not the device's any more.
                                 const auto* device = find(id);
                                 if (recordListener_ && device && device->process == weak.lock())
                                   recordListener_(id, std::move(record));
                               }});
  // A start failure marks the device crashed at once; it stays in devices_ and can be relaunched.
  if (problem) {
    device.crash = *problem;
    std::cerr << "playground: " << nameOf(id) << ": " << *problem << '\n';
  }
}

void DeviceFleet::ended(const std::string& id, const std::shared_ptr<DeviceProcess>& process, const std::string& why) {
  // A fault is recorded even for a let-go process or an earlier life, and even while stopping.
  if (process && process->endedInFault()) faults_.push_back(nameOf(id) + ": " + why);
  auto* device = find(id);
  // A device let go (or its earlier life) is not mourned.
  if (stopping_ || !device || device->process != process) return;
  // From here on applySteps accepts only a relaunch for this device.
  device->crash = why;
  const auto& lines = process->lastErrorLines();
  device->crashOutput.assign(lines.begin(), lines.end());
  std::cerr << "playground: " << nameOf(id) << " crashed: " << why
            << (device->shown ? "; its tab offers to relaunch it\n" : "\n");
  if (device->onReady) {
    // A pending start fails with text such as "device 1 did not start: WHY", followed by its last
    // error lines, each indented by two spaces.
    std::string failure = nameOf(id) + " did not start: " + why;
    for (const auto& line : device->crashOutput) failure += "\n  " + line;
    std::exchange(device->onReady, nullptr)(failure);
  }
  if (device->shown) tell(*device, appMessage(*device));
}

// Every running process counts, whether a tab shows it, a tab left it, or a relaunch brought it
// back; one that has crashed holds no place.
bool DeviceFleet::makeRoom(const Device* staying) {
  // Crashed and finished processes are not counted. For example, with mostDevices 4 and four
  // running, one must go before another can start.
  std::size_t live = 0;
  for (const auto& [number, device] : devices_) live += device.process && device.process->running() ? 1 : 0;
  if (live < limits_.mostDevices) return true;
  // The running device a tab left longest ago goes.
  for (const auto& place : opened_) {
    auto* device = find(place);
    if (!device || device == staying || device->shown || !device->process || !device->process->running()) continue;
    // Letting go changes opened_, so the id is copied before it goes.
    const auto id = place;
    letGo(id, nameOf(id) + " was let go to make room: at most " + std::to_string(limits_.mostDevices) +
                  " devices run, and its tab had closed");
    return true;
  }
  return false;
}

void DeviceFleet::startGrace(Device& device) {
  // Replacing the pointer destroys any earlier timer, which cancels its wait; that wait's handler
  // then sees an error and does nothing.
  device.grace = std::make_unique<boost::asio::steady_timer>(io_, limits_.tabGrace);
  device.grace->async_wait([this, id = device.id](boost::system::error_code ec) {
    // A timer that is replaced or destroyed (the tab came back, the fleet went) is not run.
    if (ec) return;
    const auto* device = find(id);
    if (!device || device->shown) return;
    // duration_cast truncates: a tabGrace of 90500 ms is reported as "90 s".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.tabGrace).count();
    letGo(id, nameOf(id) + " ended: its tab closed and did not come back within " + std::to_string(seconds) + " s");
  });
}

// Ends a device no tab shows: its process is given its time to exit (its session files are
// complete after each step), and every tab hears which device went and why.
void DeviceFleet::letGo(const std::string& id, const std::string& why) {
  auto* device = find(id);
  if (!device) return;
  // Those let go earlier that have ended are dropped, in a handler of their own: one may still be
  // on its way out of its own end.
  std::vector<std::shared_ptr<DeviceProcess>> ended;
  // Only the processes that have stopped running leave leaving_; the rest stay until a later
  // letGo.
  std::erase_if(leaving_, [&](const auto& process) {
    if (process->running()) return false;
    ended.push_back(process);
    return true;
  });
  // The handler does nothing; the vector it captures holds the last references until the handler
  // has run and is destroyed.
  if (!ended.empty()) boost::asio::post(io_, [ended = std::move(ended)] {});
  if (device->process && device->process->running()) {
    // The process stays in leaving_, so running() reports true until it has exited within
    // kEndGrace.
    leaving_.push_back(device->process);
    device->process->finish(kEndGrace);
  }
  std::cerr << "playground: " << why << '\n';
  gone_.emplace_back(id, why);
  // Only the newest kGoneRemembered reasons are kept; the 65th entry pushes out the oldest.
  if (gone_.size() > kGoneRemembered) gone_.pop_front();
  // The id is copied before the erase: `id` may name the list's own element.
  const auto number = static_cast<unsigned>(std::stoul(id));
  opened_.erase(std::remove(opened_.begin(), opened_.end(), std::string(id)), opened_.end());
  devices_.erase(number);
  // Every tab gets the notice, not only the tab that showed this device.
  tellEveryTab(notice(why));
}

// With mostDevices 4 and "to open another", the text is "The playground runs 4 devices, each shown
// in a tab; close a tab to open another."
std::string DeviceFleet::capText(std::string_view then) const {
  return "The playground runs " + std::to_string(limits_.mostDevices) + " devices, each shown in a tab; close a tab " +
         std::string(then) + ".";
}

std::optional<std::string> DeviceFleet::openTab(const std::shared_ptr<PageChannel>& tab,
                                                std::optional<std::string> wanted) {
  // The tab gets, in this order: the device it asks for, if no other tab shows it; else the first
  // device no tab has ever shown; else a new device if there is room. Otherwise the tab is
  // refused.
  Device* device = wanted ? find(*wanted) : nullptr;
  // A tab coming back for a device that was let go hears why, with the device it gets instead.
  std::optional<std::string> wentWhy;
  if (wanted && !device) {
    // The search runs from the newest entry, so if the same id was let go more than once, the
    // latest reason is the one shown.
    const auto went =
        std::find_if(gone_.rbegin(), gone_.rend(), [&](const auto& each) { return each.first == *wanted; });
    if (went != gone_.rend()) wentWhy = went->second;
  }
  // A device is never shown in two tabs; a second tab asking for it gets another device.
  if (device && device->shown) device = nullptr;
  if (!device) {
    for (auto& [number, each] : devices_) {
      // A device that a tab once showed is kept for that tab's return and is not handed to a new
      // tab.
      if (!each.everShown && !each.shown) {
        device = &each;
        break;
      }
    }
  }
  if (!device) {
    // While stopping, no new process starts, even when there would be room.
    if (stopping_ || !makeRoom(nullptr)) {
      tab->send(boost::json::serialize(
          boost::json::object{{"type", "app"}, {"state", "refused"}, {"why", capText("to open another")}}));
      return std::nullopt;
    }
    device = &spawn(false);
  }
  attach(*device, tab);
  if (wentWhy) {
    tab->send(notice("This tab's " + *wentWhy + "; it shows " + nameOf(device->id) + " now, which starts afresh"));
  }
  return device->id;
}

// Attaching cancels any grace timer and moves the device to the newest place in opened_. A crashed
// process is sent no open frame; relaunchCrashed sends it once the new process has launched.
void DeviceFleet::attach(Device& device, const std::shared_ptr<PageChannel>& tab) {
  device.tab = tab;
  device.shown = device.everShown = true;
  device.grace.reset();
  opened_.erase(std::remove(opened_.begin(), opened_.end(), device.id), opened_.end());
  opened_.push_back(device.id);
  tell(device, appMessage(device));
  if (!device.crash && device.process) device.process->send({FrameKind::open, 0, "-", ""});
}

// readMore is always called exactly once. It is called at once when the device is missing, crashed
// or keeping up, and only after the process has read its backlog when that backlog reaches
// kTabBacklog.
void DeviceFleet::tabSaid(const std::string& id, std::string message, std::function<void()> readMore) {
  auto* device = find(id);
  if (!device || !device->process || device->crash) return readMore();
  device->process->send({FrameKind::tabMessage, 0, "-", std::move(message)});
  // A device that falls behind holds its tab back: the messages wait in the tab's connection,
  // not in the playground's memory.
  if (device->process->backlog() < kTabBacklog) return readMore();
  device->process->afterRead(std::move(readMore));
}

void DeviceFleet::closeTab(const std::string& id, const PageChannel* tab) {
  auto* device = find(id);
  // A close from a tab the device no longer shows is ignored, so it cannot detach the tab that
  // replaced it.
  if (!device || device->tab.lock().get() != tab) return;
  device->tab.reset();
  device->shown = false;
  if (device->process && !device->crash) device->process->send({FrameKind::close, 0, "-", ""});
  if (!stopping_) startGrace(*device);
}

void DeviceFleet::tell(const Device& device, std::string message) {
  // A message for a tab that has gone is dropped.
  if (const auto tab = device.tab.lock()) tab->send(std::move(message));
}

std::string DeviceFleet::appMessage(const Device& device) const {
  boost::json::object message{{"type", "app"}, {"device", device.id}, {"name", nameOf(device.id)}};
  if (!device.crash) {
    message["state"] = "running";
  } else {
    message["state"] = "crashed";
    message["why"] = *device.crash;
    message["errorOutput"] = boost::json::array(device.crashOutput.begin(), device.crashOutput.end());
  }
  return boost::json::serialize(message);
}

// Without an id, the steps go to the device whose tab opened most recently. The error lists the
// ids that exist, for example "the devices are 1, 3".
void DeviceFleet::applySteps(std::optional<std::string> id, std::string body, std::string source,
                             std::function<void(StepAnswer)> answer) {
  Device* device = nullptr;
  if (id) {
    device = find(*id);
  } else if (!opened_.empty()) {
    device = find(opened_.back());
  }
  if (!device) {
    std::string known;
    for (const auto& [number, each] : devices_) known += (known.empty() ? "" : ", ") + each.id;
    return answer({400, errorAnswer(id ? "no device \"" + *id + "\": the devices are " + known
                                       : "no device runs: open the playground in a tab")});
  }
  if (device->crash) return relaunchCrashed(*device, std::move(body), std::move(source), std::move(answer));
  ask(*device, {FrameKind::steps, 0, std::move(source), std::move(body)}, std::move(answer));
}

void DeviceFleet::ask(Device& device, Frame frame, std::function<void(StepAnswer)> answer) {
  // At most kMostWaiting questions wait per device; beyond that the answer is 503 and nothing is
  // sent.
  if (device.process->questionsWaiting() >= kMostWaiting) {
    return answer({503, errorAnswer(nameOf(device.id) + " has " + std::to_string(kMostWaiting) +
                                    " requests waiting; send more once they are answered")});
  }
  device.process->ask(std::move(frame), [this, id = device.id, answer = std::move(answer)](std::optional<Frame> heard) {
    if (heard) {
      unsigned status = 500;
      // The status comes from the frame's arg; an arg that does not start with digits leaves it at
      // 500.
      std::from_chars(heard->arg.data(), heard->arg.data() + heard->arg.size(), status);
      return answer({status, std::move(heard->body)});
    }
    // Without a frame, the process ended before it answered. The crash reason is used if ended has
    // already recorded one.
    const auto* device = find(id);
    const auto why = device && device->crash ? *device->crash : std::string("it ended");
    answer({500, errorAnswer(nameOf(id) + " crashed on the way: " + why,
                             device ? device->crashOutput : std::vector<std::string>{})});
  });
}

// A crashed device takes one step: its relaunch, which starts its process anew. The new process
// keeps what the playground gives every device; the old one's state went with it.
void DeviceFleet::relaunchCrashed(Device& device, std::string body, std::string source,
                                  std::function<void(StepAnswer)> answer) {
  std::vector<ScenarioStep> steps;
  try {
    steps = readSteps(body);
  } catch (const StepError& e) {
    return answer({400, errorAnswer(e.what())});
  }
  // Only a body of exactly one step, a relaunch, is accepted. Anything else gets 409 with the
  // crash output, and parse errors get 400.
  if (steps.size() != 1 || steps.front().kind->name != "relaunch") {
    return answer({409, errorAnswer(nameOf(device.id) + " has crashed (" + *device.crash +
                                        R"(); relaunch it first: {"do": "relaunch"})",
                                    device.crashOutput)});
  }
  // `staying` keeps this device from being chosen; as a crashed device it does not count as
  // running anyway.
  if (!makeRoom(&device)) return answer({503, errorAnswer(capText("to relaunch this one"))});
  // The new process is started with --await-relaunch, so the relaunch step sent next is what
  // launches its app.
  spawn(true, &device);
  if (device.crash) return answer({500, errorAnswer(nameOf(device.id) + ": " + *device.crash)});
  ask(device, {FrameKind::steps, 0, std::move(source), std::move(body)},
      [this, id = device.id, answer = std::move(answer)](StepAnswer result) {
        // The tab shows the new process once it has launched: its page is the new process's page.
        if (auto* device = find(id); device && device->shown && !device->crash) {
          tell(*device, appMessage(*device));
          device->process->send({FrameKind::open, 0, "-", ""});
        }
        answer(std::move(result));
      });
}

// Returns the session file's path, together with the size the device reports, for the caller to
// read up to. `which` "trace" selects the trace; anything else selects the steps file.
void DeviceFleet::session(const std::string& id, const std::string& which,
                          std::function<void(StepAnswer, std::optional<SessionSlice>)> answer) {
  auto* device = find(id);
  if (!device) return answer({404, errorAnswer("no device \"" + id + "\"")}, std::nullopt);
  if (device->crash) {
    return answer({409, errorAnswer(nameOf(id) + " has crashed (" + *device->crash +
                                    "): its session ended with its process; serve --record DIR keeps every "
                                    "session on disk as it goes")},
                  std::nullopt);
  }
  auto file = sessions_ / sessionFileName(id, device->life, which == "trace" ? "trace" : "jsonl");
  ask(*device, {FrameKind::session, 0, which, ""},
      [file = std::move(file), answer = std::move(answer)](StepAnswer heard) {
        std::uint64_t size = 0;
        const auto& text = heard.body;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        // A non-200 answer passes through unchanged; a 200 without a whole number is turned into a
        // 500.
        if (heard.status != 200 || ec != std::errc() || end != text.data() + text.size()) {
          if (heard.status == 200) heard = {500, errorAnswer("the device did not say how long its session is")};
          return answer(std::move(heard), std::nullopt);
        }
        answer({200, ""}, SessionSlice{file, size});
      });
}

std::string DeviceFleet::deviceList() const {
  boost::json::array list;
  for (const auto& [number, device] : devices_) {
    list.push_back({{"id", device.id},
                    {"name", nameOf(device.id)},
                    {"state", device.crash ? "crashed" : "running"},
                    {"pid", device.process ? device.process->pid() : -1},
                    {"shown", device.shown}});
  }
  return boost::json::serialize(boost::json::object{{"devices", std::move(list)}});
}

// Devices stay in devices_; only their processes are asked to finish, each within kEndGrace.
void DeviceFleet::stop() {
  stopping_ = true;
  for (auto& [number, device] : devices_) {
    device.grace.reset();
    if (device.process) device.process->finish(kEndGrace);
  }
}

// Stays true while any current process or any process in leaving_ still runs, so a caller can wait
// until all have exited.
bool DeviceFleet::running() const {
  return std::any_of(leaving_.begin(), leaving_.end(), [](const auto& process) { return process->running(); }) ||
         std::any_of(devices_.begin(), devices_.end(),
                     [](const auto& entry) { return entry.second.process && entry.second.process->running(); });
}

}  // namespace pushwren::sim::playground
