#include "sim/playground/serve_command.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "pushwren/platform/main_queue.h"
#include "sim/command_line/command_table.h"
#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/devices/device_start.h"
#include "sim/playground/invented/inventions.h"
#include "sim/playground/push_api/push_api.h"
#include "sim/playground/server/playground_server.h"
#include "sim/playground/web_files.h"

namespace pushwren::sim::playground {
namespace {

constexpr int kRefused = 2;
constexpr int kCannotServe = 1;

struct ServeOptions {
  unsigned short port = 8080;
  std::optional<std::string> configFile;
  // The configuration file's properties.
  std::optional<boost::json::object> config;
  std::optional<std::string> manifestFile;
  std::optional<std::string> site;
  std::optional<std::filesystem::path> recordDir;
  std::optional<std::uint64_t> seed;
};

// What may still hold on once the devices have had their grace: their last output, a
// connection's close.
constexpr std::chrono::seconds kAfterDevices{5};

constexpr std::string_view kSeeHelp = "`pushwren-sim serve --help` tells more.\n";

std::optional<unsigned short> portNumber(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto number = std::stoul(text);
  if (number > 65535) return std::nullopt;
  return static_cast<unsigned short>(number);
}

// Reads the options, or says what is wrong with them.
std::optional<ServeOptions> readOptions(const CommandArguments& arguments, std::ostream& err) {
  if (arguments.refusal) {
    err << "pushwren-sim serve: " << *arguments.refusal << '\n' << commandUsage(kServeCommand) << kSeeHelp;
    return std::nullopt;
  }
  ServeOptions options;
  if (const auto port = arguments.value("--port")) {
    const auto number = portNumber(*port);
    if (!number) {
      err << "pushwren-sim serve: --port must be a number from 0 to 65535, not " << *port << " (0 picks a free port)\n";
      return std::nullopt;
    }
    options.port = *number;
  }
  if (const auto seed = arguments.value("--seed")) {
    options.seed = readSeed(*seed);
    if (!options.seed) {
      err << "pushwren-sim serve: --seed must be a whole number from 0 to 18446744073709551615, not " << *seed << '\n';
      return std::nullopt;
    }
  }
  options.configFile = arguments.value("--config");
  options.manifestFile = arguments.value("--manifest");
  options.site = arguments.value("--site");
  if (const auto record = arguments.value("--record")) options.recordDir = *record;
  return options;
}

// Reads the configuration file and checks that the manifest is there and that the sessions'
// folder can be made, or says what is wrong with them.
bool readNamedFiles(ServeOptions& options, std::ostream& err) {
  if (options.configFile && !(options.config = readConfigFile(*options.configFile, err))) return false;
  if (options.manifestFile && !std::filesystem::is_regular_file(*options.manifestFile)) {
    err << "pushwren-sim serve: --manifest " << *options.manifestFile
        << ": cannot be read; name a JSON file that exists, or leave --manifest out for the playground's own\n";
    return false;
  }
  if (options.recordDir) {
    std::error_code ec;
    std::filesystem::create_directories(*options.recordDir, ec);
    if (ec) {
      err << "pushwren-sim serve: --record " << options.recordDir->string() << ": cannot be made: " << ec.message()
          << '\n';
      return false;
    }
  }
  return true;
}

// Where the devices write their sessions as they go, and serve sends them from: --record's
// folder, else a folder of the system's temporary one made for this run and removed with what
// is in it.
class SessionsFolder {
 public:
  explicit SessionsFolder(const std::optional<std::filesystem::path>& recordDir) {
    if (recordDir) {
      path_ = std::filesystem::absolute(*recordDir);
      return;
    }
    std::error_code ec;
    const auto temporary = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    auto pattern = (temporary / "pushwren-sessions-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
    own_ = true;
  }
  ~SessionsFolder() { removeOwn(); }
  SessionsFolder(const SessionsFolder&) = delete;
  SessionsFolder& operator=(const SessionsFolder&) = delete;

  // Empty when no folder of this run's own could be made.
  const std::filesystem::path& path() const { return path_; }
  void removeOwn() {
    std::error_code ignored;
    if (own_) std::filesystem::remove_all(path_, ignored);
    own_ = false;
  }

 private:
  std::filesystem::path path_;
  bool own_ = false;
};

// Runs every device's first steps once here, so that a wrong configuration is said before the
// playground starts, as the device would say it. `appId` is the app the devices then run.
bool checkStartSteps(unsigned short port, const std::optional<boost::json::object>& configFile,
                     const std::string& configFileName, std::ostream& err, std::string& appId) {
  Simulation sim;
  if (!runStartSteps(sim, startSteps(port, configFile, configFileName), err)) return false;
  appId = sim.host().config().oneSignalV5AppId().value_or("");
  return true;
}

// The device processes are this same program.
std::string ownExecutable() {
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("pushwren-sim") : executable.string();
}

// Whether the site's server takes a connection now. One that does not is said at the start, so
// that a mistyped port is noticed, but serve goes on: the site's server is often started beside
// it and comes up later, and the phone waits for it.
std::optional<std::string> unreachable(const UpstreamSite& site) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::resolver resolver(io);
  boost::asio::ip::tcp::socket socket(io);
  std::optional<std::string> why = "it did not answer within 3 s";
  resolver.async_resolve(site.host, site.port, [&](boost::system::error_code ec, const auto& results) {
    if (ec) {
      why = ec.message();
      return;
    }
    boost::asio::async_connect(socket, results, [&](boost::system::error_code ec, const auto&) {
      if (ec) {
        why = ec.message();
      } else {
        why.reset();
      }
    });
  });
  io.run_for(std::chrono::seconds(3));
  return why;
}

std::optional<Site> chosenSite(const std::optional<std::string>& option, const std::filesystem::path& web,
                               std::ostream& err) {
  if (!option) return Site(FolderSite{std::filesystem::canonical(web / "demo")});
  std::string why;
  auto site = readSite(*option, why);
  if (!site) {
    err << "pushwren-sim serve: --site " << why << '\n';
    return std::nullopt;
  }
  if (const auto* upstream = std::get_if<UpstreamSite>(&*site)) {
    if (const auto problem = unreachable(*upstream)) {
      err << "pushwren-sim serve: --site " << *option << " does not answer yet (" << *problem
          << "); the phone waits for it and loads the site once it answers\n";
    }
  }
  return site;
}

// The playground's parts: the devices, the server that shows them, and the push API it answers,
// made once the server has its port. Ended in the reverse order.
struct PlaygroundParts {
  PlaygroundParts(boost::asio::io_context& io, PlaygroundFiles files, DeviceProgram program,
                  const std::filesystem::path& sessions)
      : site(files.site), devices(io, std::move(program), sessions), server(io, devices, std::move(files)) {}

  Site site;
  DeviceFleet devices;
  PlaygroundServer server;
  std::optional<PushApi> pushApi;
  std::string appId;
};

// Wires the parts together: the options every device is started with, the server on its port,
// and the push API for the app the configuration names. Returns the exit code when it cannot.
std::optional<int> wire(boost::asio::io_context& io, PlaygroundParts& playground, const ServeOptions& options,
                        std::ostream& err) {
  auto& devices = playground.devices;
  if (options.configFile) devices.addSharedOption("--config", std::filesystem::absolute(*options.configFile));
  if (options.manifestFile) devices.addSharedOption("--manifest", std::filesystem::absolute(*options.manifestFile));
  if (options.site) devices.addSharedOption("--site", *options.site);
  if (options.seed) devices.addSharedOption("--seed", std::to_string(*options.seed));
  auto& server = playground.server;
  try {
    server.listen(options.port);
  } catch (const boost::system::system_error& e) {
    err << "pushwren-sim serve: cannot listen on 127.0.0.1:" << options.port << ": " << e.code().message()
        << (e.code() == boost::asio::error::address_in_use ? " (another program, or another serve, has it)" : "")
        << "; choose another port with --port N, or --port 0 for any free one\n";
    return kCannotServe;
  }
  if (!checkStartSteps(server.port(), options.config, options.configFile.value_or(""), err, playground.appId)) {
    return kRefused;
  }
  server.answerPushApiWith(playground.pushApi.emplace(io, devices, playground.appId, nullptr, options.seed));
  // The devices learn the playground's port from it.
  devices.addSharedOption("--playground", std::to_string(server.port()));
  return std::nullopt;
}

// Device 1 runs before any tab opens, so scripts can drive it; the playground is ready once it
// has launched.
bool startFirstDevice(boost::asio::io_context& io, PlaygroundParts& playground, std::ostream& err) {
  std::optional<std::string> failure;
  bool started = false;
  playground.devices.startFirstDevice([&](std::optional<std::string> why) {
    started = true;
    failure = std::move(why);
  });
  while (!started && io.run_one() > 0) {
  }
  if (started && !failure) return true;
  err << "pushwren-sim serve: " << failure.value_or("device 1 did not start") << '\n';
  playground.server.stop();
  playground.devices.stop();
  return false;
}

// The stop, at SIGINT or SIGTERM: it ends every connection and device; once none is left the
// queue runs out of work and run() returns. Devices are given DeviceFleet::kEndGrace to exit on
// their own, so that a sanitizer's report at a device's exit reaches the error output, and are
// killed after it; what still holds on kAfterDevices later is not waited for: the queue stops.
class Shutdown {
 public:
  Shutdown(boost::asio::io_context& io, PlaygroundParts& playground)
      : io_(io), playground_(playground), signals_(io, SIGINT, SIGTERM), waiting_(io) {
    signals_.async_wait([this](boost::system::error_code ec, int) {
      if (!ec) stop();
    });
  }

  // Whether connections or devices still held on when the stop stopped waiting for them.
  bool gaveUp() const { return gaveUp_; }

 private:
  void stop() {
    playground_.server.stop();
    playground_.devices.stop();
    giveUpAt_ = std::chrono::steady_clock::now() + DeviceFleet::kEndGrace + kAfterDevices;
    waitForTheLast();
  }

  void waitForTheLast() {
    if (!playground_.server.hasConnections() && !playground_.devices.running()) return;
    if (std::chrono::steady_clock::now() >= giveUpAt_) {
      gaveUp_ = true;
      return io_.stop();
    }
    waiting_.expires_after(std::chrono::milliseconds(20));
    waiting_.async_wait([this](boost::system::error_code ec) {
      if (!ec) waitForTheLast();
    });
  }

  boost::asio::io_context& io_;
  PlaygroundParts& playground_;
  boost::asio::signal_set signals_;
  boost::asio::steady_timer waiting_;
  std::chrono::steady_clock::time_point giveUpAt_;
  bool gaveUp_ = false;
};

// Says where the playground and its push API are, and serves until the stop. Exits 1 when the
// stop gave up on what held on, or a device ended in a fault of its own.
int runUntilStopped(boost::asio::io_context& io, PlaygroundParts& playground, SessionsFolder& sessions,
                    std::ostream& out, std::ostream& err) {
  Shutdown shutdown(io, playground);
  const auto port = playground.server.port();
  out << "Playground: http://127.0.0.1:" << port << "/__pushwren/" << std::endl;
  out << "Site: " << siteName(playground.site) << std::endl;
  out << "Push API: http://127.0.0.1:" << port << PushApi::kPrefix << std::endl;
  out << "Push API app id: " << playground.appId << " (any REST API key is accepted)" << std::endl;
  io.restart();
  io.run();
  if (shutdown.gaveUp()) {
    // What is left on the queue refers to the server; it must not run once the server is gone.
    err << "pushwren-sim serve: connections or devices still open " << (DeviceFleet::kEndGrace + kAfterDevices).count()
        << " s after the stop; leaving them\n";
    sessions.removeOwn();
    std::_Exit(kCannotServe);
  }
  const auto& faults = playground.devices.faults();
  if (faults.empty()) return 0;
  err << "pushwren-sim serve: devices ended in a fault during the session:\n";
  for (const auto& fault : faults) err << "  " << fault << '\n';
  return kCannotServe;
}

}  // namespace

int serveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto arguments = readArguments(kServeCommand, args);
  if (arguments.askedForHelp) {
    out << commandHelp(kServeCommand);
    return 0;
  }
  auto options = readOptions(arguments, err);
  if (!options || !readNamedFiles(*options, err)) return kRefused;
  SessionsFolder sessions(options->recordDir);
  if (sessions.path().empty()) {
    err << "pushwren-sim serve: no folder can be made for the devices' sessions in the temporary folder "
           "(TMPDIR); name one with --record DIR\n";
    return kCannotServe;
  }
  const auto web = playgroundWebFiles();
  if (!web) {
    err << "pushwren-sim serve: the playground's pages are not in " << expectedPlaygroundWebFiles().string()
        << "; they are installed there with pushwren-sim (and linked there in its build folder)\n";
    return kCannotServe;
  }
  auto site = chosenSite(options->site, *web, err);
  if (!site) return kRefused;

  std::signal(SIGPIPE, SIG_IGN);
  auto& io = MainQueue::shared().context();
  PlaygroundFiles files{*web, std::nullopt, std::move(*site)};
  if (options->manifestFile) files.manifest = std::filesystem::absolute(*options->manifestFile);
  PlaygroundParts playground(io, std::move(files), {ownExecutable(), {"--web", web->string()}}, sessions.path());
  if (const auto failed = wire(io, playground, *options, err)) return *failed;
  if (!startFirstDevice(io, playground, err)) return kCannotServe;
  return runUntilStopped(io, playground, sessions, out, err);
}

}  // namespace pushwren::sim::playground
