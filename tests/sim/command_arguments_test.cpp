// Each command's options, read and explained from its entry of the command table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sim/command_line/command_table.h"

namespace pushwren::sim {
namespace {

// One row per command: its entry in the command table, a valid start of a command line, and its
// exact refusal of an unknown option.
struct Command {
  const char* name;
  const CommandEntry* entry;
  // What a good command line of it starts with: its operand and its required options.
  std::vector<std::string> start;
  // What it says of an option it does not know, --frobnicate.
  const char* unknown;
};

// The option as usage shows it: name and value, as in "--expect TRACE", or the name alone when it
// takes no value.
std::string written(const CommandOption& option) {
  return option.value.empty() ? std::string(option.name) : std::string(option.name) + " " + std::string(option.value);
}

// `start` without `option` and its value, followed by `more`.
std::vector<std::string> startWithout(const Command& command, std::string_view option, std::vector<std::string> more) {
  // A matching option and the element after it (its value) are both skipped. With option ""
  // nothing matches, so all of start is kept. For device without "--id" this leaves
  // {"--playground", "9", "--web", "web"}.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < command.start.size(); ++i) {
    if (command.start[i] == option) {
      ++i;
      continue;
    }
    args.push_back(command.start[i]);
  }
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A valued option gets "value of NAME", so every value read back can be traced to its option.
std::vector<std::string> given(const CommandOption& option) {
  if (option.value.empty()) return {std::string(option.name)};
  return {std::string(option.name), "value of " + std::string(option.name)};
}

class CommandArgumentsTest : public ::testing::TestWithParam<Command> {};

// Args start with the operand alone, if the entry has one, followed by every option exactly once,
// required ones included. Flags must read back as "".
TEST_P(CommandArgumentsTest, ReadsEveryOptionWithItsValue) {
  const auto& command = GetParam();
  std::vector<std::string> args(command.start.begin(),
                                command.start.begin() + (command.entry->operand.empty() ? 0 : 1));
  for (const auto& option : command.entry->options) {
    const auto one = given(option);
    args.insert(args.end(), one.begin(), one.end());
  }
  const auto read = readArguments(*command.entry, args);
  ASSERT_EQ(read.refusal, std::nullopt);
  EXPECT_FALSE(read.askedForHelp);
  if (!command.entry->operand.empty()) {
    EXPECT_EQ(read.operand, command.start.front());
  }
  EXPECT_EQ(read.values.size(), command.entry->options.size());
  for (const auto& option : command.entry->options) {
    EXPECT_EQ(read.value(option.name), option.value.empty() ? "" : "value of " + std::string(option.name));
  }
}

TEST_P(CommandArgumentsTest, RefusesAnUnknownOption) {
  const auto& command = GetParam();
  // The unknown option comes after a valid start, so the refusal can only be about it.
  const auto read = readArguments(*command.entry, startWithout(command, "", {"--frobnicate", "x"}));
  ASSERT_TRUE(read.refusal);
  EXPECT_EQ(*read.refusal, command.unknown);
}

// The valued option is removed from start and placed last with no value, as in "--expect needs the
// file of the expected trace: --expect TRACE".
TEST_P(CommandArgumentsTest, RefusesAnOptionWithoutItsValueSayingWhatItTakes) {
  const auto& command = GetParam();
  for (const auto& option : command.entry->options) {
    if (option.value.empty()) continue;
    const auto read = readArguments(*command.entry, startWithout(command, option.name, {std::string(option.name)}));
    ASSERT_TRUE(read.refusal) << option.name;
    EXPECT_TRUE(read.refusal->starts_with(std::string(option.name) + " needs ")) << *read.refusal;
    EXPECT_TRUE(read.refusal->ends_with(": " + written(option))) << *read.refusal;
  }
}

// The option is removed from start first, so it appears exactly twice rather than three times.
TEST_P(CommandArgumentsTest, RefusesAnOptionGivenTwice) {
  const auto& command = GetParam();
  for (const auto& option : command.entry->options) {
    auto twice = given(option);
    const auto once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    const auto read = readArguments(*command.entry, startWithout(command, option.name, twice));
    EXPECT_EQ(read.refusal, std::string(option.name) + " is given twice; give it once");
  }
}

// Help is asked for after an unknown option and must still win, with no refusal.
TEST_P(CommandArgumentsTest, HelpIsAskedForAnywhereAndWins) {
  const auto& command = GetParam();
  for (const auto* help : {"--help", "-h"}) {
    const auto read = readArguments(*command.entry, startWithout(command, "", {"--frobnicate", help}));
    EXPECT_TRUE(read.askedForHelp) << help;
    EXPECT_EQ(read.refusal, std::nullopt) << help;
  }
}

// Only the first line is the synopsis. Required options appear bare and others in brackets; each
// option is explained on its own line, indented two spaces and followed by two spaces, and its
// first help line appears.
TEST_P(CommandArgumentsTest, HelpNamesEveryOptionInItsUsageAndExplainsEach) {
  const auto& command = GetParam();
  const auto help = commandHelp(*command.entry);
  const auto usage = "usage: pushwren-sim " + std::string(command.entry->name);
  EXPECT_TRUE(help.starts_with(usage)) << help;
  const auto synopsis = help.substr(0, help.find('\n'));
  for (const auto& option : command.entry->options) {
    const auto inUsage = option.required ? " " + written(option) : " [" + written(option) + "]";
    EXPECT_NE(synopsis.find(inUsage), std::string::npos) << inUsage << " not in " << synopsis;
    const auto explained = "\n  " + written(option) + "  ";
    EXPECT_NE(help.find(explained), std::string::npos) << written(option) << " is not explained:\n" << help;
    EXPECT_NE(help.find(option.help.substr(0, option.help.find('\n'))), std::string::npos) << option.name;
  }
}

// Device's start holds its three required options with values; steps and serve start empty.
INSTANTIATE_TEST_SUITE_P(Table, CommandArgumentsTest,
                         ::testing::Values(Command{"run",
                                                   &kRunCommand,
                                                   {"a.jsonl"},
                                                   "unknown option --frobnicate; only --expect TRACE may follow FILE"},
                                           Command{"serve", &kServeCommand, {}, "unknown option --frobnicate"},
                                           Command{"steps", &kStepsCommand, {}, "takes no arguments, not --frobnicate"},
                                           Command{"device",
                                                   &kDeviceCommand,
                                                   {"--playground", "9", "--id", "1", "--web", "web"},
                                                   "unknown option --frobnicate"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
  const CommandEntry* entry;
  std::vector<std::string> args;
  const char* says;
};

class CommandArgumentsRefuse : public ::testing::TestWithParam<Refusal> {};

// Refusals must match word for word.
TEST_P(CommandArgumentsRefuse, SayingWhatIsWrong) {
  const auto read = readArguments(*GetParam().entry, GetParam().args);
  EXPECT_EQ(read.refusal, GetParam().says);
}

// Device lists only the required options still missing: given "--id 1", it names --playground and
// --web.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandArgumentsRefuse,
    ::testing::Values(
        Refusal{&kRunCommand, {}, "name the scenario file to run: pushwren-sim run FILE"},
        Refusal{&kRunCommand, {"--expect", "t"}, "unknown option --expect; the scenario file comes first"},
        Refusal{&kRunCommand, {"a", "b"}, "b is one argument too many; run takes one FILE"},
        Refusal{&kRunCommand, {"a", "--expect"}, "--expect needs the file of the expected trace: --expect TRACE"},
        Refusal{&kServeCommand, {"8080"}, "unknown option 8080"},
        Refusal{&kServeCommand, {"--port"}, "--port needs a value: --port N"},
        Refusal{&kDeviceCommand, {}, "needs --playground PORT, --id ID and --web DIR"},
        Refusal{&kDeviceCommand, {"--id", "1"}, "needs --playground PORT and --web DIR"}));

// Lines after the first of an option's help start where its first line does.
TEST(CommandHelp, IndentsAnOptionsFurtherLinesUnderItsFirst) {
  // Column is the offset of the help text counted from the character after the newline; the next
  // line must be that many spaces and then "(".
  const auto help = commandHelp(kServeCommand);
  const auto first = help.find("\n  --site URL|FOLDER ");
  ASSERT_NE(first, std::string::npos) << help;
  const auto column = help.find("the site the phone shows", first) - first - 1;
  const auto second = help.find('\n', first + 1);
  EXPECT_EQ(help.substr(second + 1, column + 1), std::string(column, ' ') + "(") << help;
}

// Run, serve and steps appear in that order, with each later line aligned under the first by seven
// spaces; device is left out.
TEST(ProgramUsage, GivesTheSynopsisOfEachCommandForPeople) {
  EXPECT_EQ(programUsage(), "usage: " + commandSynopsis(kRunCommand) + "\n       " + commandSynopsis(kServeCommand) +
                                "\n       " + commandSynopsis(kStepsCommand) + "\n");
  EXPECT_EQ(programUsage().find("device"), std::string::npos);
}

}  // namespace
}  // namespace pushwren::sim
