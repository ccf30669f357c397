// pushwren-sim: the reference host, run from the command line.
// Its commands, their options and their help are in sim/command_line/command_table.cpp.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/command_line/command_table.h"
#include "sim/playground/devices/device_command.h"
#include "sim/playground/serve_command.h"
#include "sim/scenario/scenario_runner.h"
#include "sim/scenario/step_table.h"

namespace pushwren::sim {
namespace {

// The text printed after programUsage() for --help, -h or help; each command's own options and
// help come from commandHelp, through `pushwren-sim COMMAND --help`.
constexpr std::string_view kHelp =
    "pushwren-sim: the plugin inside a reference host, run from the command line.\n"
    "\n"
    "  run FILE [--expect TRACE]  runs a scenario (JSON Lines, one step per line) and prints its trace;\n"
    "                             with --expect, compares it with TRACE and prints the first difference\n"
    "  serve [OPTIONS]            the playground: the host in your browser, with your site and a push API\n"
    "  steps                      lists every step a scenario may use, with its fields\n"
    "\n"
    "`pushwren-sim COMMAND --help` tells more of each command.\n";

// `what` follows "pushwren-sim" with no space, so it brings its own ": " or " run: ". The message,
// the usage and a pointer to --help all go to standard error, and the exit status is 2.
int refuse(std::string_view what) {
  std::cerr << "pushwren-sim" << what << '\n' << programUsage() << "`pushwren-sim --help` tells more.\n";
  return 2;
}

// Help is checked before the refusal, so `run --help` prints the help even when the rest of the
// line is wrong. The operand is read only once no refusal was given. The exit status is
// runScenarioFile's own.
int run(const std::vector<std::string>& args) {
  const auto arguments = readArguments(kRunCommand, args);
  if (arguments.askedForHelp) {
    std::cout << commandHelp(kRunCommand);
    return 0;
  }
  if (arguments.refusal) return refuse(" run: " + *arguments.refusal);
  return runScenarioFile(*arguments.operand, arguments.value("--expect"), std::cout, std::cerr);
}

int steps(const std::vector<std::string>& args) {
  const auto arguments = readArguments(kStepsCommand, args);
  if (arguments.askedForHelp) {
    std::cout << commandHelp(kStepsCommand);
    return 0;
  }
  // The refusal reads "pushwren-sim steps: <why>", followed by the usage.
  if (arguments.refusal) return refuse(" steps: " + *arguments.refusal);
  printSteps(std::cout);
  return 0;
}

}  // namespace
}  // namespace pushwren::sim

namespace sim = pushwren::sim;

// Dispatches on the first argument and hands each command the arguments after it. For example,
// `pushwren-sim run a.jsonl --expect t` gives run {"a.jsonl", "--expect", "t"}.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments the program prints "pushwren-sim: name a command" and the usage, and exits
  // 2.
  if (args.empty()) return sim::refuse(": name a command");
  const auto& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // The program's help is recognized only as the first word; `run --help` and `serve --help` reach
  // their commands instead.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << sim::programUsage() << '\n' << sim::kHelp;
    return 0;
  }
  // One device of the playground, started by serve; not for people.
  if (command == "device") return sim::playground::deviceCommand(rest, std::cout, std::cerr);
  if (command == "serve") return sim::playground::serveCommand(rest, std::cout, std::cerr);
  if (command == "run") return sim::run(rest);
  if (command == "steps") return sim::steps(rest);
  // The list of commands leaves out device, because only serve starts it.
  return sim::refuse(": unknown command " + command + "; the commands are run, serve and steps");
}
