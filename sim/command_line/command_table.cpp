/*
 * Defines pushwren-sim's commands as constant tables, where each CommandEntry names its operand,
 * points at its options array and carries the help's words. readArguments, commandSynopsis and
 * commandHelp all read these entries, so the order of options here is their order in the synopsis
 * and in the help. An option's `required` flag decides whether the synopsis brackets it, and also
 * makes its absence a refusal. A newline inside an option's help starts a continuation line, which
 * the help indents under the first. programUsage assembles the program-wide usage from three of
 * the four entries.
 */
#include "sim/command_line/command_table.h"

namespace pushwren::sim {
namespace {

constexpr CommandOption kRunOptions[] = {
    {.name = "--expect",
     .value = "TRACE",
     .help = "compares the trace with the one in TRACE: exits 1 with the first difference",
     .needs = "the file of the expected trace"},
};

constexpr CommandOption kServeOptions[] = {
    {.name = "--port", .value = "N", .help = "the port on 127.0.0.1 (8080; 0 picks a free one)"},
    {.name = "--config",
     .value = "FILE",
     .help = "the host configuration, a JSON object (the plugin enabled and an app id\n"
             "when left out)"},
    {.name = "--manifest", .value = "FILE", .help = "the manifest the playground serves (its own when left out)"},
    {.name = "--site",
     .value = "URL|FOLDER",
     .help = "the site the phone shows: your dev server's http URL\n"
             "(http://localhost:5173) or a folder of built files (./dist); the demo\n"
             "page when left out"},
    {.name = "--record", .value = "DIR", .help = "writes each device's session (steps and trace) into DIR"},
    {.name = "--seed", .value = "N", .help = "makes every id and time the playground invents the same run to run"},
};

constexpr CommandOption kDeviceOptions[] = {
    {.name = "--playground",
     .value = "PORT",
     .help = "the playground's port, where the device's pages and downloads come from",
     .required = true},
    {.name = "--id", .value = "ID", .help = "the device's id, which names its log and its session", .required = true},
    {.name = "--web", .value = "DIR", .help = "the folder of the playground's own pages", .required = true},
    {.name = "--life", .value = "N", .help = "which life of the device this is: 1, and one more at each relaunch"},
    {.name = "--config", .value = "FILE", .help = "the host configuration, as serve's"},
    {.name = "--manifest", .value = "FILE", .help = "the manifest the playground serves, as serve's"},
    {.name = "--site", .value = "URL|FOLDER", .help = "the site the phone shows, as serve's"},
    {.name = "--record", .value = "DIR", .help = "writes the device's session (steps and trace) into DIR"},
    {.name = "--seed", .value = "N", .help = "makes every id and time the device invents the same run to run"},
    {.name = "--await-relaunch",
     .help = "starts without launching the app: its first steps are the relaunch that brings it\n"
             "back after a crash"},
};

}  // namespace

constexpr CommandEntry kRunCommand{
    .name = "run",
    .operand = "FILE",
    .operandIs = "the scenario file",
    .options = kRunOptions,
    .about =
        "Runs the scenario FILE (JSON Lines, one step per line) through the plugin inside the reference\n"
        "host and prints one JSON line per effect. Exits 2 with FILE:LINE and what is wrong when the\n"
        "scenario is malformed.\n",
    .afterword = "`pushwren-sim steps` lists the steps a scenario may use.\n",
};

// No operand and no required option, so serve runs with no arguments at all.
constexpr CommandEntry kServeCommand{
    .name = "serve",
    .options = kServeOptions,
    .about =
        "Runs the playground: the plugin inside the reference host, shown in your browser, with a push API\n"
        "for your backend. It prints the playground's address and runs until Ctrl-C.\n",
};

// Neither operand nor options, so any argument given is refused.
constexpr CommandEntry kStepsCommand{
    .name = "steps",
    .about = "Lists every step a scenario may use, with the fields it takes and what it does.\n",
};

constexpr CommandEntry kDeviceCommand{
    .name = "device",
    .options = kDeviceOptions,
    .about =
        "One device of the playground in a process of its own, started by serve: it reads frames on\n"
        "descriptor 0 and writes them on descriptor 3, and what it prints on its error output is the\n"
        "device's log. It runs until descriptor 0 ends.\n",
};

std::string programUsage() {
  // Seven spaces line each later synopsis up under the first one, after "usage: "; the device
  // command is left out.
  return "usage: " + commandSynopsis(kRunCommand) + "\n       " + commandSynopsis(kServeCommand) + "\n       " +
         commandSynopsis(kStepsCommand) + '\n';
}

}  // namespace pushwren::sim
