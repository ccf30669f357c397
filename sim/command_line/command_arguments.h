#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pushwren::sim {

// One option of a command: `--name VALUE`, or a flag `--name` when `value` is empty.
struct CommandOption {
  std::string_view name;
  std::string_view value;
  // What the option does, for the help; the lines after the first are indented under it.
  std::string_view help;
  bool required = false;
  // What the value is, when a refusal of the option without one should say more than "a value".
  std::string_view needs;
};

// A command of pushwren-sim as its parser and its help know it: the argument it takes first,
// if any, then its options in any order, each at most once.
struct CommandEntry {
  std::string_view name;
  // The first argument, as the usage writes it ("FILE"), and what it is ("the scenario file");
  // empty for a command that takes none.
  std::string_view operand;
  std::string_view operandIs;
  std::span<const CommandOption> options;
  // The help's words about the command, before its options, and after them.
  std::string_view about;
  std::string_view afterword;
};

// A command's arguments, read by its entry. --help or -h anywhere asks for the help and nothing
// else is read; otherwise `refusal` says what is wrong with them, if anything.
struct CommandArguments {
  bool askedForHelp = false;
  std::optional<std::string> refusal;
  std::optional<std::string> operand;
  // The value of each option given, by its name; a flag's is empty.
  std::map<std::string, std::string, std::less<>> values;

  bool has(std::string_view option) const { return values.contains(option); }
  std::optional<std::string> value(std::string_view option) const;
};

CommandArguments readArguments(const CommandEntry& command, const std::vector<std::string>& args);

// "pushwren-sim serve [--port N] ...": the command with its operand and options.
std::string commandSynopsis(const CommandEntry& command);
// "usage: " and the synopsis, one line.
std::string commandUsage(const CommandEntry& command);
// The usage, the words about the command and each of its options with what it does.
std::string commandHelp(const CommandEntry& command);

}  // namespace pushwren::sim
