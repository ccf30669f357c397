// pushwren-sim: the reference host, run from the command line.
//   pushwren-sim run FILE [--expect TRACE]
//   pushwren-sim serve [--port N] [--config FILE] [--manifest FILE] [--site URL|FOLDER] [--record DIR]
//   pushwren-sim steps
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/playground/devices/device_command.h"
#include "sim/playground/serve_command.h"
#include "sim/scenario/scenario_runner.h"
#include "sim/scenario/step_table.h"

namespace {

constexpr std::string_view kUsage =
    "usage: pushwren-sim run FILE [--expect TRACE]\n"
    "       pushwren-sim serve [--port N] [--config FILE] [--manifest FILE] [--site URL|FOLDER] [--record DIR]\n"
    "       pushwren-sim steps\n";

constexpr std::string_view kHelp =
    "pushwren-sim: the plugin inside a reference host, run from the command line.\n"
    "\n"
    "  run FILE [--expect TRACE]  runs a scenario (JSON Lines, one step per line) and prints its trace;\n"
    "                             with --expect, compares it with TRACE and prints the first difference\n"
    "  serve [OPTIONS]            the playground: the host in your browser, with your site and a push API\n"
    "  steps                      lists every step a scenario may use, with its fields\n"
    "\n"
    "`pushwren-sim COMMAND --help` tells more of each command.\n";

constexpr std::string_view kRunHelp =
    "usage: pushwren-sim run FILE [--expect TRACE]\n"
    "\n"
    "Runs the scenario FILE (JSON Lines, one step per line) through the plugin inside the reference\n"
    "host and prints one JSON line per effect. Exits 2 with FILE:LINE and what is wrong when the\n"
    "scenario is malformed.\n"
    "\n"
    "  --expect TRACE  compares the trace with the one in TRACE: exits 1 with the first difference\n"
    "\n"
    "`pushwren-sim steps` lists the steps a scenario may use.\n";

constexpr std::string_view kStepsHelp =
    "usage: pushwren-sim steps\n"
    "\n"
    "Lists every step a scenario may use, with the fields it takes and what it does.\n";

bool asksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int refuse(std::string_view what) {
  std::cerr << "pushwren-sim" << what << '\n' << kUsage << "`pushwren-sim --help` tells more.\n";
  return 2;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return refuse(" run: name the scenario file to run: pushwren-sim run FILE");
  if (args[0].starts_with("-")) {
    return refuse(" run: unknown option " + args[0] + "; the scenario file comes first");
  }
  if (args.size() == 1) return pushwren::sim::runScenarioFile(args[0], std::nullopt, std::cout, std::cerr);
  if (args[1] != "--expect") return refuse(" run: unknown option " + args[1] + "; only --expect TRACE may follow FILE");
  if (args.size() == 2) return refuse(" run: --expect needs the file of the expected trace: --expect TRACE");
  if (args.size() > 3) return refuse(" run: " + args[3] + " is one argument too many; run takes one scenario");
  return pushwren::sim::runScenarioFile(args[0], args[2], std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return refuse(": name a command");
  const auto& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (asksForHelp(command) || command == "help") {
    std::cout << kUsage << '\n' << kHelp;
    return 0;
  }
  // One device of the playground, started by serve; not for people.
  if (command == "device") return pushwren::sim::playground::deviceCommand(rest, std::cerr);
  if (command == "serve") return pushwren::sim::playground::serveCommand(rest, std::cout, std::cerr);
  const bool help = std::ranges::any_of(rest, asksForHelp);
  if (command == "run") {
    if (help) std::cout << kRunHelp;
    return help ? 0 : run(rest);
  }
  if (command == "steps") {
    if (help) {
      std::cout << kStepsHelp;
      return 0;
    }
    if (!rest.empty()) return refuse(" steps: takes no arguments, not " + rest[0]);
    pushwren::sim::printSteps(std::cout);
    return 0;
  }
  return refuse(": unknown command " + command + "; the commands are run, serve and steps");
}
